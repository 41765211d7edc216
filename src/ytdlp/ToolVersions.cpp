#include "ytdlp/ToolVersions.h"

#include "ytdlp/YtDlp.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace clipora {

QString FirstLineOf(const QString& output)
{
    for (const QString& line : output.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
        const QString clean = LogLineOf(line).trimmed();
        if (!clean.isEmpty())
            return clean;
    }
    return QString();
}

std::optional<QDate> YtDlpReleaseDate(const QString& versionOutput)
{
    static const QRegularExpression datePattern(QStringLiteral("^(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})(?!\\d)"));
    const QRegularExpressionMatch match = datePattern.match(FirstLineOf(versionOutput));
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

namespace {

// The dot-separated numbers a version starts with; none when it starts otherwise.
QList<qulonglong> VersionNumbers(const QString& version)
{
    static const QRegularExpression numbersPattern(QStringLiteral("^\\d+(\\.\\d+)*"));
    QList<qulonglong> numbers;
    for (const QString& part : numbersPattern.match(FirstLineOf(version)).captured(0).split('.', Qt::SkipEmptyParts))
        numbers.append(part.toULongLong());
    return numbers;
}

}  // namespace

bool IsOlderYtDlp(const QString& offered, const QString& current)
{
    const QList<qulonglong> offeredNumbers = VersionNumbers(offered);
    const QList<qulonglong> currentNumbers = VersionNumbers(current);
    if (offeredNumbers.isEmpty() || currentNumbers.isEmpty())
        return false;
    return std::lexicographical_compare(offeredNumbers.begin(), offeredNumbers.end(), currentNumbers.begin(),
                                        currentNumbers.end());
}

bool IsStaleRelease(const QDate& release, const QDate& today)
{
    return release.daysTo(today) > YtDlpStaleDays;
}

bool KnowsJsRuntimes(const QString& helpText)
{
    // The option itself, not a longer one that starts alike nor "--no-js-runtimes".
    static const QRegularExpression option(QStringLiteral("(^|\\s)--js-runtimes(?=[\\s=]|$)"),
                                           QRegularExpression::MultilineOption);
    return option.match(helpText).hasMatch();
}

QString DenoVersionOf(const QString& versionOutput)
{
    static const QRegularExpression versionPattern(QStringLiteral("^deno (\\d+\\.\\d+\\.\\d+[0-9A-Za-z.+-]*)(\\s|$)"));
    const QRegularExpressionMatch match = versionPattern.match(FirstLineOf(versionOutput));
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace clipora
