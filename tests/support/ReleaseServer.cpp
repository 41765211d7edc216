/*
 * Answers HTTP requests from a map of paths that the test fills and changes while the server runs.
 * Put, SetFault and PutRedirect write the map under Lock; the server hands each request to Answer,
 * which copies the entry under the same lock and then sends what its fault asks for. Request
 * counts come from the server's own record, not from the map.
 */
#include "support/ReleaseServer.h"

#include <chrono>
#include <string_view>

namespace clipora::test {

namespace {

void SendWithoutEnd(ServerConnection& connection)
{
    // At most 65,536 pieces of 64 KiB, 4 GiB in all: still short of the 10,000,000,000 bytes
    // HugeAnnounced promises. A failed Send ends the loop sooner.
    const std::string piece(64 * 1024, 'x');
    // Bounded all the same, so that a client that never gives up cannot keep the test for ever.
    for (int sent = 0; sent < 64 * 1024 && connection.Send(piece); ++sent) {
    }
    connection.Close();
}

}  // namespace

ReleaseServer::ReleaseServer()
    : Server([this](const ReceivedRequest& request, ServerConnection& connection) { Answer(request, connection); })
{
}

void ReleaseServer::Put(const std::string& path, const QByteArray& body, ServedFault fault)
{
    std::lock_guard<std::mutex> lock(Lock);
    Files[path] = File{body, fault, {}};
}

void ReleaseServer::SetFault(const std::string& path, ServedFault fault)
{
    std::lock_guard<std::mutex> lock(Lock);
    // Keeps the body and redirect already there; a path not yet known gets an empty entry.
    Files[path].Fault = fault;
}

void ReleaseServer::PutRedirect(const std::string& path, const QString& location)
{
    std::lock_guard<std::mutex> lock(Lock);
    Files[path] = File{{}, ServedFault::None, location.toStdString()};
}

int ReleaseServer::RequestsFor(const std::string& path) const
{
    int count = 0;
    for (const ReceivedRequest& request : Server.Requests())
        count += request.Target == path ? 1 : 0;
    return count;
}

void ReleaseServer::Answer(const ReceivedRequest& request, ServerConnection& connection) const
{
    File file;
    bool known = false;
    {
        // The copy lets the lock go before anything is sent; a Stall would otherwise block Put and
        // SetFault for up to ten minutes.
        std::lock_guard<std::mutex> lock(Lock);
        const auto found = Files.find(request.Target);
        known = found != Files.end();
        if (known)
            file = found->second;
    }
    if (!known || file.Fault == ServedFault::NotFound) {
        connection.Send(Response(404, "Not Found", {}, "no such file"));
        return;
    }
    // Comes before the switch, so on a redirect only NotFound has an effect.
    if (!file.Location.empty()) {
        connection.Send(Response(302, "Found", {"Location: " + file.Location}, ""));
        return;
    }
    const std::string body = file.Body.toStdString();
    // For a body of 5 bytes the head announces 5 and half is 2.
    const std::string_view half = std::string_view(body).substr(0, body.size() / 2);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    switch (file.Fault) {
    case ServedFault::None:
    case ServedFault::NotFound:
        connection.Send(Response(200, "OK", {}, body));
        return;
    case ServedFault::Cut:
        connection.Send(head);
        connection.Send(half);
        connection.Close();
        return;
    case ServedFault::Stall:
        connection.Send(head);
        connection.Send(half);
        connection.WaitForStop(std::chrono::minutes(10));
        connection.Close();
        return;
    case ServedFault::Endless:
        connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        SendWithoutEnd(connection);
        return;
    case ServedFault::HugeAnnounced:
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n");
        SendWithoutEnd(connection);
        return;
    }
}

}  // namespace clipora::test
