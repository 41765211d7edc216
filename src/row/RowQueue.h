// The row: the files, typed addresses and playlist entries one Convert click converts into one
// output folder, each a job of its own, told one after another with its header line ("File 2 of 5:
// ...") and the summary at the end ("Converted 4 of 5 files."). A file that fails does not stop the
// row; Stop does. A page that is a playlist gives its entries in its place. While a box of the row's
// job is open, nothing of the row starts behind it. The row is driven by its jobs' ends and tells the
// window what the job whose turn it is says; the window shows and starts it.
//
// Its parts: the record gate (what is converted already, RecordGate), the look-ahead (the files
// after the one whose turn it is, prepared and converting meanwhile, LookAhead), the pace (how many
// conversions and downloads run at once, RowPace), and what follows an entry's conversion (its
// playlist's music group, MusicGroup).
#pragma once

#include "jobs/Job.h"
#include "row/LookAhead.h"
#include "row/RecordGate.h"
#include "row/RowFile.h"
#include "row/RowPace.h"
#include "stages/JobEnvironment.h"
#include "volumedoor/VolumeDoor.h"

#include <QList>
#include <QObject>
#include <QString>
#include <vector>
#include <functional>
#include <memory>
#include <optional>

namespace clipora {

// What follows an entry's conversion in a row: its record and its group's playlist, each on its own
// lane of the door, the answers still awaited and the lines they may have to say.
struct AfterEntry {
    int Pending = 0;
    QString GroupLine;
    QString RecordLine;
    VolumeTicket GroupAnswer;
    VolumeTicket RecordAnswer;
};

class RowQueue : public QObject {
    Q_OBJECT

public:
    // Makes one of the jobs the row takes turns with; by default a ConversionJob.
    using JobMaker = std::function<std::unique_ptr<Job>(const JobEnvironment& environment)>;
    // Where the output of a row into `chosenFolder` goes, asked on the door's worker for that folder;
    // by default from the mounted volumes.
    using PlaceFinder = std::function<RowPlace(const QString& chosenFolder, bool mp3)>;

    explicit RowQueue(JobEnvironment environment, JobMaker makeJob = {}, PlaceFinder findPlace = {},
                      QObject* parent = nullptr);
    ~RowQueue() override;

    // Starts a row of `inputs` (pages when `pages`, else local files given as absolute paths) into
    // `chosenFolder` as the user chose it: a PSP's root or PSP folder stands for the folder the
    // handheld plays videos from. At most `conversionsAtOnce` convert at once (0: as many as the
    // machine can take). False when a row runs.
    bool Start(const QStringList& inputs, bool pages, const QString& chosenFolder, RowChoices choices,
               int conversionsAtOnce = 0);
    // How many conversions the row runs at once.
    int ConversionsAtOnce() const { return Pace.Conversions(); }
    // Ends the running job at once, and the files not started yet are not started.
    void Stop();
    // The program is about to end from outside: the job ends as a failed one, the row with it.
    void EndForShutdown();
    bool Running() const { return Active; }

    // A box of the row's job is open: nothing of the row starts behind it until it is closed.
    void HoldForBox();
    void BoxClosed();

    // The job whose turn it is (or was last).
    Job& CurrentJob() { return *Current; }
    const QList<RowFile>& Files() const { return Row; }

signals:
    // The log's operations, of the row's own lines (headers, skipped entries, the summary) and of
    // the job whose turn it is.
    void LogAppended(const QString& line);
    void LogLastReplaced(const QString& line);
    void LogLineEnsured();
    // Of the job whose turn it is: its progress, its boxes, its offer of current tools (connected
    // directly: the receiver sets `accepted`), its end.
    void ProgressShown(int percent);
    void MessageRequested(const QString& text);
    void ErrorReported(const QString& text);
    void ToolUpdateOffered(const QString& text, bool* accepted);
    void FileEnded();
    void Ended(const clipora::RowEnd& end);

private:
    void Connect(Job& job);
    // The gate of a job of the row: its pace, and its file's turn.
    StepGate GateFor(Job& job);
    // Every job that waits asks its gate again, in the row's order.
    void RecheckWaiting();
    // A job of the row that is neither the one whose turn it is nor one working ahead; made when
    // there is none and the row may have another. Null when it may not.
    Job* IdleJob();
    void DropAhead();
    void Placed(const RowPlace& place);
    void StartNext();
    void TakeTurn(const RowFile& file, PreparedFile prepared);
    JobRequest RequestFor(const RowFile& file) const;
    // Prepares the files after the one whose turn it is, as far as the row has jobs for them.
    void PrepareAhead();
    void JobFinished(Job* job, JobOutcome outcome, const QString& outputFile);
    void EntryConverted(const QString& output, const QString& title, bool record);
    void AfterEntrySettled();
    // The names of the files of `file`'s group converted so far, in the row's order.
    QStringList GroupNames(const RowFile& file) const;
    // The next file once the one before has ended, unless a box is still open.
    void Next();
    void StartNextWhenFree();
    // The running file of the row was a playlist: its entries take its place. False when it lies
    // too deep in playlists to be opened.
    bool OpenListing();
    void InsertListing(const QString& folder, const std::shared_ptr<MusicGroup>& group);
    void EndRow();
    void Say(const QString& line) { emit LogAppended(line); }
    // Ends what the row waits for (its questions, the file prepared ahead), not what they change.
    void GiveUpWaiting();

    JobEnvironment Environment;
    const PlaceFinder FindPlaceOf;
    const JobMaker MakeJob;
    std::vector<std::unique_ptr<Job>> Jobs;
    // The job whose turn it is.
    Job* Current = nullptr;
    RecordGate Gate;
    LookAhead Ahead;
    RowPace Pace;
    RowChoices Choices;
    QList<RowFile> Row;
    bool PageRow = false;
    QString Folder;
    bool PictureBeside = false;
    // The folder is a PSP's music folder: a playlist's MP3s go into a group of its own there.
    bool MusicFolder = false;
    int Index = 0;
    int Converted = 0;
    bool Active = false;
    int BoxesOpen = 0;
    // The jobs the row takes turns with: a conversion's each, and one more for the download ahead.
    int JobsAtOnce = 2;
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
    std::optional<AfterEntry> After;
};

}  // namespace clipora
