// Which answers a watch page's fetch may end at their headers: those whose Content-Type says, in a
// form that can be read, that they are no page; everything a page comes as, and every value that
// says nothing, is read as a page.
#include "net/PageContentType.h"

#include <gtest/gtest.h>

#include <vector>

namespace clipora {
namespace {

TEST(PageContentTypeTest, OnlyAReadableTypeNoPageComesAsEndsTheFetch)
{
    struct Case {
        QByteArray ContentType;
        bool NoPage;
    };
    const std::vector<Case> cases = {
        // What a page comes as.
        {"text/html", false},
        {"text/html; charset=utf-8", false},
        {"TEXT/HTML;CHARSET=UTF-8", false},
        {"  text/html  ;charset=\"utf-8\"", false},
        {"text/plain", false},
        {"text/xml", false},
        {"text/x-unheard-of", false},
        {"application/xhtml+xml", false},
        {"Application/XHTML+XML; charset=utf-8", false},
        {"application/xml", false},
        {"application/rss+xml", false},
        {"application/dash+xml", false},
        // What says nothing: read as a page, as it always was.
        {"", false},
        {"   ", false},
        {"; charset=utf-8", false},
        {"html", false},
        {"video", false},
        {"video/", false},
        {"/mp4", false},
        {"*/*", false},
        {"video/*", false},
        {"video/mp 4", false},
        {"video/mp4/x", false},
        {"vid\xe9o/mp4", false},
        // What no page comes as.
        {"video/mp4", true},
        {"VIDEO/MP4", true},
        {"video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"", true},
        {"video/x-flv", true},
        {"video/webm", true},
        {"audio/mpeg", true},
        {"image/jpeg", true},
        {"image/svg+xml", true},
        {"application/octet-stream", true},
        {"application/vnd.apple.mpegurl", true},
        {"application/json", true},
        {"application/xmlish", true},
        {"application/zip", true},
        {"multipart/x-mixed-replace; boundary=frame", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeclaresNoPage(c.ContentType), c.NoPage) << c.ContentType.toStdString();
}

}  // namespace
}  // namespace clipora
