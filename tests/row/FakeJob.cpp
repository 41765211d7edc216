/*
 * Plays a job's steps from a test's script instead of running tools. Start posts the first step,
 * the event loop asks the gate and takes it, and taking it posts the next one, parks the job until
 * Poke, or ends it. Next and the flags Active, Held and Posted say where the job stands. Serial
 * changes at each start and end, so a step posted for an earlier run is dropped.
 */
#include "row/FakeJob.h"

#include "media/FileNames.h"
#include "stages/StageOrder.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace clipora::test {

// An input without a script gets one shared default, so it downloads, converts and succeeds. The
// lookup adds nothing to the shared map.
const FakeScript& FakeJob::Script() const
{
    static const FakeScript none;
    const auto found = Jobs->Scripts.find(Choice.Input);
    return found == Jobs->Scripts.end() ? none : found->second;
}

QString FakeJob::Title() const
{
    return Script().Title.isEmpty() ? Choice.Input.section('/', -1) : Script().Title;
}

bool FakeJob::Start(const JobRequest& request, StepGate gate)
{
    if (Active)
        return false;
    Posted = false;
    Choice = request;
    Gate = std::move(gate);
    Active = true;
    Held = false;
    ++Serial;
    Post(Step::Download);
    return true;
}

// The orders a job of a page gives its stages, for the gate to judge.
JobStep FakeJob::StepOf(Step step) const
{
    JobStep next;
    switch (step) {
    case Step::Download:
        next.What = JobStep::Act::Run;
        next.Order = YtDlpOrder{Choice.Input, {}};
        break;
    case Step::Convert:
        next.What = JobStep::Act::Run;
        next.Order = PspVideoOrder{Choice.Input, Title(), std::nullopt, QString(), QString()};
        break;
    case Step::DownloadEnd:
    case Step::Finish:
        break;
    }
    return next;
}

void FakeJob::Post(Step step)
{
    Next = step;
    Posted = true;
    // The step runs only from the event loop, after the caller has returned. By then the job may
    // have ended, or ended and started again with Active true once more; the number taken here
    // tells the runs apart.
    const unsigned serial = Serial;
    QTimer::singleShot(0, this, [this, serial] {
        if (!Active || serial != Serial)
            return;
        Posted = false;
        // The end of the download is no step of its own.
        if (Next != Step::DownloadEnd && Gate && !Gate(StepOf(Next))) {
            Held = true;
            return;
        }
        Take(Next);
    });
}

void FakeJob::Recheck()
{
    // Held is cleared before posting, so a second call before the timer fires posts nothing. The
    // gate is then asked again about the same step and may hold it again.
    if (Active && std::exchange(Held, false))
        Post(Next);
}

void FakeJob::Poke()
{
    // With nothing held or posted, Next names the point where Take parked the job, not a step
    // about to run.
    if (!Active || Held || Posted)
        return;
    if (Next == Step::DownloadEnd && Jobs->Released.count("download " + Choice.Input))
        Post(Step::DownloadEnd);
    else if (Next == Step::Convert && Jobs->Released.count(Choice.Input))
        Post(Step::Finish);
}

void FakeJob::Take(Step step)
{
    const FakeScript& script = Script();
    switch (step) {
    case Step::Download:
        emit LogAppended("Downloading " + Choice.Input);
        Jobs->Downloading << Choice.Input;
        Next = Step::DownloadEnd;
        if (!script.HoldsDownload || Jobs->Released.count("download " + Choice.Input))
            Post(Step::DownloadEnd);
        return;
    case Step::DownloadEnd:
        emit LogLastReplaced("Downloaded " + Choice.Input);
        emit ProgressShown(100);
        Jobs->Downloaded << Choice.Input;
        if (script.Listing) {
            emit LogAppended(QStringLiteral("Listed %1").arg(script.Listing->Entries.size()));
            // The copy keeps the listing whole for its receivers even if one of them changes the
            // script.
            const PlaylistListing listing = *script.Listing;
            emit Listed(listing);
            End(JobOutcome::Listed);
            return;
        }
        // A failed download skips the conversion but still passes through Finish, so the gate is
        // asked and the box shown before the job ends as failed.
        if (script.Fails) {
            emit LogAppended("Can't download " + Choice.Input);
            Post(Step::Finish);
            return;
        }
        Post(Step::Convert);
        return;
    case Step::Convert:
        emit Converting();
        Jobs->Converting << Choice.Input;
        if (!script.ErrorReport.isEmpty())
            emit ErrorReported(script.ErrorReport);
        emit LogAppended("Converting " + Choice.Input);
        Next = Step::Convert;
        if (!script.Holds || Jobs->Released.count(Choice.Input))
            Post(Step::Finish);
        return;
    case Step::Finish: {
        if (!script.Box.isEmpty()) {
            // A receiver may stop or restart the job while the box is shown; this run then must
            // not write its output or end the new one.
            const unsigned serial = Serial;
            emit MessageRequested(script.Box);
            if (!Active || serial != Serial)
                return;
        }
        if (script.Fails) {
            End(JobOutcome::Failed);
            return;
        }
        const QString output = QDir(Choice.Folder).filePath(Title() + (Choice.Mp3 ? ".mp3" : ".mp4"));
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly) || file.write("converted") != 9) {
            emit LogAppended("Can't write " + output);
            End(JobOutcome::Failed);
            return;
        }
        file.close();
        emit LogAppended("Output: " + output);
        End(JobOutcome::Converted, output);
        return;
    }
    }
}

// The state is cleared before Finished is emitted, so a receiver may start this job again at once.
void FakeJob::End(JobOutcome outcome, const QString& output)
{
    Active = false;
    Held = false;
    ++Serial;
    emit Finished(outcome, output);
}

// Ends the run as End does, but emits nothing; a step already posted finds another Serial and does
// nothing.
void FakeJob::Discard()
{
    Active = false;
    Held = false;
    ++Serial;
}

void FakeJob::Stop()
{
    if (!Active)
        return;
    emit LogAppended("Stopped.");
    emit LogAppended(QString());
    End(JobOutcome::Stopped);
}

void FakeJob::EndForShutdown()
{
    if (Active)
        End(JobOutcome::Failed);
}

}  // namespace clipora::test
