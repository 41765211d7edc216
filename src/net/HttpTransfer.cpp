#include "net/HttpTransfer.h"

#include <QIODevice>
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

template <typename Request>
void HttpTransfer::Run(Request request)
{
    Worker.Run<Outcome>(
        [this, request = std::move(request)](const std::atomic<bool>& cancelled, const WorkerStep::Post& post) {
            HttpEvents events;
            events.Status = [this, post](const QString& text) { post([this, text] { emit Status(text); }); };
            events.WorkBegin = [this, post](std::int64_t max) { post([this, max] { emit WorkBegin(max); }); };
            events.Work = [this, post](std::int64_t count) { post([this, count] { emit Work(count); }); };
            events.Idle = [&cancelled] {
                if (cancelled)
                    throw RequestCancelled();
            };
            Client.SetEvents(std::move(events));
            Outcome outcome;
            try {
                const HttpPage page = request();
                outcome.Text = page.Text;
                outcome.NotAPage = page.NotAPage;
            } catch (const HttpError& failure) {
                outcome.Error = QString::fromStdString(failure.what());
                outcome.Status = failure.Status();
            } catch (const std::exception& failure) {
                outcome.Error = QString::fromStdString(failure.what());
                if (outcome.Error.isEmpty())
                    outcome.Error = QStringLiteral("The request failed.");
            }
            return outcome;
        },
        [this](const Outcome& outcome) { emit Finished(outcome.Text, outcome.Error, outcome.Status, outcome.NotAPage); });
}

void HttpTransfer::GetPage(const QString& url)
{
    Run([this, url] { return Client.GetPage(url); });
}

void HttpTransfer::GetToDevice(const QString& url, QIODevice& target)
{
    Run([this, url, &target] {
        Client.GetToDevice(url, target);
        return HttpPage();
    });
}

void HttpTransfer::Cancel()
{
    Worker.Cancel();
}

}  // namespace clipora
