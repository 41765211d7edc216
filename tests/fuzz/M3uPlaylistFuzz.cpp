// A stick's playlist file as Clipora reads it before it rewrites it, and the group folder a
// playlist's title names. Input: the bytes of a playlist file found on a stick (any program may have
// written it); its first line is also taken as a playlist's title, as a site gives it.
#include "FuzzCheck.h"
#include "media/M3uPlaylist.h"
#include "media/PlaylistGroup.h"

#include <QString>
#include <QStringList>

namespace clipora {
namespace {

void CheckPlaylist(const QByteArray& bytes)
{
    const QStringList listed = M3uEntries(bytes);
    for (const QString& name : listed) {
        // Each entry is one line of its own, neither blank nor a comment.
        FUZZ_CHECK(!name.contains(u'\n'));
        FUZZ_CHECK(!name.trimmed().isEmpty() && !name.startsWith(u'#'));
    }
    // What is written back reads back the same: every name that can stand on a line as itself (no
    // other folder's, no line break inside, none a reader would take for the text's mark), in its
    // order, and nothing else.
    QStringList kept;
    for (const QString& name : listed) {
        if (!name.contains(u'/') && !name.contains(u'\r') && !name.startsWith(QChar(0xfeff)))
            kept << name;
    }
    const QByteArray written = M3uText(listed);
    FUZZ_CHECK(M3uEntries(written) == kept);
    FUZZ_CHECK(M3uText(kept) == written);
}

// A title never leaves the music folder: its group's name is one plain name there, and the
// playlist file named after it too.
void CheckTitle(const QString& title)
{
    const QString folder = PlaylistFolderName(title);
    FUZZ_CHECK(!folder.isEmpty());
    FUZZ_CHECK(!folder.contains(u'/') && !folder.contains(QChar(0)));
    FUZZ_CHECK(folder != QStringLiteral(".") && folder != QStringLiteral(".."));
    FUZZ_CHECK(folder.toUtf8().size() + 4 <= 255);
    const QString file = PlaylistFileName(folder);
    FUZZ_CHECK(file.endsWith(QStringLiteral(".m3u")) && !file.contains(u'/'));
    // The same title always names the same group.
    FUZZ_CHECK(PlaylistFolderName(title) == folder);
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = clipora::fuzz::Bytes(data, size);
    clipora::CheckPlaylist(bytes);
    clipora::CheckTitle(QString::fromUtf8(bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'))));
    return 0;
}
