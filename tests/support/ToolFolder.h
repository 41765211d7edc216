// A program folder for a window under test: the fake converter under the tools' names (or the
// real tools), the libraries the tool check wants, and a settings file if the test writes one.
#pragma once

#include "jobs/ConverterTools.h"

#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <functional>

namespace clipora::test {

std::array<std::uint8_t, 4> CheckBytesOf(const QString& path);

class ToolFolder {
public:
    enum class Tools { Fake, Real };
    explicit ToolFolder(Tools tools = Tools::Fake);

    // Ends in "/".
    QString Path() const { return Dir.path() + "/"; }
    ToolTable Table() const { return Tools_; }
    // The plan the fake converter under `toolName` ("ffmpeg" or "mencoder") runs next.
    void SetPlan(const QString& toolName, const QString& plan) const;
    void WriteSettings(const QString& content) const;

private:
    QTemporaryDir Dir;
    ToolTable Tools_;
};

// Points TMPDIR at `folder` for as long as it lives, then puts back what was there.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const QString& folder);
    ~ScopedTemporaryFolder();
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

private:
    QByteArray Old;
    bool HadOld;
};

// Creates (or replaces) the file at `path` with `content`; gives the path.
QString WriteTestFile(const QString& path, const QByteArray& content = "video");

// Runs the event loop until `done` holds or `timeoutMs` has passed; gives `done`'s last value.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Lets the event loop run for about `ms` milliseconds.
void RunFor(int ms);

// A SHA-256 of every file in `folder` by name, to prove nothing there was changed or lost.
QMap<QString, QByteArray> FolderChecksums(const QString& folder);

// Open descriptors of this process.
int OpenDescriptorCount();

}  // namespace clipora::test
