// What one use of the HTTP client may do: which addresses it may ask for, first and after each
// redirect, whether and how far it follows redirects, and the most it reads of a text body. A
// watch page may lead anywhere on the web; a program that is later run comes only over https.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace clipora {

// The most GetText and GetPage take by default: a watch page is a few hundred kilobytes, and a
// body that goes on past this is no page; reading on would only fill memory.
inline constexpr qsizetype PageBodyLimit = 64 * 1024 * 1024;

enum class AddressRule {
    HttpOrHttps,           // any http or https address
    HttpsOrLoopbackHttp,   // https; plain http only to this computer itself, as a local test server is
};

// The default is what the watch page uses, save following redirects, which it switches on.
struct HttpPolicy {
    AddressRule Request = AddressRule::HttpOrHttps;     // the address asked for
    AddressRule Redirects = AddressRule::HttpOrHttps;   // every address a redirect leads to
    bool FollowRedirects = false;
    int RedirectLimit = 20;                             // more redirects than this fail the request
    qsizetype TextBodyLimit = PageBodyLimit;            // the most GetText and GetPage read
};

// Whether `host` (as a URL holds it, an IPv6 address with or without its brackets) names this
// computer: "localhost", an address of 127.0.0.0/8, or ::1.
bool IsLoopbackHost(const QByteArray& host);

// Whether `url` is an https address, or an http one of this computer (IsLoopbackHost). It is read
// by libcurl's own URL parser, so that the address judged is the one connected to; an address it
// cannot read, or one without a scheme of its own, is neither.
bool IsHttpsOrLoopbackHttp(const QByteArray& url);

// The schemes libcurl is told to allow for a request of `url` under `rule`: "http,https", or for
// HttpsOrLoopbackHttp only the scheme of an address IsHttpsOrLoopbackHttp let through, as a second
// lock on it. (Under HttpOrHttps the address is left to libcurl, as it always was.)
QByteArray AllowedSchemes(const QByteArray& url, AddressRule rule);

}  // namespace clipora
