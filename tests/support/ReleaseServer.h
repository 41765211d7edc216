// A release server on 127.0.0.1 for the tests of the tool fetch: files under addresses of the
// test's choosing, each of which can be made to fail the way real downloads fail, and a count of
// what was asked for.
#pragma once

#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace clipora::test {

enum class ServedFault {
    None,
    NotFound,        // 404
    Cut,             // the length announced, half the body sent, the connection closed
    Stall,           // the length announced, half the body sent, then nothing until the server stops
    Endless,         // no length announced, bytes without end until the client gives up
    HugeAnnounced,   // a length of 10 GB announced, then bytes without end
};

class ReleaseServer {
public:
    ReleaseServer();

    // Serves `body` at `path` ("/yt/SHA2-256SUMS", say), or fails as `fault` says.
    void Put(const std::string& path, const QByteArray& body, ServedFault fault = ServedFault::None);
    void SetFault(const std::string& path, ServedFault fault);
    // Answers `path` with a redirect (302) to `location`, as a release's download address does.
    void PutRedirect(const std::string& path, const QString& location);
    // The address of a folder on the server, ending in "/": Folder("/yt/"). With another `host`
    // ("0.0.0.0", which reaches this server too) the same folder under an address that is not
    // loopback by its name.
    QString Folder(const std::string& path, std::string_view host = "127.0.0.1") const
    {
        return QString::fromStdString(Server.Url(path, host));
    }
    // How often `path` was asked for.
    int RequestsFor(const std::string& path) const;
    int RequestCount() const { return static_cast<int>(Server.Requests().size()); }

private:
    struct File {
        QByteArray Body;
        ServedFault Fault = ServedFault::None;
        std::string Location;   // a redirect's target; empty for a file
    };

    void Answer(const ReceivedRequest& request, ServerConnection& connection) const;

    mutable std::mutex Lock;
    std::map<std::string, File> Files;
    LocalHttpServer Server;   // last: its threads stop before the files go
};

}  // namespace clipora::test
