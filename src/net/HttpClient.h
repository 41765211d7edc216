// A blocking HTTP client on libcurl that raises its status and work events on the calling thread
// from inside the request, keeps cookies and the connection for its whole life, and never lets a
// silent server hold a request for ever.
#pragma once

#include "net/HttpPolicy.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class QIODevice;

namespace clipora {

class HttpError : public std::runtime_error {
public:
    // `status`: the error status the server answered with (>= 400); 0 for any other failure.
    explicit HttpError(const std::string& message, int status = 0) : std::runtime_error(message), Code(status) {}
    int Status() const { return Code; }

private:
    int Code = 0;
};

struct HttpEvents {
    // "Resolving hostname %s.", "Connecting to %s.", "Connected.", "Chunk Started",
    // "Disconnecting.", "Disconnected.".
    std::function<void(const QString& statusText)> Status;
    // The announced body length of the response, -1 when it announces none.
    std::function<void(std::int64_t workCountMax)> WorkBegin;
    // Bytes of the body received so far; spaced to at most about 20 a second, plus the last.
    std::function<void(std::int64_t workCount)> Work;
    // Called often (about every 50 ms) while a request waits, so the caller's window can paint.
    std::function<void()> Idle;
};

// What a GET of a page brought: the page's text, or only that the answer is no page at all.
struct HttpPage {
    // Decoded as GetText decodes; empty for an answer that is no page.
    QString Text;
    // The final answer's Content-Type said its body is no page (DeclaresNoPage): the request ended
    // once that answer's headers had come, and nothing of its body was read.
    bool NotAPage = false;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Request header values, sent with every request in the order they were set; setting a name
    // again replaces its value in place.
    void SetRequestHeader(const QByteArray& name, const QByteArray& value);
    // What the client may ask for and how much it reads (the default: HttpPolicy's).
    void SetPolicy(const HttpPolicy& policy);
    // The policy's FollowRedirects alone.
    void SetFollowRedirects(bool follow);
    void SetConnectTimeout(std::chrono::milliseconds timeout);
    // A request fails when no byte arrives for this long.
    void SetStallTimeout(std::chrono::milliseconds timeout);
    void SetEvents(HttpEvents events);

    // GET into text: UTF-8 when the response's content type declares it, else byte for byte.
    // Throws HttpError on any failure, an error status (>= 400) after redirects included, an
    // address or redirect the policy does not allow (refused before any connection to it), more
    // redirects than its limit, and a body longer than its TextBodyLimit, which is not read past
    // the limit.
    QString GetText(const QString& url);

    // GET of a page: as GetText, except that an answer whose type says it is no page (a video
    // file's address) ends the request at its headers, without reading its body, whatever its
    // length or pace; the client reports the body's announced length (WorkBegin) and no Work. Only
    // the final answer's type counts, after redirects; error statuses fail as in GetText.
    HttpPage GetPage(const QString& url);

    // GET into `target`, written as it arrives. Throws HttpError as GetText does.
    void GetToDevice(const QString& url, QIODevice& target);

private:
    struct Impl;
    std::unique_ptr<Impl> D;
};

}  // namespace clipora
