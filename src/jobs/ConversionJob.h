// One conversion, from the Convert click to its output file, without a widget: it takes a value
// snapshot of what the user chose and runs its stages one after another (page fetch; stream
// download or yt-dlp, with the survey and fetch of yt-dlp's tools; probe; MEncoder; the PSP or MP3
// stage). Each stage owns what it runs and ends with it; the job holds the stage under way, the
// stages still to come and what one stage hands the next. It reports through signals, and ends in
// one place whatever ends it. A page that yt-dlp finds to be a playlist ends its job with the list
// of its entries, each then a job of its own.
#pragma once

#include "base/BoundedCall.h"
#include "base/OffThreadCalls.h"
#include "jobs/JobStage.h"
#include "jobs/ToolSurvey.h"
#include "jobs/ToolUpdateChoice.h"
#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "base/Languages.h"
#include "media/MediaOptions.h"
#include "media/ProgressEstimate.h"
#include "media/SourceProbe.h"
#include "net/HttpClient.h"
#include "tools/SignatureCheck.h"
#include "ytdlp/ToolLocation.h"
#include "ytdlp/YtDlp.h"
#include "ytdlp/YtDlpFacts.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace clipora {

class YtDlpOutput;

// What the job is given from outside, for the program's life; tests give their own.
struct JobEnvironment {
    QString AppFolder;   // the converters' folder, ending in "/"
    // A request fails when no byte arrives for this long.
    std::chrono::milliseconds HttpStallTimeout{60000};
    // The prober may take this long to say what a source holds; after it the job goes on without.
    std::chrono::milliseconds ProbeTimeLimit{10000};
    // Where yt-dlp and deno are looked for when none is next to the program or among Clipora's
    // own copies (a PATH-style list).
    QString YtDlpSearchPath = qEnvironmentVariable("PATH");
    // The folder of Clipora's own yt-dlp and deno, ending in "/"; empty: there is none, and
    // nothing is fetched.
    QString OwnToolFolder = OwnToolFolderFromEnvironment();
    // The keyring holding yt-dlp's release key alone; empty: the one next to the program. The
    // key that must have signed; empty: yt-dlp's.
    QString ReleaseKeyring;
    QString ReleaseFingerprint;
    // The verifier of that key's signatures.
    QString Gpgv = DefaultGpgv;
    // Now, for how old a yt-dlp and Clipora's own copies are.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // What each yt-dlp said about itself, kept for the program's run.
    std::shared_ptr<YtDlpFactsCache> YtDlpFactsStore = std::make_shared<YtDlpFactsCache>();
    // yt-dlp is stopped when it prints nothing for this long.
    std::chrono::milliseconds YtDlpStallLimit{60000};
    // Where the numbered variants of a taken temporary name start.
    std::function<std::uint32_t()> TempNameCounterStart = TickCount;
    // The clock of the time left.
    ProgressEstimate::Clock Clock = [] { return std::chrono::steady_clock::now(); };
    // The output folder (a stick, say) may take this long to answer one question; a folder that
    // does not ends the job.
    std::chrono::milliseconds VolumeTimeLimit{3000};
    // The subtitle language when the user chose none.
    QString DesktopLanguage = clipora::DesktopLanguage();
    // Where the record of what was converted into each output folder is kept, ending in "/"; empty:
    // nothing is recorded, and nothing counts as converted before.
    QString RecordFolder = DefaultRecordFolder();

    static QString DefaultRecordFolder();
};

// The line of a job whose output folder stopped answering.
inline const QString VolumeStalledLine = QStringLiteral("The output folder does not answer.");

// The user's choices at the click.
struct JobRequest {
    bool PageInput = false;
    QString Input;    // the local file, or the page's address
    QString Folder;   // the output folder
    bool Mp3 = false;
    QString Site;     // scheme and host of the video site
    ToolUpdateChoice ToolUpdates;
    MediaOptions Media;   // the sound track, subtitles and loudness
    // A page that is a playlist is listed with at most this many entries (0: all of them).
    int PlaylistLimit = 0;
    // An entry of a listed playlist: its address goes to yt-dlp at once, and what the listing said
    // of it names it where its own page says nothing better.
    std::optional<ListedEntry> Entry;
    // A page whose video the record says is already converted into the folder, and still there,
    // is not converted again.
    bool OnlyNew = false;
};

// Listed: the page was a playlist, whose entries (Listed) are for jobs of their own.
enum class JobOutcome { Converted, Failed, Stopped, Listed };

class ConversionJob : public QObject {
    Q_OBJECT

public:
    explicit ConversionJob(JobEnvironment environment, QObject* parent = nullptr);
    ~ConversionJob() override;

    // Starts a job; false when one is under way.
    bool Start(const JobRequest& request);
    // Ends the running job at once: its stage with all it runs, its partial output and intermediate
    // files deleted, "Stopped." and an empty line logged.
    void Stop();
    // The program is about to end from outside: as Stop, without the log lines.
    void EndForShutdown();
    bool Running() const { return Active; }
    // Counts the jobs started: code that gave up control for a while (a box) acts afterwards only
    // for the job it was acting for.
    unsigned Serial() const { return JobSerial; }

    // The monitor's tick: drains the converter's output into the progress line and, once the
    // converter has ended and all it printed is read, chains the next stage or ends the job. Never
    // waits; does nothing while a box of the job is open.
    void TimerTimer();

    const QString& Output() const { return OutputFile; }
    const JobRequest& Request() const { return Choice; }

signals:
    // The log's operations: append a line, replace the last one, make sure a last line exists.
    void LogAppended(const QString& line);
    void LogLastReplaced(const QString& line);
    void LogLineEnsured();
    // A stage's progress was shown; `percent` is its share done, -1 when it is not known.
    void ProgressShown(int percent);
    // A box the user must see (a start that failed), and an error report.
    void MessageRequested(const QString& text);
    void ErrorReported(const QString& text);
    // The page was a playlist: its entries, at most as many as the request's limit. Finished, with
    // the outcome Listed, follows.
    void Listed(const clipora::PlaylistListing& listing);
    void Finished(clipora::JobOutcome outcome, const QString& outputFile);
    // The job offers to fetch a current yt-dlp (and deno) with `text`; the receiver, connected
    // directly, sets `accepted` to the user's answer.
    void ToolUpdateOffered(const QString& text, bool* accepted);

private:
    friend struct FormTestAccess;
    friend struct JobTestAccess;

    // The log, as this job writes it; the last line it wrote is remembered for the stage's end.
    void Append(const QString& line);
    void ReplaceLast(const QString& line);
    void EnsureLastLine();
    // A box of the job: nothing of the job acts while it is open. False when the job it was shown
    // for is no longer the one running once it closes.
    bool ShowMessage(const QString& text);
    bool StillRunning(unsigned serial) const { return Active && serial == JobSerial; }

    // Begins `kind` as the stage under way; the one before it ends with everything it ran.
    JobStage& BeginStage(StageKind kind);
    // The next stage of the plan on `input`, or the finish when none is left.
    void NextStage(const QString& input);
    // The stage under way ends here, and with it everything it ran.
    void EndStage();
    bool IsCurrent(unsigned stageSerial) const { return Current && Current->Serial == stageSerial; }
    // Ends every stage of the job and deletes its files, the partial output too.
    void Halt();
    // The one end of every job.
    void End(JobOutcome outcome);
    void ResetJob();
    void DeleteIntermediateFiles();
    QString JobTempPath(const QString& name);
    // The working folder of the job's tools: its own folder, or the root when none can be made.
    QString WorkingFolder();
    // Before a stage writes into the output folder: `then` once its volume has room for the output,
    // else the refusal's box and the job's end. `ownOutput`: the file the stage's converter has
    // already been writing, whose bytes are room the output will have.
    void CheckRoom(const std::optional<SourceStreams>& streams, const QString& ownOutput, std::function<void()> then);
    QString MakeOutputFileName();
    // MakeOutputFileName asked of the output folder, which may stall: false (and the job ended)
    // when it did not answer in time.
    bool ReserveOutputFile();
    bool AudioStage() const;
    // Asks `work` of the output folder without waiting for it: `done` gets the answer while this job
    // still runs; an exception goes to `failed` (the end of the job when there is none), and a
    // folder that does not answer in time ends the job.
    template <typename Result>
    void AskVolume(std::function<Result()> work, std::function<void(const Result&)> done,
                   std::function<void(const std::exception_ptr&)> failed = {})
    {
        const unsigned serial = JobSerial;
        Volume.Ask<Result>(Environment.VolumeTimeLimit, std::move(work),
                           [this, serial, done = std::move(done), failed = std::move(failed)](
                               std::optional<Result> value, std::exception_ptr failure) {
                               if (!StillRunning(serial))
                                   return;
                               if (failure && failed)
                                   failed(failure);
                               else if (!value)
                                   EndStalled();
                               else
                                   done(*value);
                           });
    }
    // The output folder stopped answering: the job ends with the line that says so, and leaves
    // deleting what it made there to a thread that may wait for it.
    void EndStalled();
    // Deletes the job's file on the output folder, waiting for it no longer than `wait` (the
    // folder's time limit when not given).
    void DeleteOnVolume(const QString& path, std::optional<std::chrono::milliseconds> wait = std::nullopt);

    void StartLocalJob();
    void EndWithoutAudio();
    // Starts the converter of the stage under way; "Start convert video ..." or "Start convert
    // audio ..." first.
    bool StartConverter(const QStringList& commandLine);
    bool LaunchConverter(const QStringList& commandLine);
    void StartMencoderStage(const QString& input);
    void StartPspStage(const QString& input);
    void PspProbeAnswered(const QString& input, const QStringList& first, const std::optional<SourceStreams>& streams);
    // The tracks the user's options take from `streams`, and the line saying so.
    TrackSelection ChooseAndTell(const std::optional<SourceStreams>& streams, bool audioOnly);
    // A line for the log; once the stage's converter runs, above its last line (the converter's
    // start or its progress), which the progress goes on replacing.
    void TellAboveLast(const QString& line);
    // A PSP stage whose subtitles could not be drawn runs again without them; false when it had none.
    bool RetryWithoutSubtitles();
    void StartProbeStage(const QString& input);
    void StartAudioStage(const QString& input, const std::optional<SourceStreams>& streams);
    // Runs the prober on `path` as the given stage's tool; `answered` gets what it said (nothing
    // when it could not say).
    bool Probe(JobStage& stage, const QString& path, std::function<void(const std::optional<SourceStreams>&)> answered);

    // Steps of the monitor's tick.
    void HandleStageEnd(int exitCode);
    // The video's picture, made from the converted video at `quality`; FinishJob once it is there
    // (or could not be made small enough, and is gone).
    void MakePicture(int quality);
    void PictureMade(int quality, bool madeByFfmpeg);
    void MarkFinalProgress();
    void FinishJob(bool outputThere);
    void ShowProgress(const QString& text);
    QString ReadPipeText(int pipe);

    // The watch-page job.
    void StartPageJob();
    // A page the record of the folder has as converted, with its file still there, ends here as
    // converted; any other starts.
    void SkipConvertedPage();
    // The page's video into the record of the folder; a failure only costs converting it again.
    void RecordConvertedPage();
    void PlaylistListed(PlaylistListing listing);
    void ApplyHttpSettings();
    void DownloadYouTubeVideo(const QString& pageAddress);
    void PageFetched(const QString& pageAddress, const QString& text, const QString& error);
    void DownloadVideoStream();
    void StreamDownloaded(const QString& error);
    // The tools of a page of today: found and asked about on the worker, fetched when the user
    // wants a current yt-dlp, then handed to DownloadWithYtDlp.
    void PrepareYtDlp(const QString& pageAddress);
    void ToolsSurveyed(const QString& pageAddress, const ToolSurvey& survey);
    void FetchTools(const QString& pageAddress, bool withDeno);
    void UseTools(const QString& pageAddress, const ToolSurvey& survey);
    ToolPlaces Places() const;
    // `deno` (empty for none) is given to a yt-dlp that `knowsJsRuntimes`.
    void DownloadWithYtDlp(const QString& ytDlp, const QString& pageAddress, const QString& deno = QString(),
                           bool knowsJsRuntimes = false);
    void YtDlpEnded(const HelperToolResult& run);
    // A page step that did not hand over: the empty line below its last message, and the end.
    void EndPageStep();
    QString ShownTransferLine(std::int64_t received, std::uint64_t total);
    void IdHTTPStatus(const QString& AStatusText);
    void IdHTTPWork(std::int64_t AWorkCount);
    void IdHTTPWorkBegin(std::int64_t AWorkCountMax);
    HttpTransfer& NewTransfer(JobStage& stage);

    JobEnvironment Environment;
    QString AppFolder;
    JobRequest Choice;
    bool Active = false;
    unsigned JobSerial = 0;
    // The job whose lookup found the record of converted videos unreadable, and so records nothing.
    unsigned UnreadableRecordJob = 0;
    // Boxes of the job now open.
    int Holds = 0;
    QString LastLine;
    // The job has written a line of its own to the log.
    bool LineWritten = false;

    // One client for the program's life: cookies and connections carry over, as a browser's do.
    HttpClient IdHTTP;

    // The stage under way, and the kinds of those still to come.
    std::unique_ptr<JobStage> Current;
    unsigned StageSerial = 0;
    std::deque<StageKind> Plan;
    // What one stage hands the next: the file it wrote (OutputFile) becomes the next one's
    // intermediate input (SourceFile), deleted when that stage ends; the prober's answer.
    QString OutputFile;
    QString SourceFile;
    // A page step's empty line, still to come below the first converter's start line.
    bool PageLinePending = false;
    // The video whose subtitle files beside it count as its tracks: the user's file, or yt-dlp's
    // download with the subtitles it fetched; empty for none.
    QString SubtitlesBeside;
    // The sound's language as the page's site gave it, for a download that does not tag it.
    QString PageSoundLanguage;
    // The page's own picture, fetched beside its download for a video on a PSP's stick.
    QString PagePicture;

    QByteArray ProbeBytes;
    std::unique_ptr<YtDlpOutput> YtDlp;
    std::uint64_t ContentLength = 0;
    // The share done and the time left of the running stage or transfer.
    ProgressEstimate Estimate;
    // The length of the running FFmpeg stage's source, as the prober said; 0 when unknown.
    double StageSeconds = 0;
    std::uint32_t ReadBufferSize = 1024;

    QString VideoTitle;
    QString VideoId;
    QString VideoToken;
    QString VideoUrl;
    QString OutputExt;
    // The output name this job made (and so may delete when no output comes of it).
    QString ReservedOutput;
    // On a PSP's stick, the name of the video's picture, made with the video's; it goes with the
    // video when the job does not convert.
    QString PictureFile;
    // The converter failed with the output folder's volume full.
    bool OutputDiskFull = false;
    // A folder of the job's own in the temporary folder, for its intermediate files and the files
    // yt-dlp writes, and the working folder of its tools; removed with everything in it when the
    // job ends.
    QString JobFolder;
    // The monitor's re-entry guard.
    bool TimerBusy = false;
    // An output whose size cannot be read is reported once per job, not on every tick.
    bool SizeErrorReported = false;
    // What is asked of the output folder; declared last, so it stops delivering first.
    OffThreadCalls Volume{this};
};

}  // namespace clipora
