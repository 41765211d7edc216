// One stage of a job: it starts from what it is given, owns what it runs (a child and its pipes, a
// request, a worker) and the files it makes until it hands them over, is driven by its own
// notifiers, and ends exactly once with a result. Nothing of a stage acts after its end: what it ran
// ends then, and the files it still owns are deleted.
#pragma once

#include "stages/JobFolder.h"
#include "stages/JobLog.h"
#include "stages/JobEnvironment.h"
#include "stages/JobRequest.h"
#include "volumedoor/VolumeDoor.h"
#include "stages/StageResult.h"

#include <QObject>
#include <QStringList>
#include <sys/types.h>
#include <functional>
#include <optional>
#include <vector>

namespace clipora {

class HttpClient;

// What every stage of a job is given: the job's world, which outlives the stage.
struct StageContext {
    const JobEnvironment& Environment;
    const JobRequest& Request;
    JobLog& Log;
    JobFolder& Folder;
    HttpClient& Http;
};

class Stage : public QObject {
    Q_OBJECT

public:
    Stage(StageKind kind, const StageContext& context);
    ~Stage() override;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    StageKind Kind() const { return OwnKind; }
    // Starts the stage; its end comes as Ended, never from within this call.
    void Begin();
    // The job ends the stage from outside (Stop, the program's end): what it runs ends now, the
    // files it owns are deleted without waiting for the volume, and Ended never comes.
    void Abandon();
    bool IsOver() const { return Over; }
    // The result of a stage that has ended but whose end has not reached the job yet (it comes
    // from a turn of the event loop of its own): a job that abandons the stage in between takes it,
    // so that a file the stage handed over in it is still the job's to keep or delete.
    const std::optional<StageResult>& Undelivered() const { return Pending; }
    // The file or address the stage works on.
    const QString& InputFile() const { return Input; }
    // The helper tool the stage runs (the prober, yt-dlp), for reports; 0 when none runs.
    virtual pid_t HelperPid() const { return 0; }

signals:
    void Ended(const clipora::StageResult& result);

protected:
    virtual void Start() = 0;
    // Ends what the stage runs (its child, request, worker), at its end or when it is abandoned.
    virtual void Release() {}

    // A result of this stage's kind, on its input.
    StageResult NewResult() const;
    // The stage's one end. What it runs ends here, the files it still owns are deleted, and the
    // result reaches the job from a turn of the event loop of its own.
    void Finish(StageResult result);

    // Files the stage made on the output volume: owned until handed over in its result.
    void Own(const QString& path);
    void HandOver(const QString& path);
    // Deletes a file on its volume, without waiting for the volume.
    void DeleteOnVolume(const QString& path);

    // Asks the output volume (see VolumeDoor::Ask) on `place`, the folder the question is about. A
    // place that hangs ends the stage as stalled, unless `stalled` says what to do instead;
    // `answered` then never runs. Nothing arrives after the stage's end.
    template <typename Result>
    void AskVolume(const QString& place, std::function<Result()> work,
                   std::function<void(const VolumeAnswer<Result>&)> answered,
                   std::function<void(const Result&)> undo = {}, std::function<void()> stalled = {})
    {
        Tickets.push_back(Context.Environment.Volume->Ask<Result>(
            place, Context.Environment.VolumeTimeLimit, std::move(work),
            [this, answered = std::move(answered), stalled = std::move(stalled)](const VolumeAnswer<Result>& answer) {
                if (Over)
                    return;
                if (!answer.Stalled()) {
                    answered(answer);
                } else if (stalled) {
                    stalled();
                } else {
                    StageResult result = NewResult();
                    result.Stalled = true;
                    Finish(result);
                }
            },
            std::move(undo)));
        std::erase_if(Tickets, [](const VolumeTicket& ticket) { return !ticket.Pending(); });
    }

    const StageContext Context;
    QString Input;

private:
    // Nothing of the stage acts from here: its questions are given up, what it runs ends, and the
    // files it still owns go.
    void EndHere();
    void DeleteOwnedFiles();

    const StageKind OwnKind;
    bool Over = false;
    std::optional<StageResult> Pending;
    QStringList Owned;
    std::vector<VolumeTicket> Tickets;
};

}  // namespace clipora
