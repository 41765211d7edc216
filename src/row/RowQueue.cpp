#include "row/RowQueue.h"

#include "row/ConvertedRecord.h"
#include "media/FileNames.h"
#include "media/M3uPlaylist.h"
#include "media/PlaylistGroup.h"
#include "media/OutputPlace.h"
#include "media/PspVolume.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace clipora {

namespace {

// Deep enough for a channel's tabs and their videos.
constexpr int DeepestPlaylist = 2;

// Where the output of a row goes, as the volumes are when it starts.
struct RowPlace {
    QString Folder;
    bool PictureBeside = false;
    bool MusicFolder = false;
};

// A PSP's root, or its PSP folder, stands for the folder the handheld plays videos from, or, for an
// MP3, the one its music player reads.
RowPlace PlaceFor(const QString& chosenFolder, bool mp3)
{
    const OutputPlace place = OutputPlaceFor(chosenFolder, mp3);
    return RowPlace{place.Folder, place.PictureBeside, place.MusicFolder};
}

// What the record of the folder says of a page, and whether its file is still there.
struct RecordLook {
    ConvertedLookup Record;
    bool There = false;
};

ConvertedVideo RecordKey(const RowFile& file)
{
    ConvertedVideo video;
    video.Address = file.Input;
    if (file.Entry)
        video.Id = file.Entry->Id;
    return video;
}

// A playlist may list a video twice: the second is found converted once the first is recorded.
bool SameVideo(const RowFile& one, const RowFile& other)
{
    const ConvertedVideo a = RecordKey(one);
    const ConvertedVideo b = RecordKey(other);
    return a.Address == b.Address || (!a.Id.isEmpty() && a.Id == b.Id);
}

}  // namespace

RowQueue::RowQueue(JobEnvironment environment, QObject* parent)
    : QObject(parent), Environment(environment), FirstJob(environment), SecondJob(std::move(environment))
{
    for (ConversionJob* job : Jobs()) {
        connect(job, &ConversionJob::Listed, this, [this, job](const PlaylistListing& listing) {
            if (job == CurrentJob)
                Listing = listing;
        });
        connect(job, &ConversionJob::Finished, this,
                [this, job](JobOutcome outcome, const QString& output) { JobFinished(job, outcome, output); });
        connect(job, &ConversionJob::Converting, this, [this, job] {
            if (job == CurrentJob)
                PrepareNext();
        });
    }
}

template <typename Result>
void RowQueue::Ask(VolumeTicket& ticket, const QString& place, std::function<Result()> work,
                   std::function<void(const Result&)> answered, std::function<void()> stalled)
{
    ticket = Environment.Volume->Ask<Result>(
        place, Environment.VolumeTimeLimit, std::move(work),
        [answered = std::move(answered), stalled = std::move(stalled)](const VolumeAnswer<Result>& answer) {
            if (answer.Value)
                answered(*answer.Value);
            else if (answer.Failure)
                answered(Result{});
            else
                stalled();
        });
}

bool RowQueue::Start(const QStringList& inputs, bool pages, const QString& chosenFolder, RowChoices choices)
{
    if (Active)
        return false;
    Choices = std::move(choices);
    Row.clear();
    for (const QString& input : inputs)
        Row.append(RowFile{input, std::nullopt, 0, QString(), 0, QString(), QString()});
    PageRow = pages;
    RowOfPages = pages && Row.size() > 1;
    Index = 0;
    Converted = 0;
    Listing.reset();
    Group.reset();
    Ahead.reset();
    NextDue = false;
    LastOutcome = JobOutcome::Failed;
    LastOutput.clear();
    Active = true;
    // The volumes are read now, and asked beside the window, as a stick may not answer.
    const bool mp3 = Choices().Mp3;
    Ask<RowPlace>(
        chosenFolder, [chosenFolder, mp3] { return PlaceFor(chosenFolder, mp3); },
        [this](const RowPlace& place) {
            Folder = place.Folder;
            PictureBeside = place.PictureBeside;
            MusicFolder = place.MusicFolder;
            for (RowFile& file : Row)
                file.Folder = Folder;
            StartNext();
        },
        [this] {
            Say(VolumeStalledLine);
            EndRow();
        });
    return true;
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
    if (Ahead && Ahead->Index == Index) {
        if (Ahead->Decided)
            TakeTurn(file, *Ahead->Decided, true);
        else
            Ahead->TurnCame = true;
        return;
    }
    // What was prepared was for a file no longer next (a playlist took its place).
    DropAhead();
    Decide(file, Question, [this, file](const FileStart& start) { TakeTurn(file, start, false); });
}

// A playlist, or several pages at once, is how a device is kept filled: what is already in the
// folder is not converted again. One page typed alone is converted as asked.
void RowQueue::Decide(const RowFile& file, VolumeTicket& ticket, std::function<void(const FileStart&)> decided)
{
    const bool onlyNew = PageRow && (RowOfPages || file.Entry);
    if (!onlyNew || Environment.RecordFolder.isEmpty()) {
        decided(FileStart{FileStart::Act::Convert, PageRow, QString(), std::nullopt});
        return;
    }
    const ConvertedVideo key = RecordKey(file);
    const QString records = Environment.RecordFolder;
    const QString folder = file.Folder;
    const bool mp3 = Choices().Mp3;
    Ask<RecordLook>(
        ticket, folder,
        [records, folder, key, mp3] {
            RecordLook look{FindConverted(records, folder, key.Address, key.Id, mp3), false};
            // A file deleted since, or renamed, is converted again.
            const std::optional<ConvertedVideo>& known = look.Record.Video;
            look.There = known && FileExists(QDir(folder).filePath(known->FileName));
            return look;
        },
        [decided](const RecordLook& look) {
            // A record that cannot be read is left as it is: this time nothing counts as converted,
            // and nothing is recorded into it.
            if (!look.Record.ReadError.isEmpty()) {
                decided(FileStart{FileStart::Act::Convert, false,
                                  QStringLiteral("The record of converted videos cannot be read: ") + look.Record.ReadError,
                                  std::nullopt});
                return;
            }
            const std::optional<ConvertedVideo>& known = look.Record.Video;
            if (!known || !look.There)
                decided(FileStart{FileStart::Act::Convert, true, QString(), std::nullopt});
            else
                decided(FileStart{FileStart::Act::Found, false, QString(), known});
        },
        [decided] { decided(FileStart{FileStart::Act::Stalled, false, QString(), std::nullopt}); });
}

// `ahead`: the file was prepared while the one before it converted, and its job, when it converts,
// waits for this turn. `start` is taken by value: it may be the preparation's, which ends here.
void RowQueue::TakeTurn(const RowFile& file, FileStart start, bool ahead)
{
    Ahead.reset();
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
        FileConverted(LastOutput, known.Title);
        return;
    }
    case FileStart::Act::Convert:
        // Known before the job can end.
        if (ahead && NextJob->WaitingForTurn()) {
            std::swap(CurrentJob, NextJob);
            RecordRunning = start.Record && CurrentJob->Request().PageInput;
            CurrentJob->Resume();
        } else {
            const JobRequest request = RequestFor(file);
            RecordRunning = start.Record && request.PageInput;
            CurrentJob->Start(request);
        }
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

// The running file converts: the next one's download, or its prober, runs meanwhile, its record
// asked first, so that its turn finds it ready. At most one file is prepared ahead.
void RowQueue::PrepareNext()
{
    const qsizetype next = Index + 1;
    if (!Active || Ahead || next >= Row.size() || SameVideo(Row.at(Index), Row.at(next)))
        return;
    Ahead.emplace(next);
    const RowFile file = Row.at(next);
    Decide(file, Ahead->Question, [this, file](const FileStart& start) {
        Ahead->Decided = start;
        if (start.What == FileStart::Act::Convert)
            NextJob->StartAhead(RequestFor(file));
        if (Ahead->TurnCame)
            TakeTurn(file, start, true);
    });
}

void RowQueue::DropAhead()
{
    Ahead.reset();
    NextJob->Drop();
}

void RowQueue::JobFinished(ConversionJob* job, JobOutcome outcome, const QString& outputFile)
{
    if (!Active || job != CurrentJob)
        return;
    LastOutcome = outcome;
    LastOutput = outputFile;
    switch (outcome) {
    case JobOutcome::Converted:
        ++Converted;
        FileConverted(outputFile, CurrentJob->Title());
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

void RowQueue::FileConverted(const QString& output, const QString& title)
{
    RowFile& file = Row[Index];
    file.OutputName = FileNamePart(output);
    const bool record = RecordRunning && !Environment.RecordFolder.isEmpty();
    const RowFile converted = file;
    WritePlaylist([this, record, converted, output, title] {
        if (record)
            Record(converted, output, title);
        else
            Next();
    });
}

// The group's playlist file, rewritten as its entries come: those of this row in the playlist's
// order, then what it listed before and is still there (the handheld shows only what it lists).
void RowQueue::WritePlaylist(std::function<void()> then)
{
    if (!Group || Row.at(Index).Folder != Group->Folder) {
        then();
        return;
    }
    QStringList names;
    for (const RowFile& file : Row) {
        if (file.Folder == Group->Folder && !file.OutputName.isEmpty() && !names.contains(file.OutputName))
            names << file.OutputName;
    }
    const MusicGroup group = *Group;
    Ask<QString>(
        group.Folder,
        [group, names] {
            QStringList listed = names;
            for (const QString& before : group.Before) {
                if (!listed.contains(before) && FileExists(QDir(group.Folder).filePath(before)))
                    listed << before;
            }
            return WriteM3uFile(group.Folder, group.PlaylistFile, M3uText(listed));
        },
        [this, then](const QString& failure) {
            if (!failure.isEmpty())
                Say(QStringLiteral("The playlist file cannot be written: ") + failure);
            then();
        },
        [this] {
            Say(VolumeStalledLine);
            Next();
        });
}

// The page's video into the record of the folder; a failure only costs converting it again.
void RowQueue::Record(const RowFile& file, const QString& output, const QString& title)
{
    ConvertedVideo video = RecordKey(file);
    video.Title = title;
    video.FileName = FileNamePart(output);
    const QString records = Environment.RecordFolder;
    const QString folder = file.Folder;
    Ask<QString>(
        records,
        [records, folder, video] {
            try {
                RecordConverted(records, folder, video);
                return QString();
            } catch (const std::exception& error) {
                return QStringLiteral("The video is not recorded as converted: ") + QString::fromLocal8Bit(error.what());
            }
        },
        [this](const QString& failure) {
            if (!failure.isEmpty())
                Say(failure);
            Next();
        },
        [this] { Next(); });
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

void RowQueue::BoxClosed()
{
    --BoxesOpen;
    StartNextWhenFree();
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

// The listed entries take the playlist's place; on a PSP's music folder the MP3s of a playlist go
// into a group of its own, made (or found again) first.
bool RowQueue::OpenListing()
{
    const int depth = Row.at(Index).Depth + 1;
    if (!Listing || depth > DeepestPlaylist) {
        Say(QStringLiteral("A playlist inside a playlist's entry is not opened."));
        return false;
    }
    if (!MusicFolder || Group) {
        InsertListing(Row.at(Index).Folder);
        return true;
    }
    const QString music = Row.at(Index).Folder;
    const QString title = Listing->Title.isEmpty() ? Row.at(Index).Input : Listing->Title;
    Ask<MusicGroup>(
        music,
        [music, title] {
            MusicGroup group;
            group.Folder = MakePlaylistFolder(music, title);
            if (group.Folder.isEmpty())
                return group;
            group.PlaylistFile = PlaylistFileName(FileNamePart(QDir::cleanPath(group.Folder)));
            QFile old(QDir(group.Folder).filePath(group.PlaylistFile));
            if (old.open(QIODevice::ReadOnly))
                group.Before = M3uEntries(old.readAll());
            return group;
        },
        [this, music](const MusicGroup& group) {
            if (group.Folder.isEmpty()) {
                InsertListing(music);
                return;
            }
            GroupMade(group);
        },
        [this] {
            Say(VolumeStalledLine);
            LastOutcome = JobOutcome::Failed;
            Listing.reset();
            Next();
        });
    return true;
}

void RowQueue::GroupMade(const MusicGroup& group)
{
    Group = group;
    InsertListing(group.Folder);
}

// `folder` is taken by value: it may name a file of the row, which goes here.
void RowQueue::InsertListing(QString folder)
{
    const int depth = Row.at(Index).Depth + 1;
    const QString album = Listing->Title;
    Row.removeAt(Index);
    qsizetype at = Index;
    int track = 0;
    for (const ListedEntry& entry : Listing->Entries)
        Row.insert(at++, RowFile{entry.Address, entry, depth, album, ++track, folder, QString()});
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
    if (CurrentJob->Running()) {
        // Its end ends the row.
        CurrentJob->Stop();
        return;
    }
    // Between two jobs of the row nothing runs but a question to the folder, which is given up.
    Question = VolumeTicket();
    Say(QStringLiteral("Stopped."));
    Say(QString());
    LastOutcome = JobOutcome::Stopped;
    EndRow();
}

void RowQueue::EndForShutdown()
{
    Question = VolumeTicket();
    DropAhead();
    Active = false;
    Row.clear();
    CurrentJob->EndForShutdown();
}

void RowQueue::EndRow()
{
    Question = VolumeTicket();
    DropAhead();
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
