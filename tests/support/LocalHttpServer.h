// A small HTTP/1.1 server on 127.0.0.1 for the client, window and end-to-end tests and the
// benchmarks. It speaks raw bytes on purpose: the tests need answers no well-behaved server
// library gives (a body cut short, a stall, a chunked body that breaks off), need to count the
// connections the client opens, and a handler can send a large body piece by piece as it makes it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace clipora::test {

struct ReceivedRequest {
    std::string Method;
    std::string Target;
    std::string Version;
    // Header lines in the order they arrived.
    std::vector<std::pair<std::string, std::string>> Headers;
    int ConnectionNumber = 0;

    // Every value of the header `name` (any letter case), in order.
    std::vector<std::string> Values(std::string_view name) const;
};

class ServerConnection {
public:
    virtual ~ServerConnection() = default;
    virtual bool Send(std::string_view bytes) = 0;
    // Ends the connection once the handler returns.
    virtual void Close() = 0;
    // Waits until the server stops or the time is up; true when the server is stopping.
    virtual bool WaitForStop(std::chrono::milliseconds timeout) = 0;
    // Waits until the client closes the connection (or resets it), the server stops or the time is
    // up; true when the client closed it. Whatever else the client sends meanwhile stays unread.
    virtual bool WaitForClientClose(std::chrono::milliseconds timeout) = 0;
};

using RequestHandler = std::function<void(const ReceivedRequest&, ServerConnection&)>;

// A handler that a test replaces while the server's threads may still be calling the one before:
// each call works on a copy taken under a lock.
class SharedHandler {
public:
    explicit SharedHandler(RequestHandler handler = {}) : Current(std::move(handler)) {}
    SharedHandler& operator=(RequestHandler handler)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Current = std::move(handler);
        return *this;
    }
    void operator()(const ReceivedRequest& request, ServerConnection& connection) const
    {
        RequestHandler handler;
        {
            std::lock_guard<std::mutex> lock(Lock);
            handler = Current;
        }
        handler(request, connection);
    }

private:
    mutable std::mutex Lock;
    RequestHandler Current;
};

// A complete response with a Content-Length; `headers` are extra lines such as "Location: /x".
std::string Response(int code, std::string_view reason, const std::vector<std::string>& headers,
                     std::string_view body);

class LocalHttpServer {
public:
    explicit LocalHttpServer(RequestHandler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return PortNumber; }
    std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const;
    std::vector<ReceivedRequest> Requests() const;
    int ConnectionCount() const { return Connections.load(); }
    // Stops accepting and closes every connection; the destructor calls it too.
    void Stop();
    // Calls `look` with the descriptors the server holds (its listening socket and the socket of
    // every open connection) while the server opens and closes none, so that what `look` sees
    // of this process's descriptors agrees with them.
    void WithOwnDescriptors(const std::function<void(const std::set<int>&)>& look) const;

private:
    void AcceptLoop();
    void Serve(int socketHandle, int connectionNumber);
    void CloseSocket(int socketHandle);
    bool Stopping() const { return StopRequested.load(); }

    RequestHandler Handler;
    int ListenSocket = -1;
    int PortNumber = 0;
    std::atomic<bool> StopRequested{false};
    std::atomic<int> Connections{0};
    mutable std::mutex Lock;
    std::condition_variable StopSignal;
    std::vector<ReceivedRequest> Received;
    // Guards opening and closing sockets and the set of those that are open.
    mutable std::mutex SocketLock;
    std::set<int> OwnSockets;
    std::vector<std::thread> Workers;
    std::thread Acceptor;

    friend class SocketConnection;
};

}  // namespace clipora::test
