// A program folder for a window under test: the fake converter under the tools' names (or the
// real tools), the libraries the tool check wants, and a settings file if the test writes one.
#pragma once

#include "media/ConverterTools.h"

#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>

namespace clipora::test {

std::array<std::uint8_t, 4> CheckBytesOf(const QString& path);

class ToolFolder {
public:
    enum class Tools { Fake, Real };
    explicit ToolFolder(Tools tools = Tools::Fake);

    // Ends in "/".
    QString Path() const { return Dir.path() + "/"; }
    ToolTable Table() const { return Tools_; }
    // The plan the fake converter under `toolName` ("ffmpeg", "mencoder", "clipora-probe") runs next.
    void SetPlan(const QString& toolName, const QString& plan) const;
    // Puts the fake converter into the folder under `toolName` too (a yt-dlp, say).
    void AddFakeTool(const QString& toolName) const;
    void WriteSettings(const QString& content) const;

private:
    QTemporaryDir Dir;
    ToolTable Tools_;
};

}  // namespace clipora::test
