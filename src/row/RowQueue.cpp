#include "row/RowQueue.h"

#include "jobs/ConversionJob.h"
#include "media/FileNames.h"
#include "media/ConversionShare.h"
#include "media/OutputPlace.h"
#include "row/MusicGroup.h"

#include <QDir>
#include <QTimer>
#include <algorithm>

namespace clipora {

namespace {

// Deep enough for a channel's tabs and their videos.
constexpr int DeepestPlaylist = 2;

// A PSP's root, or its PSP folder, stands for the folder the handheld plays videos from, or, for an
// MP3, the one its music player reads.
RowPlace FindPlace(const QString& chosenFolder, bool mp3)
{
    const OutputPlace place = OutputPlaceFor(chosenFolder, mp3);
    return RowPlace{place.CanonicalFolder.isEmpty() ? place.Folder : place.CanonicalFolder, place.PictureBeside,
                    place.MusicFolder, place.OnFat};
}

std::unique_ptr<Job> MakeConversionJob(const JobEnvironment& environment)
{
    return std::make_unique<ConversionJob>(environment);
}

}  // namespace

RowQueue::RowQueue(JobEnvironment environment, JobMaker makeJob, PlaceFinder findPlace, QObject* parent)
    : QObject(parent), Environment(std::move(environment)), FindPlaceOf(findPlace ? std::move(findPlace) : FindPlace),
      MakeJob(makeJob ? std::move(makeJob) : MakeConversionJob),
      Gate(Environment.Volume, Environment.VolumeTimeLimit, Environment.RecordFolder), Ahead(Gate)
{
    Current = IdleJob();
}

// The jobs are kept for the program's life: each keeps its HTTP client's cookies and connections.
Job* RowQueue::IdleJob()
{
    for (const std::unique_ptr<Job>& job : Jobs) {
        if (!job->Running() && !Ahead.Holds(job.get()))
            return job.get();
    }
    if (static_cast<int>(Jobs.size()) >= JobsAtOnce)
        return nullptr;
    Jobs.push_back(MakeJob(Environment));
    Connect(*Jobs.back());
    return Jobs.back().get();
}

StepGate RowQueue::GateFor(Job& job)
{
    Job* const asking = &job;
    return [this, asking](const JobStep& step) {
        const bool may = Pace.MayTake(asking, step, asking == Current);
        if (Pace.TakeFreed())
            RecheckWaiting();
        // A download begins: the next file's may run beside it. Not from inside the job's step.
        if (may && step.What == JobStep::Act::Run && FactsOf(KindOf(*step.Order)).Downloads)
            QMetaObject::invokeMethod(this, &RowQueue::PrepareAhead, Qt::QueuedConnection);
        return may;
    };
}

void RowQueue::RecheckWaiting()
{
    if (Current->Waiting())
        Current->Recheck();
    for (Job* job : Ahead.Jobs()) {
        if (job->Waiting())
            job->Recheck();
    }
}

void RowQueue::DropAhead()
{
    for (Job* job : Ahead.Jobs())
        Pace.Left(job);
    Ahead.Drop();
    Pace.TakeFreed();
}

RowQueue::~RowQueue()
{
    // The jobs go before the parts that hear them.
    DropAhead();
    for (std::unique_ptr<Job>& job : Jobs)
        job.reset();
}

// Only the job whose turn it is is heard; what those working ahead say is kept in the look-ahead.
void RowQueue::Connect(Job& job)
{
    Job* const from = &job;
    connect(from, &Job::LogAppended, this, [this, from](const QString& line) {
        if (from == Current)
            emit LogAppended(line);
        else if (KeptLog* kept = Ahead.LogOf(from))
            kept->Append(line);
    });
    connect(from, &Job::LogLastReplaced, this, [this, from](const QString& line) {
        if (from == Current)
            emit LogLastReplaced(line);
        else if (KeptLog* kept = Ahead.LogOf(from))
            kept->ReplaceLast(line);
    });
    connect(from, &Job::LogLineEnsured, this, [this, from] {
        if (from == Current)
            emit LogLineEnsured();
        else if (KeptLog* kept = Ahead.LogOf(from))
            kept->EnsureLastLine();
    });
    connect(from, &Job::ProgressShown, this, [this, from](int percent) {
        if (from == Current)
            emit ProgressShown(percent);
    });
    connect(from, &Job::MessageRequested, this, [this, from](const QString& text) {
        if (from == Current)
            emit MessageRequested(text);
    });
    connect(from, &Job::ErrorReported, this, [this, from](const QString& text) {
        if (from == Current)
            emit ErrorReported(text);
        else if (KeptLog* kept = Ahead.LogOf(from))
            kept->ReportError(text);
    });
    connect(from, &Job::ToolUpdateOffered, this,
            [this, from](const QString& text, bool* accepted) {
                if (from == Current)
                    emit ToolUpdateOffered(text, accepted);
            },
            Qt::DirectConnection);
    connect(from, &Job::Listed, this, [this, from](const PlaylistListing& listing) {
        if (from == Current)
            Listing = listing;
    });
    connect(from, &Job::Finished, this,
            [this, from](JobOutcome outcome, const QString& output) { JobFinished(from, outcome, output); });
    // A file that begins to convert has its download done: the next one's may run.
    connect(from, &Job::Converting, this, [this] { PrepareAhead(); });
}

bool RowQueue::Start(const QStringList& inputs, bool pages, const QString& chosenFolder, RowChoices choices,
                     int conversionsAtOnce)
{
    if (Active)
        return false;
    const std::optional<std::int64_t> memory = Environment.Memory();
    Pace = RowPace(clipora::ConversionsAtOnce(Environment.Cores(), memory, conversionsAtOnce),
                   memory ? std::optional<std::int64_t>(static_cast<std::int64_t>(*memory * ConversionMemoryShare))
                          : std::nullopt);
    JobsAtOnce = Pace.Conversions() + 1;
    Choices = std::move(choices);
    Row.clear();
    for (const QString& input : inputs) {
        RowFile file;
        file.Input = input;
        Row.append(file);
    }
    PageRow = pages;
    Index = 0;
    Converted = 0;
    Listing.reset();
    NextDue = false;
    LastOutcome = JobOutcome::Failed;
    LastOutput.clear();
    Active = true;
    // The volumes are read now, and asked beside the window, as a stick may not answer.
    const bool mp3 = Choices().Mp3;
    Question = Environment.Volume->Ask<RowPlace>(
        chosenFolder, Environment.VolumeTimeLimit, [find = FindPlaceOf, chosenFolder, mp3] { return find(chosenFolder, mp3); },
        [this, chosenFolder](const VolumeAnswer<RowPlace>& answer) {
            if (answer.Stalled()) {
                Say(VolumeStalledLine);
                EndRow();
                return;
            }
            Placed(answer.Value.value_or(RowPlace{chosenFolder, false, false, false}));
        });
    return true;
}

void RowQueue::Placed(const RowPlace& place)
{
    Folder = place.Folder;
    PictureBeside = place.PictureBeside;
    MusicFolder = place.MusicFolder;
    Gate.ForRow(RecordedRow{PageRow, PageRow && Row.size() > 1, Choices().Mp3, place.Fat});
    for (RowFile& file : Row)
        file.Folder = Folder;
    StartNext();
}

void RowQueue::StartNext()
{
    const RowFile file = Row.at(Index);
    if (Row.size() > 1) {
        const QString name = file.Entry && !file.Entry->Title.isEmpty() ? LogLineOf(file.Entry->Title)
                             : PageRow                                  ? file.Input
                                                                        : FileNamePart(file.Input);
        Say(QStringLiteral("File %1 of %2: ").arg(Index + 1).arg(Row.size()) + name);
    }
    if (Ahead.Prepared(Index)) {
        Ahead.Take(Index, [this, file](PreparedFile prepared) { TakeTurn(file, std::move(prepared)); });
        return;
    }
    // What was prepared was for files no longer next (a playlist took their place).
    DropAhead();
    Gate.Decide(file, Question, [this, file](const FileStart& start) { TakeTurn(file, PreparedFile{start, nullptr, {}}); });
}

// `prepared.Started`: the job started for the file while the one before it converted, waiting for
// this turn with what it wrote kept.
void RowQueue::TakeTurn(const RowFile& file, PreparedFile prepared)
{
    const FileStart& start = prepared.Start;
    if (!start.Line.isEmpty())
        Say(start.Line);
    switch (start.What) {
    case FileStart::Act::Stalled:
        Say(VolumeStalledLine);
        LastOutcome = JobOutcome::Failed;
        Next();
        return;
    case FileStart::Act::Found: {
        const ConvertedVideo& known = *start.Found;
        const QString title = file.Entry && !file.Entry->Title.isEmpty() ? file.Entry->Title
                              : !known.Title.isEmpty()                    ? known.Title
                                                                          : file.Input;
        Say(QStringLiteral("Already converted: ") + LogLineOf(title));
        Say(QString());
        ++Converted;
        LastOutcome = JobOutcome::Converted;
        LastOutput = QDir(file.Folder).filePath(known.FileName);
        RecordRunning = false;
        EntryConverted(LastOutput, known.Title, false);
        return;
    }
    case FileStart::Act::Convert:
        if (prepared.Started && prepared.Started->Running()) {
            Current = prepared.Started;
            for (const KeptLog::Step& step : prepared.Kept) {
                switch (step.What) {
                case KeptLog::Step::Act::Append: emit LogAppended(step.Line); break;
                case KeptLog::Step::Act::ReplaceLast: emit LogLastReplaced(step.Line); break;
                case KeptLog::Step::Act::EnsureLastLine: emit LogLineEnsured(); break;
                case KeptLog::Step::Act::ReportError: emit ErrorReported(step.Line); break;
                }
            }
            // Known before the job can end.
            RecordRunning = start.Record && Current->Request().PageInput;
            // Its turn: what it waited for may come now.
            Current->Recheck();
        } else {
            const JobRequest request = RequestFor(file);
            RecordRunning = start.Record && request.PageInput;
            // The job of the file before has ended, and files are prepared in the row's order: one
            // is free, or a file prepared past this one (which cannot be) gives its own back.
            Current = IdleJob();
            if (!Current) {
                DropAhead();
                Current = IdleJob();
            }
            Current->Start(request, GateFor(*Current));
        }
        PrepareAhead();
        return;
    }
}

JobRequest RowQueue::RequestFor(const RowFile& file) const
{
    JobRequest request = Choices();
    request.Input = file.Input;
    request.Folder = file.Folder;
    request.PictureBeside = PictureBeside;
    request.Entry = file.Entry;
    request.Album = file.Album;
    request.Track = file.Track;
    return request;
}

// The files after the one whose turn it is are prepared while it downloads or converts: their
// records asked, their jobs started, as far as the row has jobs for them; what each may do before
// its turn its gate says. A file that lists a video the row already works on is decided in its turn instead, once the
// first is recorded.
void RowQueue::PrepareAhead()
{
    if (!Active || BoxesOpen > 0)
        return;
    for (qsizetype next = Index + 1; next < Row.size() && Ahead.Count() + 1 < JobsAtOnce; ++next) {
        if (Ahead.Prepared(next))
            continue;
        const RowFile file = Row.at(next);
        bool inFlight = false;
        for (qsizetype at = Index; at < next; ++at)
            inFlight = inFlight || RecordGate::SameVideo(Row.at(at), file);
        if (inFlight)
            return;
        Job* job = IdleJob();
        if (!job)
            return;
        Ahead.Prepare(next, file, *job, [this, file] { return RequestFor(file); }, GateFor(*job),
                      [this] { PrepareAhead(); });
        // One file at a time: the next is prepared once this one begins to download or to convert.
        return;
    }
}

void RowQueue::JobFinished(Job* job, JobOutcome outcome, const QString& outputFile)
{
    Pace.Left(job);
    if (Pace.TakeFreed() && Active)
        RecheckWaiting();
    if (!Active || job != Current)
        return;
    emit FileEnded();
    LastOutcome = outcome;
    LastOutput = outputFile;
    switch (outcome) {
    case JobOutcome::Converted:
        ++Converted;
        EntryConverted(outputFile, job->Title(), RecordRunning);
        return;
    case JobOutcome::Stopped:
        EndRow();
        return;
    case JobOutcome::Listed:
        if (OpenListing())
            return;
        LastOutcome = JobOutcome::Failed;
        break;
    case JobOutcome::Failed:
        break;
    }
    Listing.reset();
    Next();
}

// The file's record and its group's playlist are changed at once, each on its own lane, and both are
// done even when the row is stopped meanwhile; the next file waits for what they have to say.
void RowQueue::EntryConverted(const QString& output, const QString& title, bool record)
{
    RowFile& file = Row[Index];
    file.OutputName = FileNamePart(output);
    After.emplace();
    if (record && Gate.Records()) {
        ++After->Pending;
        Gate.Record(file, output, title, After->RecordAnswer, [this](const QString& failure) {
            After->RecordLine = failure;
            AfterEntrySettled();
        });
    }
    if (file.Group) {
        ++After->Pending;
        file.Group->EntryConverted(GroupNames(file), After->GroupAnswer, [this](const QString& line) {
            After->GroupLine = line;
            AfterEntrySettled();
        });
    }
    if (After->Pending == 0)
        AfterEntrySettled();
}

void RowQueue::AfterEntrySettled()
{
    if (After->Pending > 0 && --After->Pending > 0)
        return;
    const AfterEntry after = std::move(*After);
    After.reset();
    for (const QString& line : {after.GroupLine, after.RecordLine}) {
        if (!line.isEmpty())
            Say(line);
    }
    Next();
}

QStringList RowQueue::GroupNames(const RowFile& file) const
{
    QStringList names;
    for (const RowFile& other : Row) {
        if (other.Group == file.Group && !other.OutputName.isEmpty() && !names.contains(other.OutputName))
            names << other.OutputName;
    }
    return names;
}

void RowQueue::Next()
{
    if (Index + 1 >= Row.size()) {
        EndRow();
        return;
    }
    ++Index;
    // The next job starts once the ended one has left its own handlers.
    NextDue = true;
    QTimer::singleShot(0, this, &RowQueue::StartNextWhenFree);
}

void RowQueue::HoldForBox()
{
    ++BoxesOpen;
    Pace.Hold();
}

void RowQueue::BoxClosed()
{
    --BoxesOpen;
    Pace.Release();
    if (Pace.TakeFreed())
        RecheckWaiting();
    StartNextWhenFree();
    PrepareAhead();
}

// The next file of the row, unless a box is still open (its closing starts it) or the row has ended
// meanwhile.
void RowQueue::StartNextWhenFree()
{
    if (BoxesOpen > 0 || !NextDue)
        return;
    NextDue = false;
    if (Active)
        StartNext();
}

// The listed entries take the playlist's place. On a PSP's music folder every playlist whose page lay
// there gets a group of its own, made (or found again) first; a playlist listed by an entry of a
// group stays in that group, as the handheld shows one level of groups only.
bool RowQueue::OpenListing()
{
    const RowFile& file = Row.at(Index);
    if (!Listing || file.Depth + 1 > DeepestPlaylist) {
        Say(QStringLiteral("A playlist inside a playlist's entry is not opened."));
        return false;
    }
    if (!MusicFolder || file.Group) {
        InsertListing(file.Folder, file.Group);
        return true;
    }
    const QString music = file.Folder;
    const QString title = Listing->Title.isEmpty() ? file.Input : Listing->Title;
    MusicGroup::Make(
        Environment.Volume, Environment.VolumeTimeLimit, music, title, Question,
        [this, music](std::shared_ptr<MusicGroup> group) { InsertListing(group ? group->Folder() : music, group); },
        [this] {
            Say(VolumeStalledLine);
            LastOutcome = JobOutcome::Failed;
            Listing.reset();
            Next();
        });
    return true;
}

// `folder` is taken by value: it may name a file of the row, which goes here.
void RowQueue::InsertListing(const QString& folder, const std::shared_ptr<MusicGroup>& group)
{
    const QString into = folder;
    const std::shared_ptr<MusicGroup> inGroup = group;
    const int depth = Row.at(Index).Depth + 1;
    const QString album = Listing->Title;
    Row.removeAt(Index);
    qsizetype at = Index;
    int track = 0;
    for (const ListedEntry& entry : Listing->Entries) {
        RowFile file;
        file.Input = entry.Address;
        file.Entry = entry;
        file.Depth = depth;
        file.Album = album;
        file.Track = ++track;
        file.Folder = into;
        file.Group = inGroup;
        Row.insert(at++, file);
    }
    Listing.reset();
    // The playlist's first entry is next, in its place.
    NextDue = true;
    QTimer::singleShot(0, this, &RowQueue::StartNextWhenFree);
}

void RowQueue::Stop()
{
    if (!Active)
        return;
    NextDue = false;
    DropAhead();
    Row = Row.mid(0, Index + 1);
    if (Current->Running()) {
        // Its end ends the row.
        Current->Stop();
        return;
    }
    // Between two jobs of the row nothing runs but a question to the folder, which is given up.
    GiveUpWaiting();
    Say(QStringLiteral("Stopped."));
    Say(QString());
    LastOutcome = JobOutcome::Stopped;
    EndRow();
}

void RowQueue::EndForShutdown()
{
    GiveUpWaiting();
    Active = false;
    Row.clear();
    Current->EndForShutdown();
}

void RowQueue::GiveUpWaiting()
{
    Question = VolumeTicket();
    After.reset();
    DropAhead();
}

void RowQueue::EndRow()
{
    GiveUpWaiting();
    RowEnd end;
    end.Outcome = LastOutcome;
    end.Several = Row.size() > 1;
    end.Summary = QStringLiteral("Converted %1 of %2 files.").arg(Converted).arg(Row.size());
    end.LastInput = Row.value(Index).Input;
    end.LastOutput = LastOutput;
    if (end.Several && end.Outcome != JobOutcome::Stopped)
        Say(end.Summary);
    Active = false;
    Row.clear();
    emit Ended(end);
}

}  // namespace clipora
