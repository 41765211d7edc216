#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace clipora::test {

namespace {

constexpr int PollSliceMs = 20;

bool SameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool ParseRequest(std::string_view head, ReceivedRequest& request)
{
    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart < head.size()) {
        std::size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = head.size();
        const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            first = false;
            const auto space1 = line.find(' ');
            const auto space2 = line.find(' ', space1 + 1);
            if (space1 == std::string_view::npos || space2 == std::string_view::npos)
                return false;
            request.Method = std::string(line.substr(0, space1));
            request.Target = std::string(line.substr(space1 + 1, space2 - space1 - 1));
            request.Version = std::string(line.substr(space2 + 1));
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return false;
        request.Headers.emplace_back(std::string(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
    return !first;
}

}  // namespace

std::vector<std::string> ReceivedRequest::Values(std::string_view name) const
{
    std::vector<std::string> values;
    for (const auto& [headerName, value] : Headers) {
        if (SameLetters(headerName, name))
            values.push_back(value);
    }
    return values;
}

std::string Response(int code, std::string_view reason, const std::vector<std::string>& headers,
                     std::string_view body)
{
    std::string text = "HTTP/1.1 " + std::to_string(code) + " " + std::string(reason) + "\r\n";
    for (const std::string& header : headers)
        text += header + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    text += body;
    return text;
}

class SocketConnection : public ServerConnection {
public:
    SocketConnection(LocalHttpServer& server, int socketHandle) : Server(server), Socket(socketHandle) {}

    bool Send(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    void Close() override { CloseRequested = true; }

    bool WaitForStop(std::chrono::milliseconds timeout) override
    {
        std::unique_lock<std::mutex> lock(Server.Lock);
        return Server.StopSignal.wait_for(lock, timeout, [this] { return Server.Stopping(); });
    }

    bool WaitForClientClose(std::chrono::milliseconds timeout) override
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!Server.Stopping()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            // POLLRDHUP alone: a request the client sends meanwhile is no close. A reset comes as
            // POLLERR or POLLHUP, which poll always reports.
            pollfd waiting{Socket, POLLRDHUP, 0};
            if (::poll(&waiting, 1, static_cast<int>(std::min<std::int64_t>(left.count(), PollSliceMs))) > 0)
                return true;
        }
        return false;
    }

    bool CloseRequested = false;

private:
    LocalHttpServer& Server;
    int Socket;
};

LocalHttpServer::LocalHttpServer(RequestHandler handler) : Handler(std::move(handler))
{
    // Non-blocking, so that an accept under the socket lock never waits.
    ListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (ListenSocket < 0)
        throw std::runtime_error("test server: no socket");
    const int reuse = 1;
    ::setsockopt(ListenSocket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(ListenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(ListenSocket, 16) != 0 ||
        ::getsockname(ListenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(ListenSocket);
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    PortNumber = ntohs(address.sin_port);
    OwnSockets.insert(ListenSocket);
    Acceptor = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    Stop();
}

void LocalHttpServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (StopRequested.exchange(true))
            return;
    }
    StopSignal.notify_all();
    if (Acceptor.joinable())
        Acceptor.join();
    for (std::thread& worker : Workers)
        worker.join();
    CloseSocket(ListenSocket);
}

void LocalHttpServer::CloseSocket(int socketHandle)
{
    std::lock_guard<std::mutex> lock(SocketLock);
    ::close(socketHandle);
    OwnSockets.erase(socketHandle);
}

void LocalHttpServer::WithOwnDescriptors(const std::function<void(const std::set<int>&)>& look) const
{
    std::lock_guard<std::mutex> lock(SocketLock);
    look(OwnSockets);
}

std::string LocalHttpServer::Url(std::string_view path, std::string_view host) const
{
    return "http://" + std::string(host) + ":" + std::to_string(PortNumber) + std::string(path);
}

std::vector<ReceivedRequest> LocalHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Received;
}

void LocalHttpServer::AcceptLoop()
{
    while (!Stopping()) {
        pollfd waiting{ListenSocket, POLLIN, 0};
        if (::poll(&waiting, 1, PollSliceMs) <= 0)
            continue;
        int client = -1;
        {
            std::lock_guard<std::mutex> lock(SocketLock);
            client = ::accept4(ListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                OwnSockets.insert(client);
        }
        if (client < 0)
            continue;
        const int number = ++Connections;
        Workers.emplace_back([this, client, number] { Serve(client, number); });
    }
}

void LocalHttpServer::Serve(int socketHandle, int connectionNumber)
{
    std::string buffer;
    SocketConnection connection(*this, socketHandle);
    while (!Stopping() && !connection.CloseRequested) {
        const std::size_t headEnd = buffer.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            ReceivedRequest request;
            const bool parsed = ParseRequest(std::string_view(buffer).substr(0, headEnd), request);
            buffer.erase(0, headEnd + 4);
            if (!parsed)
                break;
            request.ConnectionNumber = connectionNumber;
            {
                std::lock_guard<std::mutex> lock(Lock);
                Received.push_back(request);
            }
            Handler(request, connection);
            continue;
        }
        pollfd waiting{socketHandle, POLLIN, 0};
        if (::poll(&waiting, 1, PollSliceMs) <= 0)
            continue;
        char chunk[4096];
        const ssize_t received = ::recv(socketHandle, chunk, sizeof chunk, 0);
        if (received <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(received));
    }
    ::shutdown(socketHandle, SHUT_RDWR);
    CloseSocket(socketHandle);
}

}  // namespace clipora::test
