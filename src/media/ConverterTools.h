// The converter files the tool needs in its own folder and the command lines it gives them.
#pragma once

#include "media/SourceProbe.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <cstdint>
#include <vector>

namespace clipora {

struct BuildCheck {
    QString FileName;
    std::array<std::uint8_t, 4> Expected;
};

struct ToolTable {
    QStringList RequiredFiles;        // tested in this order
    std::vector<BuildCheck> Checks;   // run in this order after every file was found
};

// The table of the converters this program was built with.
ToolTable InstalledToolTable();

// Argument vectors, never one string parsed again: a name holding quotes or blanks stays one
// argument.
QStringList MencoderAviForm(const QString& appFolder, const QString& input, const QString& output);
QStringList FfmpegPspForm(const QString& appFolder, const QString& input, const QString& output);
QStringList FfmpegPspSilentForm(const QString& appFolder, const QString& input, const QString& output);
QStringList FfmpegPspStillForm(const QString& appFolder, const QString& input, const QString& output,
                               bool coverArt, std::optional<double> seconds);
// The PSP form that fits what the prober found in the source; the first one without its word.
QStringList FfmpegPspFormFor(const QString& appFolder, const QString& input, const QString& output,
                             const std::optional<SourceStreams>& streams);
QStringList FfmpegAudioForm(const QString& appFolder, const QString& input, const QString& output);

}  // namespace clipora
