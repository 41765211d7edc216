// The row: the files, typed addresses and playlist entries one Convert click converts one after
// another into one output folder, each a job of its own, with its header line ("File 2 of 5: ...")
// and the summary at the end ("Converted 4 of 5 files."). A file that fails does not stop the row;
// Stop does. A page that is a playlist gives its entries in its place. A row of pages, or a
// playlist's entries, converts only what the record of the folder does not have yet; what is
// converted is recorded. While one file converts, the next one's download (or, for a local file,
// its prober) runs ahead in a job of its own, which is told and goes on when its turn comes. The row
// is driven by its jobs' ends; the window shows and starts it.
#pragma once

#include "jobs/ConversionJob.h"
#include "row/ConvertedRecord.h"
#include "volumedoor/VolumeDoor.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace clipora {

// One file of a row: a local file or a page as the user gave it, or an entry of a playlist that a
// page of the row turned out to be.
struct RowFile {
    QString Input;
    std::optional<ListedEntry> Entry;
    // How many playlists it lies in: a playlist's entry may be a playlist again (a channel lists its
    // tabs), but not without end.
    int Depth = 0;
    // A playlist's entry: the list's title and the entry's place in it (from 1), an MP3's album and
    // track.
    QString Album;
    int Track = 0;
    // The folder its output goes into: the row's, or its playlist's group in a PSP's music folder.
    QString Folder;
    // Its output's name in that folder, once it is converted or found converted before.
    QString OutputName;
};

// How a row ended, for the window's notice.
struct RowEnd {
    JobOutcome Outcome = JobOutcome::Failed;   // of its last job
    bool Several = false;                      // the row had more than one file
    QString Summary;                           // "Converted 4 of 5 files."
    QString LastInput;                         // the last file's input
    QString LastOutput;                        // the last job's output
};

// The user's choices as each job of the row starts; a change in the options counts from the next
// job on. The row fills in what it decides: the input, the folder, the entry.
using RowChoices = std::function<JobRequest()>;

class RowQueue : public QObject {
    Q_OBJECT

public:
    explicit RowQueue(JobEnvironment environment, QObject* parent = nullptr);

    // Starts a row of `inputs` (pages when `pages`, else local files given as absolute paths) into
    // `chosenFolder` as the user chose it: a PSP's root or PSP folder stands for the folder the
    // handheld plays videos from. False when a row runs.
    bool Start(const QStringList& inputs, bool pages, const QString& chosenFolder, RowChoices choices);
    // Ends the running job at once, and the files not started yet are not started.
    void Stop();
    // The program is about to end from outside: the job ends as a failed one, the row with it.
    void EndForShutdown();
    bool Running() const { return Active; }

    // A box of the row's job is open: nothing of the row starts behind it until it is closed.
    void HoldForBox() { ++BoxesOpen; }
    void BoxClosed();

    // The job whose turn it is (or was last).
    ConversionJob& Job() { return *CurrentJob; }
    // Both jobs the row takes turns with; a job is heard only once its turn has come.
    std::array<ConversionJob*, 2> Jobs() { return {&FirstJob, &SecondJob}; }
    const QList<RowFile>& Files() const { return Row; }

signals:
    // The row's own lines: headers, skipped entries, the summary.
    void LogAppended(const QString& line);
    void Ended(const clipora::RowEnd& end);

private:
    // A playlist's group in a PSP's music folder: its folder, its playlist file and the names that
    // file listed before this row.
    struct MusicGroup {
        QString Folder;
        QString PlaylistFile;
        QStringList Before;
    };

    // How a file of the row begins, once the record of its folder has been asked where it counts.
    struct FileStart {
        enum class Act { Convert, Found, Stalled } What = Act::Convert;
        bool Record = false;
        // Said first: the record cannot be read.
        QString Line;
        std::optional<ConvertedVideo> Found;
    };
    // The next file, prepared while the running one converts.
    struct AheadFile {
        explicit AheadFile(qsizetype index) : Index(index) {}
        qsizetype Index;
        std::optional<FileStart> Decided;
        // Its turn came before the record answered.
        bool TurnCame = false;
        VolumeTicket Question;
    };

    void StartNext();
    void Decide(const RowFile& file, VolumeTicket& ticket, std::function<void(const FileStart&)> decided);
    void TakeTurn(const RowFile& file, FileStart start, bool ahead);
    JobRequest RequestFor(const RowFile& file) const;
    void PrepareNext();
    void DropAhead();
    void JobFinished(ConversionJob* job, JobOutcome outcome, const QString& outputFile);
    // What follows a file's output: its name in its group's playlist, its place in the record, the
    // next file.
    void FileConverted(const QString& output, const QString& title);
    void WritePlaylist(std::function<void()> then);
    void Record(const RowFile& file, const QString& output, const QString& title);
    void GroupMade(const MusicGroup& group);
    // The next file once the one before has ended, unless a box is still open.
    void Next();
    void StartNextWhenFree();
    // The running file of the row was a playlist: its entries take its place. False when it lies
    // too deep in playlists to be opened.
    bool OpenListing();
    void InsertListing(QString folder);
    void EndRow();
    void Say(const QString& line) { emit LogAppended(line); }
    // Asks `place` (a folder) through the one door; `stalled` says what a place that hangs means.
    // `ticket` holds the question: the row's own, or the next file's.
    template <typename Result>
    void Ask(VolumeTicket& ticket, const QString& place, std::function<Result()> work,
             std::function<void(const Result&)> answered, std::function<void()> stalled);
    template <typename Result>
    void Ask(const QString& place, std::function<Result()> work, std::function<void(const Result&)> answered,
             std::function<void()> stalled)
    {
        Ask<Result>(Question, place, std::move(work), std::move(answered), std::move(stalled));
    }

    JobEnvironment Environment;
    ConversionJob FirstJob;
    ConversionJob SecondJob;
    ConversionJob* CurrentJob = &FirstJob;
    ConversionJob* NextJob = &SecondJob;
    std::optional<AheadFile> Ahead;
    RowChoices Choices;
    QList<RowFile> Row;
    bool PageRow = false;
    // The row was given as several pages: each is converted only when it is new to the folder.
    bool RowOfPages = false;
    QString Folder;
    bool PictureBeside = false;
    // The folder is a PSP's music folder: a playlist's MP3s go into a group of their own there.
    bool MusicFolder = false;
    std::optional<MusicGroup> Group;
    int Index = 0;
    int Converted = 0;
    bool Active = false;
    int BoxesOpen = 0;
    // The next file of the row is due once the open boxes are closed.
    bool NextDue = false;
    // Whether the running job's output is to be recorded as converted.
    bool RecordRunning = false;
    // The entries of the playlist the running job listed, until its end opens them.
    std::optional<PlaylistListing> Listing;
    JobOutcome LastOutcome = JobOutcome::Failed;
    QString LastOutput;
    // The row's question to the folder under way.
    VolumeTicket Question;
};

}  // namespace clipora
