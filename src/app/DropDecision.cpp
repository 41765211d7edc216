/*
 * Turns what a drag carries into one decision for the window. OfferOf copies the addresses and the
 * text out of the drag data, and DecideDrop weighs them: a running job refuses everything,
 * addresses come before text, and text counts only when there is no address. The addresses go
 * through FromAddress, which asks the situation's KindOf what a local path names. Nothing is kept
 * between calls.
 */
#include "app/DropDecision.h"

#include "app/FileList.h"
#include "base/Text.h"

#include <QFileInfo>
#include <QMimeData>

namespace clipora {

DropOffer OfferOf(const QMimeData& data)
{
    DropOffer offer;
    if (data.hasUrls())
        offer.Urls = data.urls();
    // Without this format the text stays unset, which DecideDrop tells apart from an empty text:
    // the first is refused, the second left to the control.
    if (data.hasFormat(QStringLiteral("text/plain")))
        offer.Text = data.text();
    return offer;
}

EntryKind EntryKindOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return EntryKind::Folder;
    if (info.isFile())
        return EntryKind::File;
    return EntryKind::Missing;
}

namespace {

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = AsciiLower(url.scheme());
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// A file address may name its host; this machine under any of its names is still this machine.
bool NamesThisMachine(const QString& host, const QString& hostName)
{
    const QString lower = AsciiLower(host);
    return lower.isEmpty() || lower == QLatin1String("localhost") ||
           (!hostName.isEmpty() && lower == AsciiLower(hostName));
}

DropResult FromAddress(const QUrl& url, const DropSituation& situation)
{
    if (IsWebAddress(url))
        return {DropMeaning::WatchPage, url.toString(QUrl::FullyEncoded)};
    const std::optional<QString> path = LocalPathOf(url, situation.HostName);
    if (!path)
        return {};
    switch (situation.KindOf(*path)) {
    case EntryKind::File: return {DropMeaning::LocalFile, *path};
    case EntryKind::Folder:
        // A folder is taken only over the Output group box; elsewhere it is refused like a missing
        // path.
        if (situation.OnOutput)
            return {DropMeaning::OutputFolder, *path};
        return {};
    case EntryKind::Missing: return {};
    }
    return {};
}

}  // namespace

std::optional<QString> LocalPathOf(const QUrl& url, const QString& hostName)
{
    if (!url.isValid() || AsciiLower(url.scheme()) != QLatin1String("file") ||
        !NamesThisMachine(url.host(), hostName))
        return std::nullopt;
    // Decoding turns "/v/b%20b.mp4" into "/v/b b.mp4", the name the file system knows.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(PathDelimiter))
        return std::nullopt;
    return path;
}

std::optional<QString> WebAddressIn(const QString& text)
{
    const QString address = TrimControls(text);
    if (address.isEmpty())
        return std::nullopt;
    for (const QChar c : address) {
        // QUrl's tolerant parsing encodes a blank instead of rejecting it, so without this check
        // an address followed by more words could pass as one address.
        if (c.unicode() <= 32)
            return std::nullopt;
    }
    if (!IsWebAddress(QUrl(address)))
        return std::nullopt;
    return address;
}

DropResult DecideDrop(const DropOffer& offer, const DropSituation& situation)
{
    // A job reads its input for as long as it runs.
    if (situation.JobRunning)
        return {};
    if (!offer.Urls.isEmpty()) {
        const DropResult first = FromAddress(offer.Urls.first(), situation);
        // The first address decides for all: a folder or a refused entry in front is the whole
        // answer, whatever follows it.
        const bool row = first.Meaning == DropMeaning::LocalFile || first.Meaning == DropMeaning::WatchPage;
        if (!row || offer.Urls.size() == 1)
            return first;
        // Several files, or several pages, make a row of jobs of the first one's kind; what is of
        // another kind among them is left out.
        QStringList inputs;
        for (const QUrl& url : offer.Urls) {
            const DropResult each = FromAddress(url, situation);
            if (each.Meaning == first.Meaning)
                inputs.append(each.Text);
        }
        // Fully encoded addresses hold no blank, so ParseAddressList can split the joined text
        // again.
        if (first.Meaning == DropMeaning::WatchPage)
            return {DropMeaning::WatchPage, inputs.join(' ')};
        // When a file and a folder are dropped, one path remains and is not quoted.
        return {DropMeaning::LocalFile, FormatFileList(inputs)};
    }
    if (offer.Text) {
        if (const std::optional<QString> address = WebAddressIn(*offer.Text))
            return {DropMeaning::WatchPage, *address};
        return {DropMeaning::LeaveToControl, {}};
    }
    return {};
}

Qt::DropAction ReadingDropAction(Qt::DropActions offered)
{
    if (offered.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    if (offered.testFlag(Qt::LinkAction))
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

}  // namespace clipora
