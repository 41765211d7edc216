#include "support/WatchPages.h"

namespace clipora::test {

std::string WatchPage(const std::string& id, const std::string& token, std::size_t size, const std::string& title)
{
    std::string page = "<html><head><title>YouTube - " + title + "</title></head><body>\n"
                       "<script>var swfArgs = {\"video_id\": \"" + id + "\", \"l\": 212};\n";
    if (!token.empty())
        page += "var fullscreenUrl = '/watch_fullscreen?video_id=" + id + "&t=" + token + "&title=x';\n";
    page += "</script>\n";
    const std::string end = "</body></html>\n";
    if (page.size() + end.size() + 9 < size)
        page += "<!-- " + std::string(size - page.size() - end.size() - 9, 'x') + "-->\n";
    return page + end;
}

std::string StreamTarget(const std::string& id, const std::string& token)
{
    return "/get_video?video_id=" + id + "&t=" + token;
}

}  // namespace clipora::test
