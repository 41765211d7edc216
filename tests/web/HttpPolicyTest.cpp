// Which addresses a client under each address rule may ask for: a download that is run later only
// over https, and plain http only to this computer itself.
#include "net/HttpPolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace clipora {
namespace {

TEST(HttpPolicyTest, HttpsOrPlainHttpToThisComputerOnly)
{
    struct Case {
        QByteArray Url;
        bool Allowed;
    };
    const std::vector<Case> cases = {
        {"https://github.com/yt-dlp/yt-dlp/releases/latest/download/yt-dlp", true},
        {"HTTPS://github.com/yt-dlp/", true},
        {"https://192.0.2.1/yt-dlp", true},
        {"http://127.0.0.1:8080/yt/yt-dlp", true},
        {"http://127.200.3.4/yt-dlp", true},
        {"http://localhost:8080/yt-dlp", true},
        {"http://LocalHost/yt-dlp", true},
        {"http://[::1]:8080/yt-dlp", true},
        {"http://mirror@127.0.0.1/yt-dlp", true},
        {"http://github.com/yt-dlp/yt-dlp/releases/latest/download/yt-dlp", false},
        {"http://192.0.2.1/yt-dlp", false},
        {"http://0.0.0.0:8080/yt-dlp", false},
        {"http://128.0.0.1/yt-dlp", false},
        {"http://[::ffff:127.0.0.1]/yt-dlp", false},
        {"http://[::2]/yt-dlp", false},
        {"http://localhost.example.com/yt-dlp", false},
        {"http://127.0.0.1.example.com/yt-dlp", false},
        {"http://127.0.0.1@example.com/yt-dlp", false},   // the part before "@" is a user name
        {"ftp://127.0.0.1/yt-dlp", false},
        {"file:///usr/bin/yt-dlp", false},
        {"github.com/yt-dlp/yt-dlp", false},               // no scheme of its own
        {"localhost/yt-dlp", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Url.toStdString());
        EXPECT_EQ(IsHttpsOrLoopbackHttp(c.Url), c.Allowed);
    }
}

TEST(HttpPolicyTest, LoopbackHostsAreThoseOfThisComputerAlone)
{
    struct Case {
        QByteArray Host;
        bool Loopback;
    };
    const std::vector<Case> cases = {
        {"localhost", true},     {"LOCALHOST", true},    {"127.0.0.1", true},  {"127.255.255.254", true},
        {"::1", true},           {"[::1]", true},        {"0.0.0.0", false},   {"126.255.255.255", false},
        {"192.0.2.1", false},    {"::", false},          {"[::2]", false},     {"localhost.", false},
        {"mylocalhost", false},  {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Host.toStdString());
        EXPECT_EQ(IsLoopbackHost(c.Host), c.Loopback);
    }
}

TEST(HttpPolicyTest, LibcurlIsToldOnlyTheSchemeThatWasLetThrough)
{
    EXPECT_EQ(AllowedSchemes("https://github.com/", AddressRule::HttpsOrLoopbackHttp), "https");
    EXPECT_EQ(AllowedSchemes("http://127.0.0.1:8080/", AddressRule::HttpsOrLoopbackHttp), "http");
    EXPECT_EQ(AllowedSchemes("http://github.com/", AddressRule::HttpOrHttps), "http,https");
    EXPECT_EQ(AllowedSchemes("https://github.com/", AddressRule::HttpOrHttps), "http,https");
}

TEST(HttpPolicyTest, TheDefaultIsTheWatchPages)
{
    const HttpPolicy policy;
    EXPECT_EQ(policy.Request, AddressRule::HttpOrHttps);
    EXPECT_EQ(policy.Redirects, AddressRule::HttpOrHttps);
    EXPECT_EQ(policy.RedirectLimit, 20);
    EXPECT_EQ(policy.TextBodyLimit, 64 * 1024 * 1024);
}

}  // namespace
}  // namespace clipora
