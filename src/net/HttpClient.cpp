#include "net/HttpClient.h"

#include "net/PageContentType.h"

#include <QIODevice>
#include <QUrl>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <set>
#include <string>

namespace clipora {

namespace {

using Clock = std::chrono::steady_clock;

// The window repaints on Idle and on every Work; more than this would only cost painting time.
constexpr std::chrono::milliseconds IdleInterval{50};
constexpr std::chrono::milliseconds WorkInterval{50};
// With libcurl's default of 16 kB a local stream download ran a fifth slower than curl's own
// tool, which reads in larger pieces; it is also the most of a streamed body held in memory.
constexpr long ReceiveBufferSize = 256 * 1024;

void EnsureCurlInitialised()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw HttpError(std::string("libcurl cannot start: ") + curl_easy_strerror(result));
}

bool IsIpLiteral(const QString& host)
{
    const QByteArray bytes = host.toLatin1();
    in6_addr address{};
    return inet_pton(AF_INET, bytes.constData(), &address) == 1 ||
           inet_pton(AF_INET6, bytes.constData(), &address) == 1;
}

QString NumericAddress(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

// The value of the first header line called `name` (any letter case), blanks trimmed.
QByteArray HeaderValue(const QList<QByteArray>& headerLines, const QByteArray& name)
{
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

bool DeclaresUtf8(const QByteArray& contentType)
{
    const QByteArray lower = contentType.toLower();
    const qsizetype at = lower.indexOf("charset=");
    if (at < 0)
        return false;
    QByteArray charset = lower.mid(at + 8);
    const qsizetype end = charset.indexOf(';');
    if (end >= 0)
        charset.truncate(end);
    charset = charset.trimmed();
    if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
        charset = charset.mid(1, charset.size() - 2);
    return charset == "utf-8" || charset == "utf8";
}

// The address as sent: bytes that may not stand in a request line (blanks, control characters,
// non-ASCII) are percent-encoded, everything else goes as it is. libcurl refuses an address with
// a blank, and an id or token taken from a page may hold one.
QByteArray RequestAddress(const QString& url)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray sent;
    for (const char c : url.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            sent += '%';
            sent += hex[byte >> 4];
            sent += hex[byte & 0x0F];
        } else {
            sent += c;
        }
    }
    return sent;
}

int StatusCodeOf(const QByteArray& statusLine)
{
    const QList<QByteArray> parts = statusLine.split(' ');
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

QByteArray TrimLineEnd(QByteArray line)
{
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
        line.chop(1);
    return line;
}

}  // namespace

struct HttpClient::Impl {
    // What the current response's body is for: the caller's, or nothing (an informational or
    // redirect response, or an error status whose page nobody asked for).
    enum class BodyUse { None, Deliver };

    // The state of one GET, redirects included.
    struct Transfer {
        std::function<bool(const char* data, std::size_t size)> Sink;
        // A page is asked for: an answer that is no page ends the request at its headers.
        bool PagesOnly = false;
        std::exception_ptr Failure;
        bool SinkFailed = false;
        bool Connecting = false;

        bool InHeaders = false;
        QByteArray StatusLine;
        QList<QByteArray> HeaderLines;
        BodyUse Body = BodyUse::None;
        bool RedirectPending = false;
        QByteArray ContentType;
        bool BodyBegun = false;
        // The final answer is no page (PagesOnly): its body is not read.
        bool NotAPage = false;

        std::int64_t BodyBytes = 0;
        std::int64_t LastWorkReported = -1;
        Clock::time_point LastWorkTime;
        Clock::time_point LastActivity;
        curl_off_t LastDownloaded = 0;
        char ErrorBuffer[CURL_ERROR_SIZE] = {};
    };

    CURL* Easy = nullptr;
    CURLM* Multi = nullptr;
    std::vector<std::pair<QByteArray, QByteArray>> Headers;
    HttpPolicy Policy;
    std::chrono::milliseconds ConnectTimeout{30000};
    std::chrono::milliseconds StallTimeout{60000};
    HttpEvents Events;

    Transfer* Current = nullptr;
    // Sockets of connection attempts under way, and sockets whose connection came up. A closed
    // connection is reported only for the latter: a failed attempt was never "Connected.".
    std::set<curl_socket_t> AttemptSockets;
    std::set<curl_socket_t> ConnectedSockets;

    Impl()
    {
        EnsureCurlInitialised();
        Easy = curl_easy_init();
        Multi = curl_multi_init();
        if (Easy == nullptr || Multi == nullptr) {
            Release();
            throw HttpError("libcurl cannot make a transfer handle.");
        }
        // An empty cookie file name switches the cookie engine on without reading any file:
        // cookies live in this handle, and so for the client's life.
        curl_easy_setopt(Easy, CURLOPT_COOKIEFILE, "");
    }

    ~Impl() { Release(); }

    void Release()
    {
        // Closing the cached connections runs the close callback; no request is running, so it
        // reports nothing.
        Current = nullptr;
        if (Easy != nullptr)
            curl_easy_cleanup(Easy);
        if (Multi != nullptr)
            curl_multi_cleanup(Multi);
        Easy = nullptr;
        Multi = nullptr;
    }

    void Status(const QString& text)
    {
        if (Events.Status)
            Events.Status(text);
    }

    // Runs an event from inside a libcurl callback: a failure is kept for the caller and the
    // transfer is told to stop, since no exception may unwind through libcurl.
    template <typename Action>
    bool Guarded(Action&& action)
    {
        if (Current == nullptr)
            return true;
        if (Current->Failure)
            return false;
        try {
            action();
            return true;
        } catch (...) {
            Current->Failure = std::current_exception();
            return false;
        }
    }

    void MarkActivity()
    {
        if (Current != nullptr)
            Current->LastActivity = Clock::now();
    }

    // --- libcurl callbacks -----------------------------------------------------------------

    static curl_socket_t OpenSocket(void* client, curlsocktype purpose, curl_sockaddr* address)
    {
        auto* self = static_cast<Impl*>(client);
        if (purpose != CURLSOCKTYPE_IPCXN)
            return CURL_SOCKET_BAD;
        const bool carryOn = self->Guarded([&] {
            self->MarkActivity();
            // Resolution happens before libcurl asks for a socket, and only for a connection it
            // has to open: reporting it here keeps a reused connection silent.
            if (!self->Current->Connecting) {
                self->Current->Connecting = true;
                const QString host = self->CurrentHost();
                if (!IsIpLiteral(host))
                    self->Status(QStringLiteral("Resolving hostname %1.").arg(host));
            }
            self->Status(QStringLiteral("Connecting to %1.").arg(NumericAddress(&address->addr)));
        });
        if (!carryOn)
            return CURL_SOCKET_BAD;
        const curl_socket_t socketHandle =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socketHandle != CURL_SOCKET_BAD)
            self->AttemptSockets.insert(socketHandle);
        return socketHandle;
    }

    static int CloseSocket(void* client, curl_socket_t socketHandle)
    {
        auto* self = static_cast<Impl*>(client);
        self->AttemptSockets.erase(socketHandle);
        const bool wasConnected = self->ConnectedSockets.erase(socketHandle) > 0;
        const bool report = wasConnected && self->Current != nullptr;
        if (report)
            self->Guarded([&] { self->Status(QStringLiteral("Disconnecting.")); });
        const int result = ::close(socketHandle);
        if (report)
            self->Guarded([&] { self->Status(QStringLiteral("Disconnected.")); });
        return result;
    }

    // libcurl calls this once a connection is ready for the request, new or reused. Only a
    // connection opened during this request (an open socket was asked for) is reported; the
    // attempts still open at this point are the one that won, the losers having been closed.
    static int BeforeRequest(void* client, char*, char*, int, int)
    {
        auto* self = static_cast<Impl*>(client);
        const bool carryOn = self->Guarded([&] {
            self->MarkActivity();
            if (!self->Current->Connecting)
                return;
            self->Current->Connecting = false;
            self->ConnectedSockets.insert(self->AttemptSockets.begin(), self->AttemptSockets.end());
            self->AttemptSockets.clear();
            self->Status(QStringLiteral("Connected."));
        });
        return carryOn ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    }

    static std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* client)
    {
        auto* self = static_cast<Impl*>(client);
        const std::size_t length = size * count;
        const bool carryOn = self->Guarded([&] {
            self->MarkActivity();
            self->HeaderLine(TrimLineEnd(QByteArray(data, static_cast<qsizetype>(length))));
        });
        // An answer that is no page ends here, at the end of its headers, rather than at the first
        // piece of its body: a server that holds the body back would otherwise hold the request.
        return carryOn && (self->Current == nullptr || !self->Current->NotAPage) ? length : 0;
    }

    static std::size_t ReceiveBody(char* data, std::size_t size, std::size_t count, void* client)
    {
        auto* self = static_cast<Impl*>(client);
        const std::size_t length = size * count;
        const bool carryOn = self->Guarded([&] {
            self->MarkActivity();
            self->BodyData(data, length);
        });
        return carryOn && !self->Current->SinkFailed ? length : 0;
    }

    static int Progress(void* client, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<Impl*>(client);
        Transfer* transfer = self->Current;
        if (transfer == nullptr)
            return 0;
        // Bodies libcurl skips (those of redirects) reach no write callback but count here.
        if (downloaded != transfer->LastDownloaded) {
            transfer->LastDownloaded = downloaded;
            self->MarkActivity();
        }
        return transfer->Failure || transfer->SinkFailed ? 1 : 0;
    }

    // --- response handling ----------------------------------------------------------------

    QString CurrentHost() const
    {
        char* url = nullptr;
        curl_easy_getinfo(Easy, CURLINFO_EFFECTIVE_URL, &url);
        return url != nullptr ? QUrl(QString::fromUtf8(url)).host() : QString();
    }

    void HeaderLine(const QByteArray& line)
    {
        Transfer& transfer = *Current;
        if (line.startsWith("HTTP/")) {
            transfer.InHeaders = true;
            transfer.StatusLine = line;
            transfer.HeaderLines.clear();
            transfer.Body = BodyUse::None;
            transfer.RedirectPending = false;
            return;
        }
        // Lines after the header block are the trailer of a chunked body.
        if (!transfer.InHeaders)
            return;
        if (!line.isEmpty()) {
            transfer.HeaderLines.append(line);
            return;
        }
        transfer.InHeaders = false;
        HeadersEnded();
    }

    void HeadersEnded()
    {
        Transfer& transfer = *Current;
        const int code = StatusCodeOf(transfer.StatusLine);
        const bool informational = code < 200;
        const bool redirect = Policy.FollowRedirects && code >= 300 && code < 400 &&
                              !HeaderValue(transfer.HeaderLines, "Location").isEmpty();
        transfer.RedirectPending = redirect;
        if (informational || redirect || code >= 400)
            return;
        transfer.Body = BodyUse::Deliver;
        transfer.BodyBegun = true;
        transfer.BodyBytes = 0;
        transfer.LastWorkReported = -1;
        transfer.ContentType = HeaderValue(transfer.HeaderLines, "Content-Type");
        transfer.NotAPage = transfer.PagesOnly && DeclaresNoPage(transfer.ContentType);
        if (transfer.NotAPage)
            transfer.Body = BodyUse::None;
        const bool chunked =
            HeaderValue(transfer.HeaderLines, "Transfer-Encoding").toLower().contains("chunked");
        std::int64_t announced = -1;
        if (!chunked) {
            bool valid = false;
            const QByteArray lengthText = HeaderValue(transfer.HeaderLines, "Content-Length");
            const qlonglong length = lengthText.toLongLong(&valid);
            if (valid && length >= 0)
                announced = length;
        }
        if (chunked && !transfer.NotAPage)
            Status(QStringLiteral("Chunk Started"));
        if (Events.WorkBegin)
            Events.WorkBegin(announced);
        transfer.LastWorkTime = Clock::now();
    }

    void BodyData(const char* data, std::size_t length)
    {
        Transfer& transfer = *Current;
        if (transfer.Body != BodyUse::Deliver)
            return;
        if (!transfer.Sink(data, length)) {
            transfer.SinkFailed = true;
            return;
        }
        transfer.BodyBytes += static_cast<std::int64_t>(length);
        const Clock::time_point now = Clock::now();
        if (now - transfer.LastWorkTime >= WorkInterval) {
            transfer.LastWorkTime = now;
            ReportWork();
        }
    }

    void ReportWork()
    {
        Current->LastWorkReported = Current->BodyBytes;
        if (Events.Work)
            Events.Work(Current->BodyBytes);
    }

    // --- the request ----------------------------------------------------------------------

    curl_slist* HeaderList() const
    {
        curl_slist* list = nullptr;
        auto add = [&list](const QByteArray& line) {
            curl_slist* longer = curl_slist_append(list, line.constData());
            if (longer == nullptr) {
                curl_slist_free_all(list);
                throw HttpError("Out of memory for request headers.");
            }
            list = longer;
        };
        for (const auto& [name, value] : Headers)
            add(value.isEmpty() ? name + ";" : name + ": " + value);
        // A name with nothing after the colon stops libcurl from adding that header itself.
        for (const QByteArray& suppressed : {QByteArray("Content-Length"), QByteArray("Expect")}) {
            const bool setByCaller = std::any_of(Headers.begin(), Headers.end(), [&](const auto& header) {
                return header.first.compare(suppressed, Qt::CaseInsensitive) == 0;
            });
            if (!setByCaller)
                add(suppressed + ":");
        }
        return list;
    }

    // What stays the same for every request of a GET; the address and its schemes are Aim's.
    void Configure(Transfer& transfer, curl_slist* headers)
    {
        curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(Easy, CURLOPT_PROXY, "");
        curl_easy_setopt(Easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, headers);
        // Redirects are followed here, one request after the other, so that each address they lead
        // to is judged by the policy before anything connects to it: libcurl's own following knows
        // only schemes, not "plain http to this computer alone".
        curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout.count()));
        curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, transfer.ErrorBuffer);

        curl_easy_setopt(Easy, CURLOPT_OPENSOCKETFUNCTION, &Impl::OpenSocket);
        curl_easy_setopt(Easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(Easy, CURLOPT_CLOSESOCKETFUNCTION, &Impl::CloseSocket);
        curl_easy_setopt(Easy, CURLOPT_CLOSESOCKETDATA, this);
        curl_easy_setopt(Easy, CURLOPT_PREREQFUNCTION, &Impl::BeforeRequest);
        curl_easy_setopt(Easy, CURLOPT_PREREQDATA, this);
        curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &Impl::ReceiveHeader);
        curl_easy_setopt(Easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &Impl::ReceiveBody);
        curl_easy_setopt(Easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(Easy, CURLOPT_XFERINFOFUNCTION, &Impl::Progress);
        curl_easy_setopt(Easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(Easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(Easy, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    }

    // Points the next request at `address`, or throws when `rule` does not allow it.
    void Aim(const QByteArray& address, AddressRule rule, bool redirected)
    {
        if (rule == AddressRule::HttpsOrLoopbackHttp && !IsHttpsOrLoopbackHttp(address)) {
            const std::string shown = address.toStdString();
            throw HttpError(redirected ? "Redirected to " + shown + ", which is not an https address."
                                       : shown + " is not an https address.");
        }
        curl_easy_setopt(Easy, CURLOPT_URL, address.constData());
        curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, AllowedSchemes(address, rule).constData());
    }

    // Runs the transfer in slices so that Idle can keep the caller's window alive; returns
    // libcurl's result, or throws for a stall.
    CURLcode Drive(Transfer& transfer)
    {
        Clock::time_point lastIdle = Clock::now();
        for (;;) {
            int running = 0;
            const CURLMcode performed = curl_multi_perform(Multi, &running);
            if (performed != CURLM_OK)
                throw HttpError(std::string("HTTP transfer failed: ") + curl_multi_strerror(performed));
            if (running == 0)
                break;
            if (Clock::now() - transfer.LastActivity >= StallTimeout)
                throw HttpError("No data received for " + std::to_string(StallTimeout.count()) + " ms.");
            const CURLMcode polled = curl_multi_poll(Multi, nullptr, 0, static_cast<int>(IdleInterval.count()), nullptr);
            if (polled != CURLM_OK)
                throw HttpError(std::string("HTTP transfer failed: ") + curl_multi_strerror(polled));
            const Clock::time_point now = Clock::now();
            if (now - lastIdle >= IdleInterval && Events.Idle) {
                lastIdle = now;
                Events.Idle();
            }
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == Easy)
                return message->data.result;
        }
        return CURLE_OK;
    }

    // Returns whether the answer was no page (always false unless `pagesOnly`).
    bool Get(const QString& url, std::function<bool(const char*, std::size_t)> sink, QByteArray* contentType,
             bool pagesOnly = false)
    {
        if (Current != nullptr)
            throw HttpError("A request is already running.");
        Transfer transfer;
        transfer.Sink = std::move(sink);
        transfer.PagesOnly = pagesOnly;
        curl_slist* headers = HeaderList();
        Configure(transfer, headers);
        Current = &transfer;
        struct Cleanup {
            Impl& Self;
            curl_slist* Headers;
            ~Cleanup()
            {
                curl_easy_setopt(Self.Easy, CURLOPT_HTTPHEADER, nullptr);
                curl_easy_setopt(Self.Easy, CURLOPT_ERRORBUFFER, nullptr);
                curl_slist_free_all(Headers);
                Self.Current = nullptr;
            }
        } cleanup{*this, headers};

        QByteArray address = RequestAddress(url);
        AddressRule rule = Policy.Request;
        for (int followed = 0;; ++followed) {
            Aim(address, rule, followed > 0);
            const CURLcode result = Perform(transfer);
            const QByteArray next = result == CURLE_OK ? RedirectTarget(transfer) : QByteArray();
            if (next.isEmpty()) {
                Finish(transfer, result);
                break;
            }
            if (followed >= Policy.RedirectLimit)
                throw HttpError("Maximum (" + std::to_string(Policy.RedirectLimit) + ") redirects followed.");
            address = next;
            rule = Policy.Redirects;
        }
        if (contentType != nullptr)
            *contentType = transfer.ContentType;
        return transfer.NotAPage;
    }

    // One request of the GET, to the address Aim set.
    CURLcode Perform(Transfer& transfer)
    {
        transfer.InHeaders = false;
        transfer.StatusLine.clear();
        transfer.HeaderLines.clear();
        transfer.Body = BodyUse::None;
        transfer.RedirectPending = false;
        transfer.LastDownloaded = 0;
        transfer.ErrorBuffer[0] = '\0';
        transfer.LastActivity = Clock::now();
        const CURLMcode added = curl_multi_add_handle(Multi, Easy);
        if (added != CURLM_OK)
            throw HttpError(std::string("HTTP transfer cannot start: ") + curl_multi_strerror(added));
        // Taking the handle out of the multi handle stops a transfer under way, which closes its
        // connection; that still belongs to this request and is reported. A finished transfer
        // leaves its connection to the next request.
        struct Removal {
            Impl& Self;
            ~Removal() { curl_multi_remove_handle(Self.Multi, Self.Easy); }
        } removal{*this};
        return Drive(transfer);
    }

    // The address the response just received redirects to, when it is one to follow; libcurl
    // works it out (relative to the request's address) as it would to follow it itself.
    QByteArray RedirectTarget(const Transfer& transfer) const
    {
        if (!transfer.RedirectPending || transfer.Failure || transfer.SinkFailed)
            return {};
        char* target = nullptr;
        curl_easy_getinfo(Easy, CURLINFO_REDIRECT_URL, &target);
        return target != nullptr ? QByteArray(target) : QByteArray();
    }

    void Finish(Transfer& transfer, CURLcode result)
    {
        if (transfer.Failure)
            std::rethrow_exception(transfer.Failure);
        if (transfer.SinkFailed)
            throw HttpError("The response body cannot be stored.");
        // Ended at the headers on purpose (libcurl calls that a write error): nothing of the body
        // was read, so there is no last count of it to report either.
        if (transfer.NotAPage)
            return;
        if (result == CURLE_COULDNT_RESOLVE_HOST && !transfer.Connecting) {
            const QString host = CurrentHost();
            if (!IsIpLiteral(host))
                Status(QStringLiteral("Resolving hostname %1.").arg(host));
        }
        if (result != CURLE_OK) {
            std::string message = curl_easy_strerror(result);
            if (transfer.ErrorBuffer[0] != '\0')
                message += std::string(": ") + transfer.ErrorBuffer;
            throw HttpError(message);
        }
        long code = 0;
        curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 400)
            throw HttpError(transfer.StatusLine.isEmpty() ? "HTTP error " + std::to_string(code)
                                                          : transfer.StatusLine.toStdString(),
                            static_cast<int>(code));
        if (transfer.BodyBegun && transfer.LastWorkReported != transfer.BodyBytes)
            ReportWork();
    }

    // A GET into text, GetText's and GetPage's.
    HttpPage Text(const QString& url, bool pagesOnly);
};

HttpClient::HttpClient() : D(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::SetRequestHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : D->Headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    D->Headers.emplace_back(name, value);
}

void HttpClient::SetPolicy(const HttpPolicy& policy)
{
    D->Policy = policy;
}

void HttpClient::SetFollowRedirects(bool follow)
{
    D->Policy.FollowRedirects = follow;
}

void HttpClient::SetConnectTimeout(std::chrono::milliseconds timeout)
{
    D->ConnectTimeout = timeout;
}

void HttpClient::SetStallTimeout(std::chrono::milliseconds timeout)
{
    D->StallTimeout = timeout;
}

void HttpClient::SetEvents(HttpEvents events)
{
    D->Events = std::move(events);
}

HttpPage HttpClient::Impl::Text(const QString& url, bool pagesOnly)
{
    QByteArray body;
    QByteArray contentType;
    const qsizetype limit = Policy.TextBodyLimit;
    const bool notAPage = Get(url, [&body, limit](const char* data, std::size_t size) {
        if (static_cast<std::size_t>(limit - body.size()) < size)
            throw HttpError("The page is longer than " + std::to_string(limit) + " bytes.");
        body.append(data, static_cast<qsizetype>(size));
        return true;
    }, &contentType, pagesOnly);
    if (notAPage)
        return {QString(), true};
    return {DeclaresUtf8(contentType) ? QString::fromUtf8(body) : QString::fromLatin1(body), false};
}

QString HttpClient::GetText(const QString& url)
{
    return D->Text(url, false).Text;
}

HttpPage HttpClient::GetPage(const QString& url)
{
    return D->Text(url, true);
}

void HttpClient::GetToDevice(const QString& url, QIODevice& target)
{
    D->Get(url, [&target](const char* data, std::size_t size) {
        return target.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    }, nullptr);
}

}  // namespace clipora
