// One request of the HTTP client on a thread of its own, so the event loop never waits for the
// network. The client's events and the request's end arrive as signals on the thread that started
// it, in the order they happened. A request can be cancelled at any moment; it ends within the
// client's idle interval.
#pragma once

#include "base/WorkerStep.h"
#include "net/HttpClient.h"

#include <QObject>
#include <QString>
#include <cstdint>

class QIODevice;

namespace clipora {

class HttpTransfer : public QObject {
    Q_OBJECT

public:
    // The client is used by the request's thread while a request runs, and by nobody else then.
    explicit HttpTransfer(HttpClient& client, QObject* parent = nullptr);
    ~HttpTransfer() override;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // GET of a page (HttpClient::GetPage); Finished carries its text, or that it is no page.
    void GetPage(const QString& url);
    // GET into `target` (HttpClient::GetToDevice), which belongs to the request until Finished.
    void GetToDevice(const QString& url, QIODevice& target);
    // Ends a request under way and waits for its thread; nothing more is signalled of it.
    void Cancel();
    bool Running() const { return Worker.Running(); }

signals:
    void Status(const QString& statusText);
    void WorkBegin(std::int64_t workCountMax);
    void Work(std::int64_t workCount);
    // `error` is empty on success; `text` is the page of GetPage; `status` the error status the
    // server answered with, 0 for none; `notAPage` that GetPage's answer is no page, which is no
    // failure (`error` is empty) and whose body was not read.
    void Finished(const QString& text, const QString& error, int status, bool notAPage);

private:
    struct Outcome {
        QString Text;
        QString Error;
        int Status = 0;
        bool NotAPage = false;
    };
    template <typename Request>
    void Run(Request request);

    HttpClient& Client;
    WorkerStep Worker;
};

}  // namespace clipora
