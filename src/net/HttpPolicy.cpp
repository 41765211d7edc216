#include "net/HttpPolicy.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <memory>

namespace clipora {

namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct Scheme {
    QByteArray Name;   // lower case; empty when the address cannot be read
    QByteArray Host;
};

QByteArray Part(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
        return {};
    const QByteArray value(text);
    curl_free(text);
    return value;
}

Scheme SchemeAndHost(const QByteArray& url)
{
    const std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    // No flags: an address without a scheme of its own is not read, where libcurl would guess one.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.constData(), 0) != CURLUE_OK)
        return {};
    return {Part(parsed.get(), CURLUPART_SCHEME).toLower(), Part(parsed.get(), CURLUPART_HOST)};
}

}  // namespace

bool IsLoopbackHost(const QByteArray& host)
{
    QByteArray bare = host;
    if (bare.startsWith('[') && bare.endsWith(']'))
        bare = bare.mid(1, bare.size() - 2);
    if (bare.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, bare.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, bare.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool IsHttpsOrLoopbackHttp(const QByteArray& url)
{
    const Scheme scheme = SchemeAndHost(url);
    return scheme.Name == "https" || (scheme.Name == "http" && IsLoopbackHost(scheme.Host));
}

QByteArray AllowedSchemes(const QByteArray& url, AddressRule rule)
{
    if (rule == AddressRule::HttpOrHttps)
        return "http,https";
    return SchemeAndHost(url).Name == "http" ? "http" : "https";
}

}  // namespace clipora
