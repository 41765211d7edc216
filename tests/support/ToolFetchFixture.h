// What the yt-dlp and deno fetch tests share: a release server, a tool folder with or without an
// earlier copy, the fetch run on the test's thread with its log kept as the window keeps it, or on
// a thread of its own to be cancelled, and the checks that a failed fetch left nothing behind and
// the earlier copy working.
#pragma once

#include "support/FetchFailureCase.h"
#include "support/ReleaseServer.h"
#include "support/TestFiles.h"
#include "tools/ToolFetch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace clipora::test {

// A fake tool: a shell script that prints `versionText` for --version and a help text naming
// `helpOption` for --help; `padding` bytes of comment make it as large as a test needs.
inline QByteArray FakeTool(const QByteArray& versionText, const QByteArray& helpOption = "--js-runtimes",
                           int padding = 0, int versionExit = 0)
{
    return "#!/bin/sh\n# " + QByteArray(padding, 'p') + "\n" +
           "case \"$1\" in\n"
           "--version) printf '%s\\n' '" + versionText + "'; exit " + QByteArray::number(versionExit) + " ;;\n"
           "--help) printf '%s\\n' 'Usage: tool [OPTIONS] URL' '    " + helpOption + " RUNTIME[:PATH]  a runtime' ;;\n"
           "*) echo 'ERROR: a fake tool' >&2; exit 1 ;;\n"
           "esac\n";
}

// The permission bits of a file; ~0 when there is none.
inline unsigned ModeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : ~0u;
}

// Ways Clipora's own tool folder can be out of the user's sole hands.
enum class UntrustedFolder {
    GroupWritable,   // drwxrwx---
    Link,            // a link to a private folder, standing where the folder belongs
};

inline void PrintTo(UntrustedFolder how, std::ostream* out)
{
    *out << (how == UntrustedFolder::GroupWritable ? "GroupWritable" : "Link");
}

class ToolFetchFixture : public testing::Test {
protected:
    ToolFetchFixture()
    {
        QDir().mkpath(Target());
        // Private whatever the umask: the fetch uses only a folder no one else can write into.
        ::chmod(QFile::encodeName(Target()).constData(), 0700);
    }

    // Clipora's own tool folder of the test, ending in "/".
    QString Target() const { return Root.path() + "/data/Clipora/"; }

    ToolFetchEvents Events()
    {
        return {[this](const QString& line) { Log.append(line); },
                [this](const QString& line) {
                    if (Log.isEmpty())
                        ADD_FAILURE() << "a line replaced in an empty log";
                    else
                        Log.last() = line;
                }};
    }

    void PutEarlierCopy(const QString& name, const QByteArray& content)
    {
        MakeProgram(Target() + name, content);
        Earlier = content;
    }

    // Makes the tool folder untrusted `how`, keeping what is in it.
    void MakeTargetUntrusted(UntrustedFolder how)
    {
        const QString folder = Target().chopped(1);
        if (how == UntrustedFolder::GroupWritable) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
            return;
        }
        const QString real = Root.path() + "/real-folder";
        ASSERT_TRUE(QDir().rename(folder, real));
        ASSERT_TRUE(QFile::link(real, folder));
    }

    // Every entry of the tool folder, hidden ones included.
    QStringList Entries() const
    {
        return QDir(Target()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The first line a program prints for --version; empty when it does not run.
    static QString VersionOf(const QString& program)
    {
        QProcess process;
        process.start(program, {"--version"});
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QString();
        return QString::fromLocal8Bit(process.readAllStandardOutput()).section('\n', 0, 0);
    }

    // After a failure: nothing but the earlier copy (when there was one) in the folder, unchanged
    // and still running.
    void ExpectOnlyTheEarlierCopy(const QString& name, const QString& earlierVersion)
    {
        if (Earlier.isEmpty()) {
            EXPECT_EQ(Entries(), QStringList());
            return;
        }
        EXPECT_EQ(Entries(), QStringList{name});
        EXPECT_EQ(ReadAll(Target() + name), Earlier);
        EXPECT_EQ(VersionOf(Target() + name), earlierVersion);
    }

    // Fetches into an empty folder and over an earlier copy `old` of the tool `name` (whose
    // --version says `oldVersion`); `fetch` publishes the release, makes the failure and fetches.
    // Each fetch fails: its log begins with "Downloading <name> ...", says the failure in one line
    // and ends with the line `expected` names (see LineIs), and only the earlier copy is left.
    void ExpectEachFetchFails(const QString& name, const QByteArray& old, const QString& oldVersion,
                              const QString& expected, const std::function<ToolFetchResult()>& fetch)
    {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(earlier ? "over an earlier copy" : "into an empty folder");
            QFile::remove(Target() + name);
            Earlier.clear();
            if (earlier)
                PutEarlierCopy(name, old);
            Log.clear();

            EXPECT_EQ(fetch().Outcome, ToolFetchOutcome::Failed);

            ASSERT_GE(Log.size(), 2);
            EXPECT_EQ(Log.first(), "Downloading " + name + " ...");
            EXPECT_TRUE(LineIs(Log.last(), expected));
            EXPECT_EQ(Log.filter("Can't download").size() + Log.filter("nothing was installed").size(), 1);
            ExpectOnlyTheEarlierCopy(name, oldVersion);
        }
    }

    // After a fetch refused a tool folder others can change (see MakeTargetUntrusted): it says so
    // in one line, asks the server nothing, and leaves the earlier copy of `name` as it was.
    void ExpectTheUntrustedFolderRefused(const QString& name, const QString& earlierVersion)
    {
        EXPECT_EQ(Log, QStringList({"Downloading " + name + " ...",
                                    "Can't download " + name + ": " + Target() + " can be changed by other users."}));
        EXPECT_EQ(Server.RequestCount(), 0);
        ExpectOnlyTheEarlierCopy(name, earlierVersion);
    }

    // What a fetch cancelled while the transfer of one of its files stalls left.
    struct CancelledFetch {
        bool Downloading = false;   // the stalled transfer was under way when the cancel came
        QStringList During;         // the tool folder's entries then
        ToolFetchResult Result;
        std::chrono::steady_clock::duration Took{};   // from the cancel to the fetch's return
    };

    // Runs `fetch` on a thread of its own while the transfer of `path` stalls, and cancels it
    // (through `Cancelled`) once that transfer is under way.
    CancelledFetch CancelAStalledFetch(const std::string& path, const std::function<ToolFetchResult()>& fetch)
    {
        Server.SetFault(path, ServedFault::Stall);
        CancelledFetch cancelled;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            cancelled.Result = fetch();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Server.RequestsFor(path) == 0 && !done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancelled.Downloading = Server.RequestsFor(path) == 1 && !done;
        cancelled.During = Entries();

        Cancelled = true;
        const auto cancelledAt = std::chrono::steady_clock::now();
        worker.join();
        cancelled.Took = std::chrono::steady_clock::now() - cancelledAt;
        return cancelled;
    }

    QTemporaryDir Root;
    ReleaseServer Server;
    QStringList Log;
    QByteArray Earlier;
    std::atomic<bool> Cancelled{false};
};

}  // namespace clipora::test
