#include "pages/PageAnalysis.h"

#include "base/Text.h"

namespace clipora {

namespace {

// A field is filled by the first line that leaves it non-empty; an empty result of a line just
// means "not here", so later lines may still fill it.
struct FieldTry {
    QString WatchPageInfo::*Field;
    QString (*Try)(const QString& line, const QString& sitePrefix);
};

QString RemoveQuotes(QString value)
{
    if (value.startsWith(QLatin1Char('"')))
        value.remove(0, 1);
    if (value.endsWith(QLatin1Char('"')))
        value.chop(1);
    return value;
}

QString AtLeast(const QString& value, int minimumLength)
{
    return value.size() < minimumLength ? QString() : value;
}

// The value between a marker at `p` (of `m` characters) and a terminator at `e`.
QString Between(const QString& line, int p, int m, int e)
{
    return Copy(line, p + m, e - p - m);
}

const QString IdMarker = QStringLiteral("\"video_id\":");
const QString IdTerminator = QStringLiteral("\",");
const QString FullscreenMarker = QStringLiteral("fullscreenUrl");
const QString TokenMarker = QStringLiteral("&t=");
const QString Ampersand = QStringLiteral("&");
const QString TitleMarker = QStringLiteral("<title>YouTube -");
const QString TitleTerminator = QStringLiteral("</title>");
const QString MetaTitleMarker = QStringLiteral("<meta name=\"title\" content=\"");
const QString Quote = QStringLiteral("\"");
const QString JsonTokenMarker = QStringLiteral("\"t\":");
const QString EmbedPath = QStringLiteral("/v/");

constexpr int MinimumIdLength = 8;
constexpr int MinimumTokenLength = 8;

QString IdFromJson(const QString& line, const QString&)
{
    const int p = Pos(IdMarker, line);
    if (p == 0)
        return {};
    // Searched from the marker itself: the marker holds no `",`, so this still finds the first
    // terminator after it.
    const int e = PosFrom(IdTerminator, line, p);
    if (!(p + 10 < e))
        return {};
    return AtLeast(RemoveQuotes(TrimControls(Between(line, p, IdMarker.size(), e))), MinimumIdLength);
}

QString TokenFromFullscreenUrl(const QString& line, const QString&)
{
    const int p = Pos(FullscreenMarker, line);
    if (p == 0)
        return {};
    const int t = PosFrom(TokenMarker, line, p);
    if (t == 0)
        return {};
    const int e = PosFrom(Ampersand, line, t + 3);
    if (!(t + 10 < e))
        return {};
    return AtLeast(TrimControls(Copy(line, t + 3, e - t - 3)), MinimumTokenLength);
}

QString TitleFromTitleElement(const QString& line, const QString&)
{
    const int p = Pos(TitleMarker, line);
    if (p == 0)
        return {};
    const int e = PosFrom(TitleTerminator, line, p + TitleMarker.size());
    if (!(p < e))
        return {};
    return TrimControls(Between(line, p, TitleMarker.size(), e));
}

QString IdFromEmbedAddress(const QString& line, const QString& sitePrefix)
{
    const QString marker = sitePrefix + EmbedPath;
    const int p = Pos(marker, line);
    if (p == 0)
        return {};
    const int m = marker.size();
    const int e = PosFrom(Ampersand, line, p + m);
    if (!(p + 10 < e))
        return {};
    return AtLeast(RemoveQuotes(TrimControls(Between(line, p, m, e))), MinimumIdLength);
}

QString TitleFromMeta(const QString& line, const QString&)
{
    const int p = Pos(MetaTitleMarker, line);
    if (p == 0)
        return {};
    const int e = PosFrom(Quote, line, p + MetaTitleMarker.size());
    if (!(p + 10 < e))
        return {};
    return TrimControls(Between(line, p, MetaTitleMarker.size(), e));
}

QString TokenFromJson(const QString& line, const QString&)
{
    const int p = Pos(JsonTokenMarker, line);
    if (p == 0)
        return {};
    const int e = PosFrom(IdTerminator, line, p + JsonTokenMarker.size());
    if (!(p + 10 < e))
        return {};
    return AtLeast(RemoveQuotes(TrimControls(Between(line, p, JsonTokenMarker.size(), e))),
                   MinimumTokenLength);
}

const FieldTry FirstPass[] = {
    {&WatchPageInfo::VideoId, IdFromJson},
    {&WatchPageInfo::VideoToken, TokenFromFullscreenUrl},
    {&WatchPageInfo::VideoTitle, TitleFromTitleElement},
};

const FieldTry SecondPass[] = {
    {&WatchPageInfo::VideoId, IdFromEmbedAddress},
    {&WatchPageInfo::VideoTitle, TitleFromMeta},
    {&WatchPageInfo::VideoToken, TokenFromJson},
};

template <std::size_t N>
void RunPass(const FieldTry (&tries)[N], const QStringList& lines, const QString& sitePrefix,
             WatchPageInfo& info)
{
    for (const QString& line : lines) {
        bool allFilled = true;
        for (const FieldTry& fieldTry : tries) {
            QString& field = info.*fieldTry.Field;
            if (field.isEmpty())
                field = fieldTry.Try(line, sitePrefix);
            allFilled = allFilled && !field.isEmpty();
        }
        if (allFilled)
            return;
    }
}

}  // namespace

QStringList SplitPageLines(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype end = nul < 0 ? text.size() : nul;
    const QChar* chars = text.constData();
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = chars[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < end && chars[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < end)
        lines.append(text.mid(start, end - start));
    return lines;
}

void AnalyseWatchPage(const QStringList& lines, const QString& sitePrefix, WatchPageInfo& info)
{
    RunPass(FirstPass, lines, sitePrefix, info);
    RunPass(SecondPass, lines, sitePrefix, info);
}

}  // namespace clipora
