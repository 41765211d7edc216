// What the yt-dlp and deno fetch tests share: a release server, a tool folder with or without an
// earlier copy, the fetch run on the test's thread with its log kept as the window keeps it, and the
// checks that a failed fetch left nothing behind and the earlier copy working.
#pragma once

#include "support/ReleaseServer.h"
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
#include <ostream>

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
        QFile file(Target() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        Earlier = content;
    }

    QByteArray Content(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
        EXPECT_EQ(Content(Target() + name), Earlier);
        EXPECT_EQ(VersionOf(Target() + name), earlierVersion);
    }

    QTemporaryDir Root;
    ReleaseServer Server;
    QStringList Log;
    QByteArray Earlier;
    std::atomic<bool> Cancelled{false};
};

}  // namespace clipora::test
