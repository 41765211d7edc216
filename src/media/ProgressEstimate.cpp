#include "media/ProgressEstimate.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>

namespace clipora {

namespace {

// The rate of the first moments (a converter opening its input, a connection starting) says
// little about the rest.
constexpr std::chrono::seconds TimeBeforeEstimate{2};

}  // namespace

ProgressEstimate::ProgressEstimate(Clock clock) : Now(std::move(clock)), Started(Now()), LastUpdate(Started) {}

void ProgressEstimate::Restart()
{
    Started = Now();
    LastUpdate = Started;
    Share.reset();
}

void ProgressEstimate::Update(double share)
{
    Share = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
    LastUpdate = Now();
}

std::optional<int> ProgressEstimate::Percent() const
{
    if (!Share)
        return std::nullopt;
    // The small allowance keeps a share such as 0.29, which is a hair below it in binary, at 29.
    return std::clamp(static_cast<int>(std::floor(*Share * 100 + 1e-9)), 0, 99);
}

std::optional<std::int64_t> ProgressEstimate::SecondsLeft() const
{
    const std::chrono::duration<double> elapsed = LastUpdate - Started;
    if (!Share || *Share <= 0 || elapsed < TimeBeforeEstimate)
        return std::nullopt;
    // A tiny share gives a time beyond any integer, or an infinite one; only a bounded one is cast.
    const double left = std::ceil(elapsed.count() * (1 - *Share) / *Share - 1e-9);
    if (!(left <= static_cast<double>(MaxSecondsLeft)))
        return std::nullopt;
    return static_cast<std::int64_t>(left);
}

QString ProgressEstimate::Suffix() const
{
    const std::optional<int> percent = Percent();
    if (!percent)
        return {};
    QString text = QStringLiteral(" (") + QString::number(*percent) + QStringLiteral("%");
    if (const std::optional<std::int64_t> left = SecondsLeft())
        text += QStringLiteral(", ") + TimeLeftText(*left) + QStringLiteral(" left");
    return text + QStringLiteral(")");
}

QString TimeLeftText(std::int64_t seconds)
{
    seconds = std::max<std::int64_t>(seconds, 0);
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QString::number(minutes) + QStringLiteral(":") + secondsText;
    return QString::number(hours) + QStringLiteral(":") + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) +
           QStringLiteral(":") + secondsText;
}

QString LineWithProgress(const QString& line, double durationSeconds, std::optional<double> doneSeconds,
                         ProgressEstimate& estimate)
{
    if (!(durationSeconds > 0) || std::isinf(durationSeconds))
        return line;
    if (doneSeconds)
        estimate.Update(*doneSeconds / durationSeconds);
    else if (!estimate.Percent())
        estimate.Update(0);
    return line + estimate.Suffix();
}

QString FlashValueWithTimeLeft(const QString& value, ProgressEstimate& estimate)
{
    static const QRegularExpression percentValue(QStringLiteral("^\\( *(\\d{1,3})%\\)$"));
    const QRegularExpressionMatch match = percentValue.match(value);
    if (!match.hasMatch())
        return value;
    estimate.Update(match.captured(1).toInt() / 100.0);
    const std::optional<std::int64_t> left = estimate.SecondsLeft();
    if (!left)
        return value;
    return value.chopped(1) + QStringLiteral(", ") + TimeLeftText(*left) + QStringLiteral(" left)");
}

}  // namespace clipora
