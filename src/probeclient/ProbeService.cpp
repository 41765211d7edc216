#include "probeclient/ProbeService.h"

#include <QFileInfo>

namespace clipora {

ProbeTicket::ProbeTicket(std::shared_ptr<probe::Question> question, ProbeService* service)
    : State(std::move(question)), Service(service)
{
}

ProbeTicket::ProbeTicket(ProbeTicket&& other) noexcept
    : State(std::exchange(other.State, nullptr)), Service(std::exchange(other.Service, nullptr))
{
}

ProbeTicket& ProbeTicket::operator=(ProbeTicket&& other) noexcept
{
    if (this != &other) {
        GiveUp();
        State = std::exchange(other.State, nullptr);
        Service = std::exchange(other.Service, nullptr);
    }
    return *this;
}

void ProbeTicket::GiveUp()
{
    if (!State)
        return;
    const std::shared_ptr<probe::Question> question = std::exchange(State, nullptr);
    question->Alive = false;
    if (Service && !question->Settled)
        Service->GivenUp(question);
    Service = nullptr;
}

ProbeService::ProbeService()
{
    Limit.setSingleShot(true);
    connect(&Limit, &QTimer::timeout, this, &ProbeService::LimitReached);
}

ProbeService::~ProbeService()
{
    // Killed before the members go: no handler of theirs runs into a service half gone.
    Limit.stop();
    Server.reset();
    OneShot.reset();
}

void ProbeService::Prepare(const QString& appFolder)
{
    if (Current || (Server && Server->Running() && Server->Folder() == appFolder))
        return;
    if (QFileInfo(ProbeServer::ProgramIn(appFolder)).isExecutable())
        StartServer(appFolder);
}

ProbeTicket ProbeService::Ask(const QString& appFolder, const QString& path, const QString& formats,
                              std::chrono::milliseconds limit, const QString& workingFolder,
                              std::function<void(const std::optional<SourceStreams>&)> answered)
{
    auto question = std::make_shared<probe::Question>();
    question->AppFolder = appFolder;
    question->Path = path;
    question->Formats = formats;
    question->WorkingFolder = workingFolder;
    question->Limit = limit;
    question->Answered = std::move(answered);
    Waiting.push_back(question);
    Pump();
    return ProbeTicket(question, this);
}

void ProbeService::GivenUp(const std::shared_ptr<probe::Question>& question)
{
    if (question != Current)
        return;   // a question still waiting is passed over when its turn comes
    // Nobody wants the answer, and the questions behind it should not wait for it (a source that
    // hangs is often why the job was stopped): the prober goes, and the next question has a new
    // one. Not from here, inside the asker's own release.
    Limit.stop();
    Current->Worker = 0;
    Current.reset();
    RetireServer();
    OneShot.reset();
    PostPump();
}

void ProbeService::PostPump()
{
    if (PumpPosted)
        return;
    PumpPosted = true;
    QMetaObject::invokeMethod(this, [this] {
        PumpPosted = false;
        Pump();
    }, Qt::QueuedConnection);
}

void ProbeService::Pump()
{
    while (!Current && !Waiting.empty()) {
        const std::shared_ptr<probe::Question> next = Waiting.front();
        Waiting.pop_front();
        if (next->Alive)
            Begin(next);
    }
}

void ProbeService::Begin(const std::shared_ptr<probe::Question>& question)
{
    Current = question;
    // No file's name holds a NUL, and no prober could be handed one whole (a program's argument ends
    // at it): the prober that runs stays as it is for the questions behind.
    if (question->Path.contains(QChar(0))) {
        Finish(std::nullopt);
        return;
    }
    const bool serverFits = Server && Server->Running() && Server->Folder() == question->AppFolder;
    if (serverFits || StartServer(question->AppFolder)) {
        if (Server->Send(question->Formats, question->Path)) {
            question->Worker = Server->ProcessId();
            Limit.start(question->Limit);
            return;
        }
        RetireServer();
        Finish(std::nullopt);
        return;
    }
    if (!StartOneShot(*question))
        Finish(std::nullopt);
}

bool ProbeService::StartServer(const QString& appFolder)
{
    RetireServer();
    if (!QFileInfo(ProbeServer::ProgramIn(appFolder)).isExecutable())
        return false;
    auto server = std::make_unique<ProbeServer>();
    const ProbeServer* self = server.get();
    server->LineRead = [this, self](const QByteArray& line) { ServerLine(self, line); };
    server->Ended = [this, self] { ServerEnded(self); };
    if (!server->Start(appFolder, AnswerLimit))
        return false;
    Server = std::move(server);
    return true;
}

void ProbeService::RetireServer()
{
    if (!Server)
        return;
    // It may be the object whose handler is running: it goes once that is over, or with the
    // service.
    Server->Stop();
    Server->setParent(this);
    Server.release()->deleteLater();
}

bool ProbeService::StartOneShot(const probe::Question& question)
{
    OneShotBytes.clear();
    OneShot = std::make_unique<ToolRun>();
    OneShot->Stdout = [this](const QByteArray& bytes) {
        if (OneShotBytes.size() <= AnswerLimit)
            OneShotBytes += bytes;
    };
    // Queued: the next question may start another run from the handler. A run given up may still
    // have its end on the way: only the current run's counts.
    const int run = ++OneShotRuns;
    connect(OneShot.get(), &ToolRun::Finished, this,
            [this, run](const HelperToolResult& result) {
                if (run == OneShotRuns)
                    OneShotEnded(result);
            },
            Qt::QueuedConnection);
    ChildOptions options;
    options.WorkingFolder = question.WorkingFolder;
    if (!OneShot->Start(ProbeCommand(question.AppFolder, question.Path, question.Formats), {question.Limit, {}},
                        options)) {
        OneShot.reset();
        return false;
    }
    Current->Worker = OneShot->ProcessId();
    return true;
}

void ProbeService::ServerLine(const ProbeServer* server, const QByteArray& line)
{
    if (server != Server.get() || !Current)
        return;
    Finish(ParseProbeOutput(line));
    Pump();
}

void ProbeService::ServerEnded(const ProbeServer* server)
{
    if (server != Server.get())
        return;
    RetireServer();
    // A question it was answering has no answer; the next one starts a new prober.
    if (Current && !OneShot)
        Finish(std::nullopt);
    Pump();
}

void ProbeService::OneShotEnded(const HelperToolResult& run)
{
    if (!Current || !OneShot)
        return;
    OneShot.reset();
    std::optional<SourceStreams> streams;
    if (run.End == HelperToolEnd::Exited && OneShotBytes.size() <= AnswerLimit)
        streams = ParseProbeOutput(OneShotBytes);
    // FFmpeg's prober fails with its error as its answer: only a refusal of the source's reader
    // says something then.
    if (streams && run.ExitCode != 0 && !streams->NamesOtherFiles)
        streams.reset();
    Finish(streams);
    Pump();
}

void ProbeService::LimitReached()
{
    if (!Current || !Server)
        return;
    RetireServer();
    Finish(std::nullopt);
    Pump();
}

void ProbeService::Finish(const std::optional<SourceStreams>& streams)
{
    Limit.stop();
    const std::shared_ptr<probe::Question> question = std::exchange(Current, nullptr);
    question->Worker = 0;
    QMetaObject::invokeMethod(this, [question, streams] {
        if (!question->Alive)
            return;
        question->Settled = true;
        const auto answered = std::move(question->Answered);
        answered(streams);
    }, Qt::QueuedConnection);
}

}  // namespace clipora
