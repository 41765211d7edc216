/*
 * An HttpTransfer's status texts are appended to the log, while its byte counts rewrite one line.
 * IdHTTPWorkBegin has to come before the counts, as it sets the total they are measured against.
 * yt-dlp's counts enter through ShowToolTransfer, which is given its total with each call.
 */
#include "stages/TransferLog.h"

#include "net/HttpTransfer.h"
#include "net/TransferLine.h"

namespace clipora {

void TransferLog::Follow(HttpTransfer& transfer)
{
    // The transfer is the context object, so the connections end with it; the lambdas hold this,
    // which must outlive its signals.
    QObject::connect(&transfer, &HttpTransfer::Status, &transfer, [this](const QString& text) { IdHTTPStatus(text); });
    QObject::connect(&transfer, &HttpTransfer::WorkBegin, &transfer,
                     [this](std::int64_t max) { IdHTTPWorkBegin(max); });
    QObject::connect(&transfer, &HttpTransfer::Work, &transfer, [this](std::int64_t count) { IdHTTPWork(count); });
}

void TransferLog::IdHTTPStatus(const QString& AStatusText)
{
    if (AStatusText != QStringLiteral("Disconnecting.") && AStatusText != QStringLiteral("Disconnected.") &&
        AStatusText != QStringLiteral("Chunk Started"))
        Log.Append(AStatusText);
}

void TransferLog::IdHTTPWorkBegin(std::int64_t AWorkCountMax)
{
    // An unknown length becomes 0; a cast -1 would be a huge total.
    ContentLength = AWorkCountMax > 0 ? static_cast<std::uint64_t>(AWorkCountMax) : 0;
    Estimate.Restart();
}

void TransferLog::IdHTTPWork(std::int64_t AWorkCount)
{
    ShowLine(ShownTransferLine(AWorkCount, ContentLength));
}

void TransferLog::ShowUnreadBody()
{
    ShowLine(TransferLine(0, ContentLength));
}

void TransferLog::ShowLine(const QString& line)
{
    // A job's first request over a connection kept from the job before says no "Connecting to";
    // the last line is then not the job's own (a row's header), and stays.
    if (!Log.Written()) {
        Log.Append(line);
        return;
    }
    Log.EnsureLastLine();
    Log.ReplaceLast(line);
}

QString TransferLog::ShownTransferLine(std::int64_t received, std::uint64_t total)
{
    // The sign is tested before the cast, and a total of 0 never reaches the division. 50 of 200
    // gives 0.25; 200 of 200 gets the plain line.
    if (total == 0 || received < 0 || static_cast<std::uint64_t>(received) >= total)
        return TransferLine(received, total);
    Estimate.Update(static_cast<double>(received) / static_cast<double>(total));
    Log.ShowProgress(Estimate.Percent().value_or(-1));
    return TransferLine(received, total, Estimate.Suffix());
}

void TransferLog::ShowToolTransfer(std::int64_t received, std::uint64_t total)
{
    const QString line = ShownTransferLine(received, total);
    // Restart leaves this flag set, so later calls keep replacing the last line.
    if (ToolLineShown)
        Log.ReplaceLast(line);
    else
        Log.Append(line);
    ToolLineShown = true;
}

}  // namespace clipora
