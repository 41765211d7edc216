#include "media/ProgressParse.h"

#include "base/Text.h"

#include <QRegularExpression>

namespace clipora {

namespace {

QString RemoveFirst(const QString& text, const QString& noise)
{
    QString result = text;
    const qsizetype found = result.indexOf(noise, 0, Qt::CaseSensitive);
    if (found >= 0)
        result.remove(found, noise.size());
    return result;
}

}  // namespace

QString RemoveConverterNoise(const QString& text)
{
    // Once each, in this order: a second notice in the same chunk stays.
    QString result = RemoveFirst(text, QStringLiteral("MEncoder 1.0rc2-4.2.1 (C) 2000-2007 MPlayer Team"));
    result = RemoveFirst(result, QStringLiteral("1 duplicate frame(s)!"));
    result = RemoveFirst(result, QStringLiteral("Skipping frame!"));
    return result;
}

std::optional<QString> FlashProgressValue(const QString& text)
{
    const int begin = Pos(QStringLiteral("f ("), text);
    const int end = PosFrom(QStringLiteral("%) "), text, begin);
    if (begin <= 0 || begin >= end)
        return std::nullopt;
    // From the blank after "f" up to and including the ")" of "%) ".
    return TrimControls(Copy(text, begin + 1, end - begin + 1));
}

std::optional<QString> SizeProgressValue(const QString& text)
{
    const int begin = Pos(QStringLiteral("size="), text);
    const int end = PosFrom(QStringLiteral("time="), text, begin);
    if (begin <= 0 || begin >= end)
        return std::nullopt;
    return TrimControls(AsciiLower(Copy(text, begin + 5, end - begin - 5)));
}

std::optional<double> LastTimeSeconds(const QString& text)
{
    // A field is complete when it reads as a time or as "N/A"; anything else is taken to be cut
    // by the chunk's end (or not FFmpeg's), and the field before it is the last one.
    static const QRegularExpression field(
        QStringLiteral("time=(?:(N/A)|(-)?(\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?))"));
    QRegularExpressionMatch last;
    for (QRegularExpressionMatchIterator it = field.globalMatch(text); it.hasNext();)
        last = it.next();
    if (!last.hasMatch() || last.hasCaptured(1) || last.hasCaptured(2))
        return std::nullopt;
    return last.captured(3).toDouble() * 3600 + last.captured(4).toDouble() * 60 + last.captured(5).toDouble();
}

}  // namespace clipora
