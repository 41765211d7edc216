// Speed of splitting and analysing a large watch page. The window analyses the page inside the
// Convert click, so a slow analysis freezes it; 50 MB/s on a 5 MB page is the floor.
// Exits with 1 when the floor is not met.
#include "pages/PageAnalysis.h"

#include <chrono>
#include <cstdio>

namespace {

// Every field is found only on the last lines, so both passes scan the whole page.
QString LargePage()
{
    const QString filler = QStringLiteral(
        "<div class=\"item\"><a href=\"/watch?v=abc&amp;feature=related\">A related video</a></div>\r\n");
    QString page;
    while (page.size() < 5 * 1024 * 1024)
        page += filler;
    page += QStringLiteral("<meta name=\"title\" content=\"Meta clip\">\n{\"t\": \"vjVQa1PpcFN\",}\n"
                           "<embed src=\"https://www.youtube.com/v/EmbedId12&hl=en\">\n");
    return page;
}

}  // namespace

int main()
{
    const QString page = LargePage();
    constexpr int rounds = 10;
    clipora::WatchPageInfo info;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        info = {};
        clipora::AnalyseWatchPage(clipora::SplitPageLines(page), QStringLiteral("https://www.youtube.com"), info);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
    const double megabytesPerSecond = page.size() / (1024.0 * 1024.0) / seconds;
    std::printf("page analysis: %.1f MB/s (%s %s %s)\n", megabytesPerSecond, qPrintable(info.VideoId),
                qPrintable(info.VideoToken), qPrintable(info.VideoTitle));
    return megabytesPerSecond >= 50.0 && !info.VideoId.isEmpty() ? 0 : 1;
}
