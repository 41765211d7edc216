// A stage that runs a converter (MEncoder, or FFmpeg writing the PSP video or the MP3): the
// converter's output is read as it arrives and turned into the stage's progress line; once the
// converter has exited and everything it printed is read, the stage looks at what it left and ends.
#pragma once

#include "stages/Stage.h"
#include "media/ConverterOutput.h"
#include "media/RoomLedger.h"
#include "media/ProgressEstimate.h"
#include "process/ConverterRun.h"

#include <QStringList>
#include <cstdint>
#include <memory>

namespace clipora {

// The progress lines of the converters: MEncoder's, and FFmpeg's for a video and for an MP3.
inline const QString FlashProgressPrefix = QStringLiteral("Converting flash video format ");
inline const QString VideoProgressPrefix = QStringLiteral("Converting video format ");
inline const QString AudioProgressPrefix = QStringLiteral("Converting audio format ");

// What tells one converter's stage from another in the log and on the volume.
struct ConverterLines {
    // Said as the converter starts: "Start convert video ..." or "Start convert audio ...".
    QString StartLine;
    // The progress lines the stage rewrites, each starting with one of these; whichever is left
    // standing when the converter ends is marked done.
    QStringList ProgressPrefixes;
    // The stage writes sound alone: the room it needs is an MP3's.
    bool Audio = false;
};

class ConverterStage : public Stage {
    Q_OBJECT

public:
    ~ConverterStage() override;

    // The chunk size in which the converter's output is read.
    static constexpr std::uint32_t ReadBufferSize = 1024;
    // The text of everything waiting in `pipe`, in chunks of ReadBufferSize, never waiting for more.
    static QString ReadPipeText(int pipe);

    // For tests and reports: the running converter, null when none runs.
    ConverterRun* Converter() const { return Run.get(); }
    const QString& Output() const { return OutputFile; }
    // The source's length the stage's progress is a share of; 0 while it is not known.
    double Seconds() const { return StageSeconds; }

protected:
    ConverterStage(StageKind kind, const StageContext& context, const QString& input, ConverterLines lines);

    // Starts the stage's converter: its start line first, then the page's held empty line. False when it could not start: the stage has then ended with the
    // box that says so.
    bool StartConverter(const QStringList& commandLine);
    // A converter in place of the running one, without a new start line (its output counts from
    // here). False as for StartConverter.
    bool LaunchConverter(const QStringList& commandLine);
    void Release() override;

    // One record of the converter's output that holds progress of this stage's kind, or the
    // last one read when none does.
    virtual void ShowProgress(const QString& record);
    // Whether `record` holds progress this stage shows.
    virtual bool HoldsProgress(const QString& record) const;
    // The converter has exited and all it printed was read: by default the stage concludes.
    virtual void ConverterEnded(int exitCode);
    // The final progress mark, a look at the output, and the stage's end.
    void Conclude(int exitCode);
    // What the stage's result holds beyond the output: for a stage to add its facts.
    virtual void AddFacts(StageResult&) {}

    // The output's name in the request's folder, made there as a new file at once (with the
    // picture's beside it when `withPicture`), so a file another program puts there meanwhile is
    // neither overwritten nor deleted as the stage's; then `reserved` with the names. A folder that
    // takes no new file gives a name all the same, for the converter to fail on.
    void ReserveOutput(const QString& title, const QString& ext, bool withPicture,
                       std::function<void()> reserved);
    // Before the stage writes into the output folder: `then` once the volume has room for an output
    // of `streams`' length beside what the conversions under way there will still write, else the
    // stage ends with the refusal's box. The room it takes is counted until the stage ends.
    void CheckRoom(const std::optional<SourceStreams>& streams, std::function<void()> then);

    // What the converter printed after its last progress line, and whether it printed one.
    const QStringList& SinceProgress() const { return AfterProgress; }
    bool SawProgress() const { return ProgressSeen; }

    // The file the converter writes, and on a PSP's stick the video's picture reserved with it.
    QString OutputFile;
    QString PictureFile;
    // The source's length as the prober said; 0 when unknown.
    double StageSeconds = 0;
    ProgressEstimate Estimate;

private:
    void Poll();
    void MarkFinalProgress();

    const ConverterLines Lines;
    std::optional<RoomLedger::Entry> RoomEntry;
    std::unique_ptr<ConverterRun> Run;
    ConverterOutput Records;
    QStringList AfterProgress;
    bool ProgressSeen = false;
    bool Concluding = false;
    // An output whose size cannot be read is reported once per job, not again by a retry.
    bool SizeErrorReported = false;
};

}  // namespace clipora
