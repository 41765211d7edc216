/*
 * Runs one HTTP request at a time on a worker thread and reports it by signals on this object's
 * own thread. Run starts the worker, whose events and result pass through Deliver as queued calls
 * stamped with a run number. Cancel, which Run and the destructor also call, raises that number,
 * so calls still queued from an abandoned run are dropped.
 */
#include "youtube/HttpTransfer.h"

#include <QIODevice>
#include <QMetaObject>
#include <exception>

namespace clipora {

namespace {

class RequestCancelled : public HttpError {
public:
    RequestCancelled() : HttpError("The request was cancelled.") {}
};

}  // namespace

HttpTransfer::HttpTransfer(HttpClient& client, QObject* parent) : QObject(parent), Client(client) {}

HttpTransfer::~HttpTransfer()
{
    Cancel();
}

template <typename Emitter>
void HttpTransfer::Deliver(unsigned run, Emitter emitter)
{
    QMetaObject::invokeMethod(
        this,
        [this, run, emitter] {
            if (run == RunNumber.load())
                emitter();
        },
        Qt::QueuedConnection);
}

template <typename Request>
void HttpTransfer::Run(Request request)
{
    Cancel();
    Cancelled = false;
    const unsigned run = ++RunNumber;
    HttpEvents events;
    events.Status = [this, run](const QString& text) { Deliver(run, [this, text] { emit Status(text); }); };
    events.WorkBegin = [this, run](std::int64_t max) { Deliver(run, [this, max] { emit WorkBegin(max); }); };
    events.Work = [this, run](std::int64_t count) { Deliver(run, [this, count] { emit Work(count); }); };
    // The exception unwinds the client's call on the worker, so a cancel takes effect only when
    // the client next calls Idle.
    events.Idle = [this] {
        if (Cancelled)
            throw RequestCancelled();
    };
    Client.SetEvents(std::move(events));
    Worker = std::thread([this, run, request = std::move(request)] {
        QString text;
        QString error;
        try {
            text = request();
        } catch (const std::exception& failure) {
            error = QString::fromStdString(failure.what());
            if (error.isEmpty())
                error = QStringLiteral("The request failed.");
        }
        // Joining before Finished is emitted lets a slot start the next request at once.
        Deliver(run, [this, text, error] {
            // The thread has delivered its last word and is ending.
            if (Worker.joinable())
                Worker.join();
            emit Finished(text, error);
        });
    });
}

void HttpTransfer::GetText(const QString& url)
{
    Run([this, url] { return Client.GetText(url); });
}

// `target` is captured by reference and used on the worker, so it must live until Finished or
// until Cancel returns.
void HttpTransfer::GetToDevice(const QString& url, QIODevice& target)
{
    Run([this, url, &target] {
        Client.GetToDevice(url, target);
        return QString();
    });
}

void HttpTransfer::Cancel()
{
    if (!Worker.joinable())
        return;
    // Set before the join, which would otherwise wait for the whole request.
    Cancelled = true;
    ++RunNumber;
    Worker.join();
}

}  // namespace clipora
