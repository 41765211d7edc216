// clipora-probe says of real files what FFmpeg's own prober says of them: the same tracks, languages,
// marks, cover and sample rates, and the same duration give or take a millisecond. The files are
// made here with FFmpeg, small and short.
#include "probeclient/ProbeService.h"
#include "process/HelperTool.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;

struct Made {
    const char* Case;
    QString Name;
    QStringList Arguments;   // FFmpeg's, between its inputs and the output; "@" stands for the folder
};

const QStringList Picture = {"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=1"};
const QStringList Tone = {"-f", "lavfi", "-i", "sine=f=440:d=1"};
const QStringList LowTone = {"-f", "lavfi", "-i", "sine=f=220:r=22050:d=1"};

QStringList Join(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const QStringList& part : parts)
        all += part;
    return all;
}

const std::vector<Made> Files = {
    {"two sound tracks with languages, the second the default", "tracks.mkv",
     Join({Picture, Tone, LowTone,
           {"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "aac", "-metadata:s:a:0", "language=eng",
            "-metadata:s:a:1", "language=jpn", "-disposition:a:0", "0", "-disposition:a:1", "default"}})},
    {"a video without sound", "muted.mp4", Join({Picture, {"-c:v", "mpeg4"}})},
    {"an MP3", "song.mp3", Join({Tone, {"-c:a", "libmp3lame"}})},
    {"an MP3 with a cover", "cover.mp3",
     Join({Tone, {"-f", "lavfi", "-i", "color=red:s=32x32:d=1", "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                  "-c:v", "png", "-frames:v", "1", "-disposition:v", "attached_pic"}})},
    {"subtitles, one the default and one forced", "subtitles.mkv",
     Join({Picture, Tone, {"-i", "@/one.srt", "-i", "@/two.srt", "-map", "0", "-map", "1", "-map", "2", "-map", "3",
                           "-c:v", "mpeg4", "-c:a", "aac", "-c:s", "srt", "-metadata:s:s:0", "language=eng",
                           "-metadata:s:s:1", "language=fre", "-disposition:s:0", "default",
                           "-disposition:s:1", "forced"}})},
    {"a name with a newline in it", "two\nlines.mp3", Join({Tone, {"-c:a", "libmp3lame"}})},
};

class ProbeAgreementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray cue = "1\n00:00:00,000 --> 00:00:00,900\nHello\n";
        test::WriteTestFile(Folder.filePath("one.srt"), cue);
        test::WriteTestFile(Folder.filePath("two.srt"), cue);
    }

    bool Make(const Made& made) const
    {
        QStringList argv = {Tools.Path() + "ffmpeg", "-v", "error", "-y"};
        for (const QString& argument : made.Arguments)
            argv << QString(argument).replace("@", Folder.path());
        argv << Folder.filePath(made.Name);
        const HelperToolResult run = RunHelperTool(argv, {60s, {}}, {});
        return run.End == HelperToolEnd::Exited && run.ExitCode == 0;
    }

    std::optional<SourceStreams> FfmpegsProber(const QString& path) const
    {
        QByteArray out;
        HelperToolCallbacks callbacks;
        callbacks.Stdout = [&](const QByteArray& bytes) { out += bytes; };
        const HelperToolResult run = RunHelperTool(ProbeCommand(Tools.Path(), path), {60s, {}}, callbacks);
        if (run.End != HelperToolEnd::Exited || run.ExitCode != 0)
            return std::nullopt;
        return ParseProbeOutput(out);
    }

    std::optional<std::optional<SourceStreams>> OwnProber(const QString& path)
    {
        std::optional<std::optional<SourceStreams>> answer;
        const ProbeTicket ticket = Service.Ask(Tools.Path(), path, 30s, Folder.path(),
                                               [&](const std::optional<SourceStreams>& streams) { answer = streams; });
        if (!test::RunUntil([&] { return answer.has_value(); }, 60000))
            return std::nullopt;
        return answer;
    }

    test::ToolFolder Tools{test::ToolFolder::Tools::Real};
    QTemporaryDir Folder;
    ProbeService Service;
};

TEST_F(ProbeAgreementTest, CliporaProbeSaysWhatFfmpegsProberSays)
{
    for (const Made& made : Files) {
        SCOPED_TRACE(made.Case);
        ASSERT_TRUE(Make(made));
        const QString path = Folder.filePath(made.Name);
        const std::optional<SourceStreams> expected = FfmpegsProber(path);
        ASSERT_TRUE(expected) << "FFmpeg's prober could not say";
        const std::optional<std::optional<SourceStreams>> answer = OwnProber(path);
        ASSERT_TRUE(answer) << "clipora-probe did not answer";
        ASSERT_TRUE(*answer) << "clipora-probe could not say";
        SourceStreams found = **answer;
        ASSERT_EQ(found.Seconds.has_value(), expected->Seconds.has_value());
        if (found.Seconds) {
            EXPECT_NEAR(*found.Seconds, *expected->Seconds, 0.001);
            found.Seconds = expected->Seconds;
        }
        EXPECT_EQ(found, *expected);
    }
}

TEST_F(ProbeAgreementTest, WhatNeitherCanReadHasNoAnswerAndTheNextFileHasItsOwn)
{
    const QString text = test::WriteTestFile(Folder.filePath("notes.mp4"), "not a video at all");
    EXPECT_FALSE(FfmpegsProber(text));
    const std::optional<std::optional<SourceStreams>> unreadable = OwnProber(text);
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(*unreadable);
    const std::optional<std::optional<SourceStreams>> missing = OwnProber(Folder.filePath("missing.mp3"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);

    ASSERT_TRUE(Make(Files[2]));
    const std::optional<std::optional<SourceStreams>> song = OwnProber(Folder.filePath(Files[2].Name));
    ASSERT_TRUE(song && *song);
    EXPECT_TRUE((*song)->Audio);
}

}  // namespace
}  // namespace clipora
