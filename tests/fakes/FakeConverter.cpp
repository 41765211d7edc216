// fake_converter: stands in for ffmpeg and mencoder in the tests, so that a test decides what the
// "converter" prints, which file it writes, how long it runs and how it ends.
//
// Tests place this program (a link or a copy) under the name of a tool, e.g. <dir>/mencoder, and
// run it with the real command forms:
//   <dir>mencoder <input> -o <output> -vf pp=lb -oac mp3lame -ovc lavc
//   <dir>ffmpeg -y ... -i <input> ... <output>        (the output is the last argument)
//
// What it does comes from a plan: the file "<argv[0]>.plan" when it exists, otherwise the file
// named by a first argument of the form --plan=FILE (that argument is then not one of the
// converter's arguments). Without a plan it says so on stderr and exits with 2.
//
// A plan holds one command per line, run in order; empty lines and lines starting with '#' are
// skipped. After the last command the program exits with 0.
//   out TEXT        write TEXT to stdout at once (no buffering). TEXT runs to the end of the line
//                   and may hold the escapes \r \n \t \0 \\ and \xNN (two hex digits)
//   err TEXT        the same on stderr
//   stdout TEXT     write TEXT to the real standard output at once, even while serving as the
//                   prober (where "out" makes the answer): a library of the prober printing there
//   cat FILE        write the bytes of FILE to stdout (replays a captured converter run)
//   cat-input       write the bytes of the input (see copy-input) to stdout: a prober's answer
//                   that differs with the file it was asked about
//   sleep MS        sleep MS milliseconds
//   output N        create the output file with N bytes ('x'); the output is the argument after
//                   "-o" when there is one, else the last argument
//   copy-input      copy the input (the argument after "-i", else the first argument) to the output
//   socket-output   bind a UNIX domain socket at the output path, in place of what was there (a
//                   converter writes its output anew): something stands there that no one, root
//                   included, can open as a file (open() fails with ENXIO). The socket file stays
//                   after the program ends
//   args FILE       write every argument, argv[0] included, each followed by a NUL byte, to FILE
//   fds FILE        write the descriptors open in this process, one number per line, to FILE
//   pid FILE        write this process's id to FILE, as a line
//   need-arg TEXT   end at once with exit code 1 unless one argument is exactly TEXT, as a tool
//                   given the wrong form for its input fails
//   download EXT N  as yt-dlp does: create the output (the argument after "-o", a template whose
//                   "%(ext)s" becomes EXT) with N bytes ('d'), then print its path the way the
//                   downloader's command asks: [clipora-file] "<path>"
//   poll-stdin FILE write to FILE what stdin offers right now: "quiet" (neither data nor its end),
//                   "data" or "end", followed by a newline
//   wait-file PATH  poll every 10 ms until PATH exists, giving up after 60 s
//   for-output TEXT COMMAND
//                   COMMAND (a plan line of its own) only in a run whose output's path holds TEXT:
//                   the plan of one converter name that differs for the files of a row
//   hold            from here on, what the program prints on stdout and stderr is kept and written
//                   when it ends, in one write() per stream (one for both when they are the same
//                   pipe), as MEncoder and FFmpeg write into a pipe: their output comes in blocks,
//                   often all at the end. It is written by "exit N", a failed "need-arg", a
//                   command that cannot be carried out and the plan's end; "kill" loses it, as it
//                   loses a real tool's buffer
//   kill            end by SIGKILL
//   exit N          end with exit code N
// A command that cannot be carried out (unknown command, unreadable file) ends the program with 3
// and a message on stderr.
//
// Under the name clipora-probe it serves as that prober does: it reads questions on stdin, each two
// netstrings ("<length>:<bytes>,"), the readers that may open the source and its path, and for each
// runs the plan anew (read again, so a test may change it between questions) with the arguments
// "-format_whitelist <readers> -i <path>". What the plan prints with "out" is the answer: written
// on descriptor 3 at the plan's end as one line, its own line ends taken out (a captured answer of
// FFmpeg's prober spans many lines). "exit" and "kill" end the prober without an answer, as a crash
// does; "sleep" is a prober that hangs. It ends with 0 when stdin ends, and with 2 at once when
// stdin holds something other than questions.

#include "support/OpenDescriptors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What "hold" keeps for the end: stdout's and stderr's bytes, in one buffer when both streams are
// the same pipe, so that they keep the order they were printed in.
struct HeldOutput {
    bool Holding = false;
    bool OnePipe = false;
    std::string Out;
    std::string Err;
};

HeldOutput Held;

// Serving as clipora-probe: the current request's answer, written when its plan is done.
bool Serving = false;
std::string Answer;

void WriteAll(int fd, const std::string& bytes);

// Writes what is held, once.
void WriteHeld()
{
    if (!Held.Holding)
        return;
    Held.Holding = false;
    if (!Held.Out.empty())
        WriteAll(STDOUT_FILENO, Held.Out);
    if (!Held.Err.empty())
        WriteAll(STDERR_FILENO, Held.Err);
}

[[noreturn]] void ExitWith(int code)
{
    WriteHeld();
    std::_Exit(code);
}

[[noreturn]] void Fail(const std::string& message)
{
    WriteHeld();
    const std::string line = "fake_converter: " + message + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(3);
}

bool SamePipe(int a, int b)
{
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && S_ISFIFO(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void StartHolding()
{
    if (Held.Holding)
        return;
    Held.Holding = true;
    Held.OnePipe = SamePipe(STDOUT_FILENO, STDERR_FILENO);
}

// What the plan prints: at once, or kept while holding.
void Print(int fd, const std::string& bytes)
{
    if (Serving && fd == STDOUT_FILENO && !Held.Holding)
        Answer += bytes;
    else if (!Held.Holding)
        WriteAll(fd, bytes);
    else if (fd == STDOUT_FILENO || Held.OnePipe)
        Held.Out += bytes;
    else
        Held.Err += bytes;
}

void WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            Fail("write failed: " + std::string(std::strerror(errno)));
        }
        done += static_cast<std::size_t>(count);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Unescape(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            result += text[i];
            continue;
        }
        const char kind = text[++i];
        switch (kind) {
        case 'r': result += '\r'; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        case '0': result += '\0'; break;
        case '\\': result += '\\'; break;
        case 'x': {
            const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                Fail("bad \\x escape in: " + text);
            result += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: Fail(std::string("unknown escape \\") + kind);
        }
    }
    return result;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        Fail("cannot write " + path);
    out << bytes;
    if (!out.flush())
        Fail("cannot write " + path);
}

// Tests wait for a report file to appear and read it at once, so it appears whole: written under
// another name first, then renamed.
void WriteReport(const std::string& path, const std::string& bytes)
{
    const std::string partial = path + ".part";
    WriteWholeFile(partial, bytes);
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        Fail("cannot write " + path);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

long Number(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        Fail("not a number: " + text);
    return value;
}

// The arguments of the converter's command line, without a --plan option.
struct CommandLine {
    std::vector<std::string> All;        // argv as received, argv[0] included
    std::vector<std::string> Arguments;  // the converter's own arguments

    std::string After(const std::string& option) const
    {
        for (std::size_t i = 0; i + 1 < Arguments.size(); ++i) {
            if (Arguments[i] == option)
                return Arguments[i + 1];
        }
        return {};
    }
    std::string Output() const
    {
        std::string path = After("-o");
        if (path.empty() && !Arguments.empty())
            path = Arguments.back();
        if (path.empty())
            Fail("no output argument");
        return path;
    }
    std::string Input() const
    {
        std::string path = After("-i");
        if (path.empty() && !Arguments.empty())
            path = Arguments.front();
        if (path.empty())
            Fail("no input argument");
        return path;
    }
};

// The descriptors this process has open, one number a line, as the tests list their own.
std::string DescriptorList()
{
    const std::set<int> open = clipora::test::OpenDescriptors();
    if (open.empty())
        Fail("cannot list /proc/self/fd");
    std::string list;
    for (const int fd : open)
        list += std::to_string(fd) + "\n";
    return list;
}

std::string StdinState()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, 0);
    if (ready == 0)
        return "quiet\n";
    if (ready > 0 && (input.revents & POLLIN))
        return "data\n";
    return "end\n";
}

void WaitForFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!FileExists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void BindSocketAt(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        Fail("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        Fail("cannot bind a socket at " + path + ": " + std::strerror(errno));
    // The file outlives the descriptor.
    ::close(fd);
}

void Run(const std::string& command, const std::string& operand, const CommandLine& line)
{
    if (command == "out") {
        Print(STDOUT_FILENO, Unescape(operand));
    } else if (command == "err") {
        Print(STDERR_FILENO, Unescape(operand));
    } else if (command == "stdout") {
        WriteAll(STDOUT_FILENO, Unescape(operand));
    } else if (command == "cat") {
        Print(STDOUT_FILENO, ReadWholeFile(operand));
    } else if (command == "cat-input") {
        Print(STDOUT_FILENO, ReadWholeFile(line.Input()));
    } else if (command == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(Number(operand)));
    } else if (command == "output") {
        WriteWholeFile(line.Output(), std::string(static_cast<std::size_t>(Number(operand)), 'x'));
    } else if (command == "copy-input") {
        WriteWholeFile(line.Output(), ReadWholeFile(line.Input()));
    } else if (command == "socket-output") {
        BindSocketAt(line.Output());
    } else if (command == "args") {
        std::string bytes;
        for (const std::string& argument : line.All)
            bytes += argument + '\0';
        WriteReport(operand, bytes);
    } else if (command == "fds") {
        WriteReport(operand, DescriptorList());
    } else if (command == "download") {
        const std::size_t blank = operand.find(' ');
        if (blank == std::string::npos)
            Fail("download needs EXT and N");
        std::string path = line.Output();
        const std::string field = "%(ext)s";
        if (const std::size_t at = path.find(field); at != std::string::npos)
            path.replace(at, field.size(), operand.substr(0, blank));
        WriteWholeFile(path, std::string(static_cast<std::size_t>(Number(operand.substr(blank + 1))), 'd'));
        std::string quoted;
        for (const char c : path)
            quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        Print(STDOUT_FILENO, "[clipora-file] \"" + quoted + "\"\n");
    } else if (command == "need-arg") {
        if (std::find(line.Arguments.begin(), line.Arguments.end(), operand) == line.Arguments.end())
            ExitWith(1);
    } else if (command == "pid") {
        WriteReport(operand, std::to_string(::getpid()) + "\n");
    } else if (command == "poll-stdin") {
        WriteReport(operand, StdinState());
    } else if (command == "wait-file") {
        WaitForFile(operand);
    } else if (command == "for-output") {
        const std::size_t blank = operand.find(' ');
        if (blank == std::string::npos)
            Fail("for-output needs TEXT and a command");
        if (line.Output().find(operand.substr(0, blank)) == std::string::npos)
            return;
        const std::string rest = operand.substr(blank + 1);
        const std::size_t inner = rest.find(' ');
        Run(rest.substr(0, inner), inner == std::string::npos ? std::string() : rest.substr(inner + 1), line);
    } else if (command == "hold") {
        StartHolding();
    } else if (command == "kill") {
        std::raise(SIGKILL);
    } else if (command == "exit") {
        ExitWith(static_cast<int>(Number(operand)));
    } else {
        Fail("unknown plan command: " + command);
    }
}

void RunPlan(const std::string& planPath, const CommandLine& line)
{
    std::istringstream plan(ReadWholeFile(planPath));
    for (std::string text; std::getline(plan, text);) {
        if (text.empty() || text[0] == '#')
            continue;
        const std::size_t blank = text.find(' ');
        const std::string command = text.substr(0, blank);
        const std::string operand = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        Run(command, operand, line);
    }
    WriteHeld();
}

// One byte of stdin; false once it has ended.
bool ReadByte(char& c)
{
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, &c, 1);
        if (count < 0 && errno == EINTR)
            continue;
        return count == 1;
    }
}

// The prober's stdin is out of step: it ends at once.
[[noreturn]] void OutOfStep()
{
    const std::string message = "fake_converter: not a question\n";
    (void)!::write(STDERR_FILENO, message.data(), message.size());
    std::_Exit(2);
}

// The next netstring on stdin; false once stdin has ended before one began.
bool NextField(std::string& field)
{
    field.clear();
    std::size_t length = 0;
    std::size_t digits = 0;
    for (char c;;) {
        if (!ReadByte(c)) {
            if (digits == 0)
                return false;
            OutOfStep();
        }
        if (c == ':' && digits > 0)
            break;
        if (c < '0' || c > '9' || digits >= 7)
            OutOfStep();
        length = length * 10 + static_cast<std::size_t>(c - '0');
        ++digits;
    }
    for (char c; field.size() < length;) {
        if (!ReadByte(c))
            OutOfStep();
        field += c;
    }
    char end = 0;
    if (!ReadByte(end) || end != ',')
        OutOfStep();
    return true;
}

// The next question: the readers and the path; false once stdin has ended.
bool NextRequest(std::string& formats, std::string& path)
{
    if (!NextField(formats))
        return false;
    if (!NextField(path))
        OutOfStep();
    return true;
}

[[noreturn]] void Serve(const std::string& program)
{
    Serving = true;
    const std::string planPath = program + ".plan";
    constexpr int AnswerFd = 3;
    for (std::string formats, path; NextRequest(formats, path);) {
        if (!FileExists(planPath)) {
            const std::string message = "fake_converter: no plan\n";
            (void)!::write(STDERR_FILENO, message.data(), message.size());
            std::_Exit(2);
        }
        CommandLine line;
        line.Arguments = {"-format_whitelist", formats, "-i", path};
        line.All = {program};
        line.All.insert(line.All.end(), line.Arguments.begin(), line.Arguments.end());
        Answer.clear();
        RunPlan(planPath, line);
        std::string answer;
        for (const char c : Answer) {
            if (c != '\n' && c != '\r')
                answer += c;
        }
        WriteAll(AnswerFd, answer + "\n");
    }
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 0 ? argv[0] : "";
    if (program.size() >= 14 && program.compare(program.size() - 14, 14, "/clipora-probe") == 0)
        Serve(program);

    CommandLine line;
    line.All.assign(argv, argv + argc);
    line.Arguments.assign(argv + std::min(argc, 1), argv + argc);

    std::string planPath = std::string(argc > 0 ? argv[0] : "") + ".plan";
    const std::string planOption = "--plan=";
    if (!FileExists(planPath)) {
        if (line.Arguments.empty() || line.Arguments.front().rfind(planOption, 0) != 0) {
            const std::string message = "fake_converter: no plan\n";
            (void)!::write(STDERR_FILENO, message.data(), message.size());
            return 2;
        }
        planPath = line.Arguments.front().substr(planOption.size());
        line.Arguments.erase(line.Arguments.begin());
    }

    RunPlan(planPath, line);
    return 0;
}
