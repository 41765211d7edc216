// What a drag dropped on the window means: a video file to convert, a watch page to fetch, an
// output folder, something the control under the pointer handles itself, or nothing the window
// takes. Decided from plain values so that every combination can be tried without a drag.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <Qt>
#include <functional>
#include <optional>

class QMimeData;

namespace clipora {

// What a drag carries, as far as the window cares.
struct DropOffer {
    QList<QUrl> Urls;              // the "text/uri-list" entries, in their order
    std::optional<QString> Text;   // the "text/plain" text, when the drag has one
};

DropOffer OfferOf(const QMimeData& data);

enum class EntryKind { Missing, File, Folder };

// EntryKind of `path` on this machine's file system; symbolic links count as what they name.
EntryKind EntryKindOf(const QString& path);

// Where and when the drag arrives.
struct DropSituation {
    bool OnOutput = false;     // over the Output group box or a control inside it
    bool JobRunning = false;   // a job or a row of jobs runs
    QString HostName;          // this machine's name, which a file address may carry as its host
    std::function<EntryKind(const QString& path)> KindOf = EntryKindOf;
};

enum class DropMeaning {
    Refuse,           // the cursor says no and nothing changes
    LeaveToControl,   // the control's own handling applies (an edit takes plain text)
    LocalFile,        // `Text` becomes OpenEdit's text and the local file (or files) the input
    WatchPage,        // `Text` becomes PageEdit's text and the watch page (or pages) the input
    OutputFolder,     // `Text` becomes FolderEdit's text
};

struct DropResult {
    DropMeaning Meaning = DropMeaning::Refuse;
    QString Text;
};

DropResult DecideDrop(const DropOffer& offer, const DropSituation& situation);

// The plain local path a "file:" address names: percent-decoded, absolute. Nothing for any other
// scheme, for a host other than this machine, or for a path that is not absolute.
std::optional<QString> LocalPathOf(const QUrl& url, const QString& hostName);

// The address in a dragged text when the text, blanks and control characters at its ends aside,
// is one http or https address and nothing more.
std::optional<QString> WebAddressIn(const QString& text);

// The action the window answers a drop it takes with. The window only reads what is dropped, so it
// never answers with a move, which would let the source delete or move the user's file; without
// copy or link on offer the drop is refused (IgnoreAction).
Qt::DropAction ReadingDropAction(Qt::DropActions offered);

}  // namespace clipora
