#include "media/PlaylistGroup.h"

#include "base/Text.h"
#include "media/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace clipora {

namespace {

const QString PlaylistExtension = QStringLiteral(".m3u");

// Linux's own limit of a name; FAT allows more bytes but no more than FatNameUnits units, and a
// name within 255 bytes fits wherever the stick is read.
constexpr qsizetype NameBytes = 255;

}  // namespace

QString PlaylistFolderName(const QString& playlistTitle)
{
    const QString base = OutputBaseName(playlistTitle, NameRules::Fat);
    // A cut may end at a blank, which FAT would drop from the name it keeps.
    const QString name = WithoutFatRefused(FitStem(base, PlaylistExtension, NameBytes, FatNameUnits));
    return name.isEmpty() ? UntitledBaseName : name;
}

QString PlaylistFileName(const QString& folderName)
{
    return folderName + PlaylistExtension;
}

QString MakePlaylistFolder(const QString& musicFolder, const QString& playlistTitle)
{
    const QString prefix = musicFolder + (EndsWithDelimiter(musicFolder) ? QString() : PathDelimiter);
    const auto made = [&](const QString& name) {
        const QString folder = prefix + name;
        return QFileInfo(folder).isDir() || QDir().mkdir(folder) ? folder : QString();
    };
    const QString name = PlaylistFolderName(playlistTitle);
    const QString asTitled = made(name);
    if (!asTitled.isEmpty() || PathTaken(prefix + name))
        return asTitled;
    // The volume refused the name itself; one that takes no folder at all refuses this one too.
    const QString ascii = PlaylistFolderName(AsciiTitle(playlistTitle));
    return ascii == name ? QString() : made(ascii);
}

}  // namespace clipora
