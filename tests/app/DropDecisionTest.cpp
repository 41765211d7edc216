/*
 * Checks how dropped data turns into a decision about which edit gets which text. The table cases
 * build an offer of addresses and optional text, add the situation (drop place, running job,
 * machine name, a lookup for file kinds) and compare the meaning and text that come back. The
 * lookup is a fixed table there, so these cases touch no disk. The remaining tests exercise the
 * surrounding steps on their own: resolving file addresses to local paths, reading an offer from
 * MIME data, finding the kind of a real directory entry and choosing the drop action to answer
 * with.
 */
#include "app/DropDecision.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace clipora {
namespace {

// Already in the normal form QUrl gives, with scheme and host in lower case, so the rows can
// expect it back unchanged whether it was offered as a link or as text.
const QString Watch = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");

// The file system the cases see: anything not listed is missing.
EntryKind KindInTable(const QString& path)
{
    // Keys are compared as exact strings, which is why the folder is listed with and without its
    // trailing slash. Both percent names are present so that a path decoded too little still finds
    // a file: the row then fails on a wrong text instead of a refusal. A row that needs a new path
    // must have it added here, or the path counts as missing.
    static const QMap<QString, EntryKind> entries = {
        {"/home/me/clip.mp4", EntryKind::File},
        {"/home/me/other.avi", EntryKind::File},
        {"/home/me/other b.avi", EntryKind::File},
        {"/home/me/c.avi", EntryKind::File},
        {QString::fromUtf8("/home/me/Käse clip 日本.mp4"), EntryKind::File},
        {"/home/me/100% done.mp4", EntryKind::File},
        {"/home/me/100%25 done.mp4", EntryKind::File},
        {"/home/me/Videos", EntryKind::Folder},
        {"/home/me/Videos/", EntryKind::Folder},
    };
    return entries.value(path, EntryKind::Missing);
}

// Joins two independent facts, the spot of the drop and whether a job runs, in one column of the
// table. The test body takes them apart again into two flags.
enum Place { Input, Output, InputDuringJob, OutputDuringJob };

// One row: what is dropped and where, followed by the expected meaning and text.
struct DropCase {
    const char* Name;
    QStringList Urls;   // as a file manager or browser writes them into "text/uri-list"
    // No value means that no text was offered, which differs from an offered empty text: without
    // addresses the first is refused, the second is left to the control.
    std::optional<QString> Text;
    Place Where;
    DropMeaning Meaning;
    // Stays empty for a refusal and for a drop left to the control.
    QString Result;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Needs no state of its own; each row builds its offer and situation afresh.
class DropDecisionTable : public testing::TestWithParam<DropCase> {};

TEST_P(DropDecisionTable, SaysWhatADropMeansAndWhatItPutsIntoTheEdit)
{
    // The reference stays valid for the whole test, as gtest keeps the parameter alive.
    const DropCase& c = GetParam();
    DropOffer offer;
    for (const QString& url : c.Urls)
        offer.Urls.append(QUrl::fromEncoded(url.toUtf8()));
    offer.Text = c.Text;
    DropSituation situation;
    // The two flags are set separately, so OutputDuringJob turns on both and Input neither.
    situation.OnOutput = c.Where == Output || c.Where == OutputDuringJob;
    situation.JobRunning = c.Where == InputDuringJob || c.Where == OutputDuringJob;
    situation.HostName = QStringLiteral("studio");
    // Replaces the real file system lookup, so the outcome doesn't depend on the machine that runs
    // the test.
    situation.KindOf = KindInTable;

    const DropResult result = DecideDrop(offer, situation);
    // Compared as numbers, so that a failure prints the two values readably.
    EXPECT_EQ(int(result.Meaning), int(c.Meaning));
    EXPECT_EQ(result.Text, c.Result);
}

using M = DropMeaning;
// A null string. QString compares null and empty as equal, so a row with this result accepts
// either.
const QString NoText;

// With several addresses the first one sets the direction: a link before a file gives a page,
// while a folder or a file on another host in front refuses the whole drop outside the Output box.
// Later entries of another kind are skipped, so file, web link, folder, file becomes a row of two
// paths. Paths in a row are quoted, a single path is not, and pages are joined by a blank without
// quotes. An address dropped as a link comes back with scheme and host in lower case; dropped as
// text it is trimmed but keeps its capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, DropDecisionTable,
    testing::Values(
        // Files, from anywhere, into OpenEdit.
        DropCase{"OneFile", {"file:///home/me/clip.mp4"}, {}, Input, M::LocalFile, "/home/me/clip.mp4"},
        DropCase{"OneFileOnOutput", {"file:///home/me/clip.mp4"}, {}, Output, M::LocalFile, "/home/me/clip.mp4"},
        DropCase{"SeveralFilesMakeARow", {"file:///home/me/clip.mp4", "file:///home/me/other b.avi"}, {}, Input,
                 M::LocalFile, "\"/home/me/clip.mp4\" \"/home/me/other b.avi\""},
        DropCase{"SeveralEntriesOnlyTheFilesCount",
                 {"file:///home/me/clip.mp4", "https://example.org/x", "file:///home/me/Videos", "file:///home/me/c.avi"},
                 {}, Input, M::LocalFile, "\"/home/me/clip.mp4\" \"/home/me/c.avi\""},
        DropCase{"BlanksAndNonAsciiPercentEncoded",
                 {"file:///home/me/K%C3%A4se%20clip%20%E6%97%A5%E6%9C%AC.mp4"}, {}, Input, M::LocalFile,
                 QString::fromUtf8("/home/me/Käse clip 日本.mp4")},
        DropCase{"BlanksAndNonAsciiUnencoded", {QString::fromUtf8("file:///home/me/Käse clip 日本.mp4")}, {},
                 Input, M::LocalFile, QString::fromUtf8("/home/me/Käse clip 日本.mp4")},
        // Decoded exactly once: "%25" is a percent sign in the name.
        DropCase{"EncodedPercentSign", {"file:///home/me/100%25%20done.mp4"}, {}, Input, M::LocalFile,
                 "/home/me/100% done.mp4"},
        DropCase{"FileOfThisMachineByLocalhost", {"file://localhost/home/me/clip.mp4"}, {}, Input, M::LocalFile,
                 "/home/me/clip.mp4"},
        DropCase{"FileOfThisMachineByName", {"file://Studio/home/me/clip.mp4"}, {}, Input, M::LocalFile,
                 "/home/me/clip.mp4"},
        DropCase{"FileOnAnotherHost", {"file://nas/home/me/clip.mp4"}, {}, Input, M::Refuse, NoText},
        DropCase{"FileOnAnotherHostThenLocalFile", {"file://nas/home/me/clip.mp4", "file:///home/me/other.avi"},
                 {}, Input, M::Refuse, NoText},
        DropCase{"NetworkShare", {"smb://nas/home/me/clip.mp4"}, {}, Input, M::Refuse, NoText},
        DropCase{"TrashEntry", {"trash:///clip.mp4"}, {}, Input, M::Refuse, NoText},
        DropCase{"FtpAddress", {"ftp://example.org/clip.mp4"}, {}, Input, M::Refuse, NoText},
        DropCase{"RelativeFileAddress", {"file:clip.mp4"}, {}, Input, M::Refuse, NoText},
        DropCase{"FileThatIsGone", {"file:///home/me/gone.mp4"}, {}, Input, M::Refuse, NoText},
        // A file manager offers the path as text too; the text never reaches an edit.
        DropCase{"FileWithItsPathAsText", {"file:///home/me/clip.mp4"}, QString("/home/me/clip.mp4"), Input,
                 M::LocalFile, "/home/me/clip.mp4"},
        // Folders: only the Output group box takes them.
        DropCase{"FolderOnOutput", {"file:///home/me/Videos"}, {}, Output, M::OutputFolder, "/home/me/Videos"},
        DropCase{"FolderWithTrailingSlashOnOutput", {"file:///home/me/Videos/"}, {}, Output, M::OutputFolder,
                 "/home/me/Videos/"},
        DropCase{"FolderElsewhere", {"file:///home/me/Videos"}, QString("file:///home/me/Videos"), Input,
                 M::Refuse, NoText},
        DropCase{"FolderFirstThenFileElsewhere", {"file:///home/me/Videos", "file:///home/me/clip.mp4"}, {},
                 Input, M::Refuse, NoText},
        // Web addresses, dragged as links or as text, into PageEdit from anywhere.
        DropCase{"LinkToWatchPage", {Watch}, Watch, Input, M::WatchPage, Watch},
        DropCase{"LinkOnOutput", {Watch}, {}, Output, M::WatchPage, Watch},
        DropCase{"LinkInCapitals", {"HTTPS://WWW.YouTube.com/watch?v=dQw4w9WgXcQ"}, {}, Input, M::WatchPage,
                 "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
        DropCase{"LinkOutsideTheSite", {"http://example.org/page"}, {}, Input, M::WatchPage,
                 "http://example.org/page"},
        DropCase{"LinkThenFile", {Watch, "file:///home/me/clip.mp4"}, {}, Input, M::WatchPage, Watch},
        // Several links make a row of pages; what is no web address among them is left out.
        DropCase{"SeveralLinksMakeARow",
                 {Watch, "file:///home/me/clip.mp4", "https://www.youtube.com/watch?v=second"}, {}, Input,
                 M::WatchPage, Watch + " https://www.youtube.com/watch?v=second"},
        DropCase{"LinkWithoutHost", {"https:///watch"}, {}, Input, M::Refuse, NoText},
        DropCase{"AddressAsText", {}, QString(" \t" + Watch + "\r\n"), Input, M::WatchPage, Watch},
        DropCase{"AddressAsTextOnOutput", {}, Watch, Output, M::WatchPage, Watch},
        DropCase{"HttpAddressAsTextInCapitals", {}, QString("HTTP://example.org/a"), Input, M::WatchPage,
                 "HTTP://example.org/a"},
        // Other text is the edits' business, as it always was.
        DropCase{"AddressInsideASentence", {}, QString("see " + Watch), Input, M::LeaveToControl, NoText},
        DropCase{"TwoAddressesOnTwoLines", {}, QString(Watch + "\n" + Watch), Input, M::LeaveToControl, NoText},
        DropCase{"AddressWithoutScheme", {}, QString("www.youtube.com/watch?v=dQw4w9WgXcQ"), Input,
                 M::LeaveToControl, NoText},
        DropCase{"BareScheme", {}, QString("https://"), Input, M::LeaveToControl, NoText},
        DropCase{"FileAddressAsTextOnly", {}, QString("file:///home/me/clip.mp4"), Input, M::LeaveToControl,
                 NoText},
        DropCase{"PlainWord", {}, QString("hello"), Output, M::LeaveToControl, NoText},
        DropCase{"EmptyText", {}, QString(""), Input, M::LeaveToControl, NoText},
        DropCase{"NeitherAddressesNorText", {}, {}, Input, M::Refuse, NoText},
        // A job holds on to its input: nothing is taken while one runs.
        DropCase{"FileDuringJob", {"file:///home/me/clip.mp4"}, {}, InputDuringJob, M::Refuse, NoText},
        DropCase{"FolderDuringJob", {"file:///home/me/Videos"}, {}, OutputDuringJob, M::Refuse, NoText},
        DropCase{"LinkDuringJob", {Watch}, {}, InputDuringJob, M::Refuse, NoText},
        DropCase{"AddressAsTextDuringJob", {}, Watch, InputDuringJob, M::Refuse, NoText},
        DropCase{"PlainTextDuringJob", {}, QString("hello"), OutputDuringJob, M::Refuse, NoText}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.Name); });

TEST(DropDecision, AFileAddressNamingAHostIsLocalOnlyWhenTheHostIsThisMachine)
{
    // The same address is resolved under three machine names, so only the name given decides the
    // outcome.
    const QUrl url(QStringLiteral("file://studio/home/me/clip.mp4"));
    EXPECT_EQ(LocalPathOf(url, QStringLiteral("studio")), QString("/home/me/clip.mp4"));
    // A foreign host gives no path at all, rather than a path that might happen to exist here too.
    EXPECT_EQ(LocalPathOf(url, QStringLiteral("other")), std::nullopt);
    // Without a known name of this machine only an empty host and localhost count.
    EXPECT_EQ(LocalPathOf(url, QString()), std::nullopt);
    // An empty host needs no comparison, so the path comes through even when the machine's name is
    // unknown.
    EXPECT_EQ(LocalPathOf(QUrl(QStringLiteral("file:///home/me/clip.mp4")), QString()),
              QString("/home/me/clip.mp4"));
}

TEST(DropDecision, TheOfferIsReadFromTheMimeTypesAFileManagerAndABrowserSend)
{
    // The bytes of "text/uri-list" as a file manager writes them: percent-encoded, CR LF after
    // each entry.
    QMimeData files;
    // Raw bytes are set instead of calling setUrls, so that the parsing of line ends and percent
    // codes is part of the test.
    files.setData(QStringLiteral("text/uri-list"),
                  "file:///home/me/K%C3%A4se%20clip%20%E6%97%A5%E6%9C%AC.mp4\r\nfile:///home/me/other.avi\r\n");
    // The plain text carries the same path unencoded as UTF-8 bytes; it must arrive in the offer
    // next to the addresses, not instead of them.
    files.setData(QStringLiteral("text/plain"), "/home/me/Käse clip 日本.mp4");
    DropOffer offer = OfferOf(files);
    ASSERT_EQ(offer.Urls.size(), 2);
    // No host name is needed, since the address has an empty host. "%C3%A4" becomes "ä" and "%20"
    // a blank.
    EXPECT_EQ(LocalPathOf(offer.Urls.first(), QString()), QString::fromUtf8("/home/me/Käse clip 日本.mp4"));
    EXPECT_EQ(offer.Text, QString::fromUtf8("/home/me/Käse clip 日本.mp4"));

    // Addresses without text: Qt would report them as text too, which must not make them text.
    QMimeData link;
    link.setUrls({QUrl(Watch)});
    offer = OfferOf(link);
    EXPECT_EQ(offer.Urls, QList<QUrl>{QUrl(Watch)});
    // No value is expected, not an empty string, because the decision treats the two differently.
    EXPECT_EQ(offer.Text, std::nullopt);

    QMimeData text;
    text.setText(Watch);
    offer = OfferOf(text);
    EXPECT_TRUE(offer.Urls.isEmpty());
    // The opposite case: text that looks like an address stays text and is not turned into an
    // entry of the address list. Recognising it is left to the decision step.
    EXPECT_EQ(offer.Text, Watch);

    // A type that is neither addresses nor text yields an offer with both parts empty, which the
    // table above expects to be refused.
    QMimeData picture;
    picture.setData(QStringLiteral("image/png"), "\x89PNG");
    offer = OfferOf(picture);
    EXPECT_TRUE(offer.Urls.isEmpty());
    EXPECT_EQ(offer.Text, std::nullopt);
}

TEST(DropDecision, EntryKindsComeFromTheFileSystemThroughLinks)
{
    // The directory and everything in it are removed when this object goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QString::fromUtf8("Käse clip.mp4"));
    const QString folder = dir.filePath(QString::fromUtf8("Mes vidéos"));
    {
        // The inner block closes the file at its end; its mere existence is enough, so nothing is
        // written.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkdir(folder));
    // The links are symbolic. One leads to a file, one to a folder, and the third to a name that
    // is never created.
    ASSERT_TRUE(QFile::link(file, dir.filePath("to file")));
    ASSERT_TRUE(QFile::link(folder, dir.filePath("to folder")));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    const QString fifo = dir.filePath("fifo");
    // encodeName turns the path into the bytes the system call expects. A named pipe exists on
    // disk but is neither a regular file nor a folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_EQ(EntryKindOf(file), EntryKind::File);
    EXPECT_EQ(EntryKindOf(folder), EntryKind::Folder);
    EXPECT_EQ(EntryKindOf(folder + "/"), EntryKind::Folder);
    // A link takes the kind of its target, so linked videos and folders can be dropped like the
    // originals.
    EXPECT_EQ(EntryKindOf(dir.filePath("to file")), EntryKind::File);
    EXPECT_EQ(EntryKindOf(dir.filePath("to folder")), EntryKind::Folder);
    // The link itself exists, but following it leads nowhere, so it counts the same as a name that
    // isn't there.
    EXPECT_EQ(EntryKindOf(dir.filePath("dangling")), EntryKind::Missing);
    EXPECT_EQ(EntryKindOf(dir.filePath("nowhere")), EntryKind::Missing);
    // Missing therefore covers more than absence: it also stands for entries that exist but are no
    // file or folder.
    EXPECT_EQ(EntryKindOf(fifo), EntryKind::Missing);
}

// In a drag, a move tells the source that it may remove its original, which must not happen when
// the drop only reads it.
TEST(DropDecision, ADropIsAnsweredWithCopyOrLinkAndNeverWithMove)
{
    // Copy wins whenever it is offered, even with link next to it; link comes second.
    EXPECT_EQ(ReadingDropAction(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction), Qt::CopyAction);
    EXPECT_EQ(ReadingDropAction(Qt::MoveAction | Qt::CopyAction), Qt::CopyAction);
    EXPECT_EQ(ReadingDropAction(Qt::MoveAction | Qt::LinkAction), Qt::LinkAction);
    // A source that offers nothing but a move gets no action at all, as does one that offers none.
    EXPECT_EQ(ReadingDropAction(Qt::MoveAction), Qt::IgnoreAction);
    EXPECT_EQ(ReadingDropAction(Qt::IgnoreAction), Qt::IgnoreAction);
}

}  // namespace
}  // namespace clipora
