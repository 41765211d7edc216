// Files a test writes, reads back and lists, and the programs it writes.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace clipora::test {

// Creates (or replaces) the file at `path` with `content`; gives the path. A failure is added to
// the test.
QString WriteTestFile(const QString& path, const QByteArray& content = "video");

// The whole content of the file at `path`; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// The same with the standard library's strings, for the tests that name their files so. They use
// no Qt, so that a forked copy of the test program (a check run in a process of its own) may too.
void WriteTestFile(const std::string& path, std::string_view content);
std::string ReadAll(const std::string& path);

// Writes `script` at `path` as a program its owner may run (rwx------): a fake tool. A failure is
// added to the test.
void MakeProgram(const QString& path, const QByteArray& script = "#!/bin/sh\n");

// Every entry below `folder` as a path relative to it, sorted: files, folders (an empty one too),
// links (a dangling one too), hidden ones, and whatever lies in subfolders. A check that nothing
// stays behind must see a folder left empty as well.
QStringList EntriesBelow(const QString& folder);

// A SHA-256 of every file in `folder` by name, to prove nothing there was changed or lost.
QMap<QString, QByteArray> FolderChecksums(const QString& folder);

}  // namespace clipora::test
