// Running a tool directly, as the benchmarks' yardstick for the same work done through the window.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace clipora::bench {

// Starts the arguments as a child with its output thrown away; its process id, or -1 when it did
// not start.
inline pid_t SpawnQuietly(const QStringList& arguments)
{
    std::vector<std::string> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> argv;
    for (std::string& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits for the child `pid` and reaps it; its exit status, -1 when it did not exit by itself.
inline int WaitForChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the arguments as a child with its output thrown away and waits for it; the exit status.
inline int RunQuietly(const QStringList& arguments)
{
    const pid_t pid = SpawnQuietly(arguments);
    return pid < 0 ? -1 : WaitForChild(pid);
}

// Starts every command at once and waits for them all; whether each one exited with 0.
inline bool RunAllAtOnce(const std::vector<QStringList>& commands)
{
    std::vector<pid_t> pids;
    for (const QStringList& command : commands)
        pids.push_back(SpawnQuietly(command));
    bool ok = true;
    for (const pid_t pid : pids)
        ok = (pid >= 0 && WaitForChild(pid) == 0) && ok;
    return ok;
}

// A source for the benchmarks: an H.264/AAC clip of FFmpeg's test pattern and a tone, of the given
// size and length, made with the ffmpeg in `toolFolder` (ending in "/"); whether it was made.
inline bool MakeClip(const QString& toolFolder, const QString& path, int width, int height, int seconds)
{
    return RunQuietly({toolFolder + "ffmpeg", "-y", "-f", "lavfi", "-i",
                       QString("testsrc2=size=%1x%2:rate=25").arg(width).arg(height), "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000", "-t", QString::number(seconds), "-c:v", "libx264",
                       "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path}) == 0;
}

// The benchmarks' usual source: a 10 s 640x360 clip.
inline bool MakeTenSecondClip(const QString& toolFolder, const QString& path)
{
    return MakeClip(toolFolder, path, 640, 360, 10);
}

}  // namespace clipora::bench
