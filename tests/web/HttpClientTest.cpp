#include "net/HttpClient.h"

#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using test::LocalHttpServer;
using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;

const std::vector<std::pair<QByteArray, QByteArray>> WindowHeaders = {
    {"Content-Type", "application/x-www-form-urlencoded"},
    {"Accept", "*/*"},
    {"User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)"},
    {"Pragma", "no-cache"},
    {"Cache-Control", "no-cache"},
};

// Everything the client reported, in the order it came.
struct EventLog {
    QStringList Statuses;
    std::vector<std::int64_t> WorkBegins;
    std::vector<std::int64_t> Works;
    int Idles = 0;

    void Clear() { *this = EventLog(); }
};

class HttpClientTest : public testing::Test {
protected:
    HttpClientTest()
    {
        for (const auto& [name, value] : WindowHeaders)
            Client.SetRequestHeader(name, value);
        Client.SetFollowRedirects(true);
        Client.SetStallTimeout(2s);
        Client.SetConnectTimeout(5s);
        Client.SetEvents(HttpEvents{
            [this](const QString& text) { Events.Statuses.append(text); },
            [this](std::int64_t max) { Events.WorkBegins.push_back(max); },
            [this](std::int64_t count) { Events.Works.push_back(count); },
            [this] { ++Events.Idles; },
        });
    }

    static QString Url(const LocalHttpServer& server, const char* path, const char* host = "127.0.0.1")
    {
        return QString::fromStdString(server.Url(path, host));
    }

    HttpClient Client;
    EventLog Events;
};

void Answer(ServerConnection& connection, int code, std::string_view reason, std::string_view body,
            const std::vector<std::string>& headers = {})
{
    connection.Send(Response(code, reason, headers, body));
}

TEST_F(HttpClientTest, ReportsNewConnectionButNotReusedOne)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) { Answer(c, 200, "OK", "hello"); });

    EXPECT_EQ(Client.GetText(Url(server, "/one")), "hello");
    EXPECT_EQ(Events.Statuses, QStringList({"Connecting to 127.0.0.1.", "Connected."}));

    Events.Clear();
    EXPECT_EQ(Client.GetText(Url(server, "/two")), "hello");
    EXPECT_EQ(Events.Statuses, QStringList());
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST_F(HttpClientTest, HostNameIsReportedAsResolved)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) { Answer(c, 200, "OK", "hello"); });

    EXPECT_EQ(Client.GetText(Url(server, "/", "localhost")), "hello");
    ASSERT_FALSE(Events.Statuses.isEmpty());
    EXPECT_EQ(Events.Statuses.first(), "Resolving hostname localhost.");
    EXPECT_EQ(Events.Statuses.count("Resolving hostname localhost."), 1);
    EXPECT_TRUE(Events.Statuses.contains("Connecting to 127.0.0.1."));
    EXPECT_EQ(Events.Statuses.last(), "Connected.");
}

TEST_F(HttpClientTest, ClosedConnectionIsReported)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) {
        Answer(c, 200, "OK", "bye", {"Connection: close"});
        c.Close();
    });

    EXPECT_EQ(Client.GetText(Url(server, "/")), "bye");
    EXPECT_EQ(Events.Statuses,
              QStringList({"Connecting to 127.0.0.1.", "Connected.", "Disconnecting.", "Disconnected."}));
}

TEST_F(HttpClientTest, SendsTheHeaderValuesInOrderAndNothingForABody)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) { Answer(c, 200, "OK", ""); });

    Client.GetText(Url(server, "/page"));

    const std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests.front();
    EXPECT_EQ(request.Method, "GET");
    EXPECT_EQ(request.Version, "HTTP/1.1");
    std::vector<std::string> ours;
    for (const auto& [name, value] : request.Headers) {
        for (const auto& [wanted, wantedValue] : WindowHeaders) {
            if (name == wanted.toStdString())
                ours.push_back(name + ": " + value);
        }
    }
    std::vector<std::string> expected;
    for (const auto& [name, value] : WindowHeaders)
        expected.push_back(name.toStdString() + ": " + value.toStdString());
    EXPECT_EQ(ours, expected);
    for (const char* absent : {"Content-Length", "Expect", "Accept-Encoding", "Transfer-Encoding"})
        EXPECT_TRUE(request.Values(absent).empty()) << absent;
}

TEST_F(HttpClientTest, SettingAHeaderAgainReplacesItInPlace)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) { Answer(c, 200, "OK", ""); });
    Client.SetRequestHeader("Accept", "text/html");

    Client.GetText(Url(server, "/"));

    const std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::string> names;
    for (const auto& header : requests.front().Headers)
        names.push_back(header.first);
    const auto accept = std::find(names.begin(), names.end(), "Accept");
    const auto agent = std::find(names.begin(), names.end(), "User-Agent");
    EXPECT_TRUE(accept < agent);
    EXPECT_EQ(requests.front().Values("Accept"), std::vector<std::string>({"text/html"}));
}

TEST_F(HttpClientTest, ChunkedBodyHasNoTotal)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        c.Send("5\r\nfirst\r\n");
        c.Send("6\r\nsecond\r\n0\r\n\r\n");
    });

    EXPECT_EQ(Client.GetText(Url(server, "/")), "firstsecond");
    EXPECT_EQ(Events.WorkBegins, std::vector<std::int64_t>({-1}));
    EXPECT_EQ(Events.Statuses, QStringList({"Connecting to 127.0.0.1.", "Connected.", "Chunk Started"}));
    ASSERT_FALSE(Events.Works.empty());
    EXPECT_EQ(Events.Works.back(), 11);
}

TEST_F(HttpClientTest, CookieOfOneResponseGoesWithTheNext)
{
    LocalHttpServer server([](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/page")
            Answer(c, 200, "OK", "page", {"Set-Cookie: session=abc123; Path=/"});
        else
            Answer(c, 200, "OK", "stream");
    });

    Client.GetText(Url(server, "/page"));
    Client.GetText(Url(server, "/get_video?video_id=x"));

    const std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].Values("Cookie").empty());
    EXPECT_EQ(requests[1].Values("Cookie"), std::vector<std::string>({"session=abc123"}));
}

TEST_F(HttpClientTest, FollowsRedirectWithoutReportingItsBody)
{
    LocalHttpServer server([](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/old")
            Answer(c, 302, "Found", "moved elsewhere", {"Location: /new"});
        else
            Answer(c, 200, "OK", "new place");
    });

    EXPECT_EQ(Client.GetText(Url(server, "/old")), "new place");
    EXPECT_EQ(Events.WorkBegins, std::vector<std::int64_t>({9}));
    EXPECT_EQ(Events.Works, std::vector<std::int64_t>({9}));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(HttpClientTest, RedirectToAnotherHostReportsItsConnection)
{
    int port = 0;
    LocalHttpServer server([&port](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/old")
            Answer(c, 301, "Moved", "", {"Location: http://localhost:" + std::to_string(port) + "/new"});
        else
            Answer(c, 200, "OK", "there");
    });
    port = server.Port();

    EXPECT_EQ(Client.GetText(Url(server, "/old")), "there");
    ASSERT_GE(Events.Statuses.size(), 5);
    EXPECT_EQ(Events.Statuses.mid(0, 3),
              QStringList({"Connecting to 127.0.0.1.", "Connected.", "Resolving hostname localhost."}));
    EXPECT_EQ(Events.Statuses.last(), "Connected.");
    EXPECT_EQ(server.ConnectionCount(), 2);
}

TEST_F(HttpClientTest, RedirectLoopFails)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) {
        Answer(c, 302, "Found", "", {"Location: /loop"});
    });

    EXPECT_THROW(Client.GetText(Url(server, "/loop")), HttpError);
    EXPECT_TRUE(Events.WorkBegins.empty());
}

HttpPolicy Strict()
{
    HttpPolicy policy;
    policy.Request = AddressRule::HttpsOrLoopbackHttp;
    policy.Redirects = AddressRule::HttpsOrLoopbackHttp;
    policy.FollowRedirects = true;
    return policy;
}

// 0.0.0.0 reaches the test's server on 127.0.0.1 too, but its name is not one of this computer: a
// client that went there anyway would be seen connecting, and no traffic leaves the machine.
struct RedirectCase {
    const char* Name;
    bool StrictPolicy;
    const char* Host;   // where /old redirects to
    bool Followed;
};

void PrintTo(const RedirectCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HttpRedirectPolicyTest : public HttpClientTest, public testing::WithParamInterface<RedirectCase> {};

TEST_P(HttpRedirectPolicyTest, PlainHttpElsewhereIsRefusedBeforeConnectingUnderTheStrictPolicy)
{
    const RedirectCase& redirect = GetParam();
    std::atomic<int> port{0};
    LocalHttpServer server([&](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/old")
            Answer(c, 302, "Found", "", {"Location: http://" + std::string(redirect.Host) + ":" +
                                            std::to_string(port.load()) + "/new"});
        else
            Answer(c, 200, "OK", "there");
    });
    port = server.Port();
    if (redirect.StrictPolicy)
        Client.SetPolicy(Strict());
    const std::string target = "http://" + std::string(redirect.Host) + ":" + std::to_string(server.Port()) + "/new";

    if (redirect.Followed) {
        EXPECT_EQ(Client.GetText(Url(server, "/old")), "there");
    } else {
        try {
            Client.GetText(Url(server, "/old"));
            ADD_FAILURE() << "the redirect was followed";
        } catch (const HttpError& error) {
            EXPECT_EQ(std::string(error.what()), "Redirected to " + target + ", which is not an https address.");
        }
        EXPECT_TRUE(Events.WorkBegins.empty());
    }

    std::vector<std::string> asked;
    for (const ReceivedRequest& request : server.Requests())
        asked.push_back(request.Target);
    EXPECT_EQ(asked, redirect.Followed ? std::vector<std::string>({"/old", "/new"}) : std::vector<std::string>({"/old"}));
    EXPECT_EQ(Events.Statuses.contains("Connecting to 0.0.0.0."), redirect.Followed && redirect.Host == std::string("0.0.0.0"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpRedirectPolicyTest, testing::Values(
    RedirectCase{"StrictRefusesPlainHttpElsewhere", true, "0.0.0.0", false},
    RedirectCase{"StrictFollowsPlainHttpToLocalhost", true, "localhost", true},
    RedirectCase{"StrictFollowsPlainHttpToLoopbackAddress", true, "127.0.0.1", true},
    RedirectCase{"WatchPageFollowsPlainHttpAnywhere", false, "0.0.0.0", true}),
    [](const testing::TestParamInfo<RedirectCase>& info) { return std::string(info.param.Name); });

TEST_F(HttpClientTest, StrictPolicyRefusesAPlainHttpAddressElsewhereWithoutConnecting)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) { Answer(c, 200, "OK", "here"); });
    Client.SetPolicy(Strict());
    const QString elsewhere = Url(server, "/file", "0.0.0.0");

    try {
        Client.GetText(elsewhere);
        ADD_FAILURE() << "the address was asked for";
    } catch (const HttpError& error) {
        EXPECT_EQ(QString::fromStdString(error.what()), elsewhere + " is not an https address.");
    }

    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_EQ(Events.Statuses, QStringList());
    EXPECT_EQ(Client.GetText(Url(server, "/file")), "here");
}

TEST_F(HttpClientTest, RedirectLimitIsThePolicys)
{
    LocalHttpServer server([](const ReceivedRequest& request, ServerConnection& c) {
        // "/3" redirects to "/2", to "/1", to "/0", which answers.
        const int left = std::stoi(request.Target.substr(1));
        if (left == 0)
            Answer(c, 200, "OK", "arrived");
        else
            Answer(c, 302, "Found", "", {"Location: /" + std::to_string(left - 1)});
    });
    HttpPolicy policy;
    policy.FollowRedirects = true;
    policy.RedirectLimit = 2;
    Client.SetPolicy(policy);

    EXPECT_EQ(Client.GetText(Url(server, "/2")), "arrived");
    EXPECT_THROW(Client.GetText(Url(server, "/3")), HttpError);
    EXPECT_EQ(server.Requests().size(), 3u + 3u);
}

TEST_F(HttpClientTest, TextBodyLimitIsThePolicys)
{
    LocalHttpServer server([](const ReceivedRequest& request, ServerConnection& c) {
        Answer(c, 200, "OK", request.Target == "/longer" ? "0123456789!" : "0123456789");
    });
    HttpPolicy policy;
    policy.TextBodyLimit = 10;
    Client.SetPolicy(policy);

    EXPECT_EQ(Client.GetText(Url(server, "/exact")), "0123456789");
    EXPECT_THROW(Client.GetText(Url(server, "/longer")), HttpError);
}

// A video file's address fetched as a page: a body longer than any page may be, announced as
// video/mp4 after the headers, and sent only to a client that stays on past them for 20 s (one
// that waits for the first byte of the body, or reads it, does).
TEST_F(HttpClientTest, PageFetchEndsAtTheHeadersOfAnAnswerThatIsNoPage)
{
    const std::int64_t fileSize = PageBodyLimit + 16 * 1024 * 1024;
    std::atomic<bool> closedAfterHeaders{false};
    std::atomic<std::int64_t> bodySent{0};
    std::atomic<bool> answered{false};
    LocalHttpServer server([&](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target != "/clip.mp4") {
            Answer(c, 200, "OK", "page", {"Content-Type: text/html"});
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(fileSize) + "\r\n\r\n");
        closedAfterHeaders = c.WaitForClientClose(20s);
        const std::string block(1024 * 1024, 'v');
        while (!closedAfterHeaders && bodySent < fileSize && c.Send(block))
            bodySent += static_cast<std::int64_t>(block.size());
        c.Close();
        answered = true;
    });
    // Longer than the server waits: only the client's own decision can end the request early.
    Client.SetStallTimeout(60s);

    const HttpPage page = Client.GetPage(Url(server, "/clip.mp4"));

    EXPECT_TRUE(page.NotAPage);
    EXPECT_EQ(page.Text, QString());
    ASSERT_TRUE(test::WaitUntil([&] { return answered.load(); }));
    EXPECT_TRUE(closedAfterHeaders);
    EXPECT_EQ(bodySent.load(), 0);
    // The body was announced, and nothing of it was read.
    EXPECT_EQ(Events.WorkBegins, std::vector<std::int64_t>({fileSize}));
    EXPECT_EQ(Events.Works, std::vector<std::int64_t>{});
    // The client goes on with the next request, over a new connection.
    const HttpPage next = Client.GetPage(Url(server, "/page"));
    EXPECT_FALSE(next.NotAPage);
    EXPECT_EQ(next.Text, "page");
    EXPECT_EQ(server.ConnectionCount(), 2);
}

// What the final answer says it is decides, not what a redirect on the way says; an error status
// fails as it always did, whatever it says it is.
struct PageTypeCase {
    const char* Name;
    std::vector<std::string> RedirectHeaders;   // of a redirect before the final answer; none without
    int Code;
    std::vector<std::string> FinalHeaders;
    std::string Body;
    bool NotAPage;
};

void PrintTo(const PageTypeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HttpPageTypeTest : public HttpClientTest, public testing::WithParamInterface<PageTypeCase> {};

TEST_P(HttpPageTypeTest, TheFinalAnswersTypeSaysWhetherItIsAPage)
{
    const PageTypeCase& answer = GetParam();
    LocalHttpServer server([&answer](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/old") {
            std::vector<std::string> headers = answer.RedirectHeaders;
            headers.push_back("Location: /new");
            Answer(c, 302, "Found", "moved", headers);
        } else {
            Answer(c, answer.Code, "Answer", answer.Body, answer.FinalHeaders);
        }
    });
    const QString url = Url(server, answer.RedirectHeaders.empty() ? "/new" : "/old");

    if (answer.Code >= 400) {
        try {
            Client.GetPage(url);
            ADD_FAILURE() << "an error status did not fail";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.Status(), answer.Code);
        }
        return;
    }
    const HttpPage page = Client.GetPage(url);
    EXPECT_EQ(page.NotAPage, answer.NotAPage);
    EXPECT_EQ(page.Text, answer.NotAPage ? QString() : QString::fromStdString(answer.Body));
    // GetText reads whatever the answer is.
    EXPECT_EQ(Client.GetText(url), QString::fromStdString(answer.Body));
}

INSTANTIATE_TEST_SUITE_P(Answers, HttpPageTypeTest, testing::Values(
    PageTypeCase{"HtmlPage", {}, 200, {"Content-Type: text/html; charset=utf-8"}, "<html>page</html>", false},
    PageTypeCase{"NoContentType", {}, 200, {}, "<html>page</html>", false},
    PageTypeCase{"VideoFile", {}, 200, {"Content-Type: video/mp4"}, "not read", true},
    PageTypeCase{"EmptyVideoFile", {}, 200, {"Content-Type: video/mp4"}, "", true},
    PageTypeCase{"VideoAfterARedirectTypedAsAPage", {"Content-Type: text/html"}, 200, {"Content-Type: video/mp4"},
                 "not read", true},
    PageTypeCase{"PageAfterARedirectTypedAsAVideo", {"Content-Type: video/mp4"}, 200, {"Content-Type: text/html"},
                 "<html>page</html>", false},
    PageTypeCase{"ErrorStatusOfAVideo", {}, 403, {"Content-Type: video/mp4"}, "refused", false}),
    [](const testing::TestParamInfo<PageTypeCase>& info) { return std::string(info.param.Name); });

class HttpErrorStatusTest : public HttpClientTest, public testing::WithParamInterface<int> {};

TEST_P(HttpErrorStatusTest, ErrorStatusFailsAndWritesNothing)
{
    const int code = GetParam();
    LocalHttpServer server([code](const ReceivedRequest&, ServerConnection& c) {
        Answer(c, code, "Failed", "error page");
    });

    EXPECT_THROW(Client.GetText(Url(server, "/")), HttpError);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_THROW(Client.GetToDevice(Url(server, "/"), target), HttpError);
    EXPECT_EQ(target.data(), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(Codes, HttpErrorStatusTest, testing::Values(400, 403, 404, 500, 503));

// A stalled answer would be complete once the server goes on (`Rest`), so only the client's stall
// time-out can make it fail.
struct BrokenAnswer {
    const char* Name;
    std::string Sent;
    bool Stall;
    std::string Rest;
};

void PrintTo(const BrokenAnswer& answer, std::ostream* out)
{
    *out << answer.Name;
}

class HttpBrokenTransferTest : public HttpClientTest, public testing::WithParamInterface<BrokenAnswer> {};

TEST_P(HttpBrokenTransferTest, Fails)
{
    const BrokenAnswer& answer = GetParam();
    LocalHttpServer server([&answer](const ReceivedRequest&, ServerConnection& c) {
        c.Send(answer.Sent);
        if (answer.Stall && !c.WaitForStop(10s))
            c.Send(answer.Rest);
        c.Close();
    });
    Client.SetStallTimeout(300ms);

    EXPECT_THROW(Client.GetText(Url(server, "/")), HttpError);
}

const std::string Announced1000 = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(Answers, HttpBrokenTransferTest, testing::Values(
    BrokenAnswer{"BodyShorterThanAnnounced", Announced1000 + std::string(100, 'x'), false, ""},
    BrokenAnswer{"ChunkedBodyBreaksOff", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nonly",
                 false, ""},
    BrokenAnswer{"StallBeforeAnswer", "", true, Announced1000 + std::string(1000, 'x')},
    BrokenAnswer{"StallInHeaders", "HTTP/1.1 200 OK\r\n", true, "Content-Length: 2\r\n\r\nok"},
    BrokenAnswer{"StallInBody", Announced1000 + std::string(100, 'x'), true, std::string(900, 'x')}),
    [](const testing::TestParamInfo<BrokenAnswer>& info) { return std::string(info.param.Name); });

TEST_F(HttpClientTest, RefusedConnectionFails)
{
    std::string url;
    {
        LocalHttpServer gone([](const ReceivedRequest&, ServerConnection&) {});
        url = gone.Url("/");
    }
    EXPECT_THROW(Client.GetText(QString::fromStdString(url)), HttpError);
}

TEST_F(HttpClientTest, IdleRunsWhileServerDelays)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.WaitForStop(600ms);
        Answer(c, 200, "OK", "late");
    });

    EXPECT_EQ(Client.GetText(Url(server, "/")), "late");
    EXPECT_GT(Events.Idles, 0);
}

struct TextCase {
    const char* Name;
    std::string ContentType;
    std::string Body;
    std::u16string Expected;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HttpTextDecodingTest : public HttpClientTest, public testing::WithParamInterface<TextCase> {};

TEST_P(HttpTextDecodingTest, DecodesUtf8OnlyWhenDeclared)
{
    const TextCase& text = GetParam();
    LocalHttpServer server([&text](const ReceivedRequest&, ServerConnection& c) {
        std::vector<std::string> headers;
        if (!text.ContentType.empty())
            headers.push_back("Content-Type: " + text.ContentType);
        Answer(c, 200, "OK", text.Body, headers);
    });

    EXPECT_EQ(Client.GetText(Url(server, "/")), QString::fromStdU16String(text.Expected));
}

INSTANTIATE_TEST_SUITE_P(Bodies, HttpTextDecodingTest, testing::Values(
    TextCase{"Utf8Declared", "text/html; charset=utf-8", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac", u"gr\u00fc\u00df \u20ac"},
    TextCase{"Utf8DeclaredInCapitals", "text/html; Charset=UTF-8", "\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
    TextCase{"Latin1Declared", "text/html; charset=ISO-8859-1", "\xc3\xa9t\xe9", u"\u00c3\u00a9t\u00e9"},
    TextCase{"NoCharset", "text/html", "\xc3\xa9\xff", u"\u00c3\u00a9\u00ff"},
    TextCase{"NoContentType", "", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.Name); });

TEST_F(HttpClientTest, LargeStreamGoesToDeviceByteForByte)
{
    std::string body(8 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    LocalHttpServer server([&body](const ReceivedRequest&, ServerConnection& c) {
        Answer(c, 200, "OK", body, {"Content-Type: video/x-flv"});
    });

    QBuffer target;
    target.open(QIODevice::WriteOnly);
    Client.GetToDevice(Url(server, "/get_video"), target);

    EXPECT_TRUE(target.data() == QByteArray::fromStdString(body));
    EXPECT_EQ(Events.WorkBegins, std::vector<std::int64_t>({static_cast<std::int64_t>(body.size())}));
    ASSERT_FALSE(Events.Works.empty());
    EXPECT_TRUE(std::is_sorted(Events.Works.begin(), Events.Works.end()));
    EXPECT_EQ(Events.Works.back(), static_cast<std::int64_t>(body.size()));
}

TEST_F(HttpClientTest, DeviceThatRefusesDataFailsTheRequest)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) { Answer(c, 200, "OK", "data"); });

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(Client.GetToDevice(Url(server, "/"), readOnly), HttpError);
}

TEST_F(HttpClientTest, FailureOfAnEventHandlerReachesTheCallerAndClientStaysUsable)
{
    LocalHttpServer server([](const ReceivedRequest&, ServerConnection& c) { Answer(c, 200, "OK", "fine"); });
    struct HandlerFailure {};
    Client.SetEvents(HttpEvents{{}, [](std::int64_t) { throw HandlerFailure(); }, {}, {}});

    EXPECT_THROW(Client.GetText(Url(server, "/")), HandlerFailure);

    Client.SetEvents({});
    EXPECT_EQ(Client.GetText(Url(server, "/")), "fine");
}

#ifndef __SANITIZE_ADDRESS__
// The process's peak resident memory in KiB since the last reset, or nothing where Linux keeps
// no such figure for us.
std::optional<long long> PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        long long value = 0;
        if (field == "VmHWM:" && status >> value)
            return value;
    }
    return std::nullopt;
}

bool ResetPeakResident()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}
#endif

// The page cap in absolute terms, not as the constant says: the cases below must fail for any
// other value of it, larger or smaller.
constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t PromisedPageCap = 64 * MiB;

TEST_F(HttpClientTest, PageOfExactlyTheLimitIsReadOneByteMoreFails)
{
    const std::string body(static_cast<std::size_t>(PromisedPageCap), 'p');
    LocalHttpServer server([&body](const ReceivedRequest& request, ServerConnection& c) {
        Answer(c, 200, "OK", request.Target == "/longer" ? body + "!" : body);
    });

    EXPECT_EQ(Client.GetText(Url(server, "/exact")).size(), PromisedPageCap);
    EXPECT_THROW(Client.GetText(Url(server, "/longer")), HttpError);
}

TEST_F(HttpClientTest, PageWithoutEndFailsOnceItPassesTheLimitAndMemoryStaysBounded)
{
    // Sends until the client hangs up; a client without a limit, or with one of 256 MiB or more,
    // would take all of it.
    const std::int64_t giveUpAfter = 256 * MiB;
    std::atomic<std::int64_t> sent{0};
    LocalHttpServer server([&](const ReceivedRequest&, ServerConnection& c) {
        const std::string block(1024 * 1024, 'x');
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n");
        while (sent < giveUpAfter && c.Send(block))
            sent += static_cast<std::int64_t>(block.size());
        c.Close();
    });
#ifndef __SANITIZE_ADDRESS__
    const bool peakKnown = ResetPeakResident() && PeakResidentKiB().has_value();
    const long long peakBefore = peakKnown ? *PeakResidentKiB() : 0;
#endif

    EXPECT_THROW(Client.GetText(Url(server, "/watch?v=endless")), HttpError);
    server.Stop();

    // What the server got rid of beyond the limit sat in socket buffers, never in the client.
    EXPECT_LT(sent.load(), PromisedPageCap + 32 * MiB);
#ifndef __SANITIZE_ADDRESS__
    // Not under AddressSanitizer: it keeps freed memory in quarantine (up to 256 MiB), so what the
    // process holds says nothing there about what the client keeps.
    if (peakKnown) {
        // The body itself, plus what the allocator may still hold of the smaller buffers the body
        // grew through. Reading on to the server's end would take 256 MiB and twice that as text.
        const long long growthMiB = (*PeakResidentKiB() - peakBefore) / 1024;
        EXPECT_LT(growthMiB, 192);
    }
#endif
    // The client is fine for the next request.
    LocalHttpServer next([](const ReceivedRequest&, ServerConnection& c) { Answer(c, 200, "OK", "page"); });
    EXPECT_EQ(Client.GetText(Url(next, "/")), "page");
}

}  // namespace
}  // namespace clipora
