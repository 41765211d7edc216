// The stick decisions on arbitrary volume records. The mount table's lines have a target of their
// own (MountTableFuzz); what reaches these decisions from outside is the records made from them:
// mount points, labels and root folder names as the user's sticks and system name them. Input: the chosen folder, then one record per volume after each RS (0x1e), its
// fields (mount point, type, label, root folders, folders in the PSP folder) split by US (0x1f),
// the folders by "/".
#include "FuzzCheck.h"
#include "media/PspVolume.h"

#include <QDir>
#include <QList>
#include <QStringList>
#include <optional>

namespace clipora {
namespace {

// Enough for every stick a person plugs in at once; more only slows the run.
constexpr qsizetype MostVolumes = 12;
constexpr qsizetype MostFolders = 24;

struct Case {
    QString Chosen;
    QList<VolumeRecord> Volumes;
};

Case CaseOf(const QString& text)
{
    const QStringList records = text.split(QChar(0x1e));
    Case made;
    made.Chosen = records.front();
    for (qsizetype i = 1; i < records.size() && made.Volumes.size() < MostVolumes; ++i) {
        const QStringList fields = records[i].split(QChar(0x1f));
        VolumeRecord volume;
        // The mount table holds absolute paths only.
        volume.RootPath = fields.value(0).startsWith(u'/') ? fields.value(0) : u'/' + fields.value(0);
        volume.FileSystemType = fields.value(1).toUtf8();
        volume.Label = fields.value(2);
        volume.RootFolders = fields.value(3).split(u'/', Qt::SkipEmptyParts).mid(0, MostFolders);
        volume.PspFolders = fields.value(4).split(u'/', Qt::SkipEmptyParts).mid(0, MostFolders);
        made.Volumes.append(volume);
    }
    return made;
}

// The name after the root in a folder made on `volume`.
QString NameInRoot(const VolumeRecord& volume, const QString& folder)
{
    FUZZ_CHECK(folder.startsWith(volume.RootPath));
    QString name = folder.mid(volume.RootPath.size());
    if (!volume.RootPath.endsWith(u'/')) {
        FUZZ_CHECK(name.startsWith(u'/'));
        name.remove(0, 1);
    }
    return name;
}

bool IsMusicFolderOfSome(const QString& folder, const QList<VolumeRecord>& volumes)
{
    for (const VolumeRecord& volume : volumes) {
        if (IsPspVolume(volume) && MusicFolderOf(volume) == folder)
            return true;
    }
    return false;
}

bool IsVideoFolderOfSome(const QString& folder, const QList<VolumeRecord>& volumes)
{
    for (const VolumeRecord& volume : volumes) {
        if (IsPspVolume(volume) && VideoFolderOf(volume) == folder)
            return true;
    }
    return false;
}

void CheckVolume(const VolumeRecord& volume)
{
    const QString psp = PspFolderName(volume);
    FUZZ_CHECK(IsPspVolume(volume) == !psp.isEmpty());
    if (!psp.isEmpty()) {
        FUZZ_CHECK(volume.RootFolders.contains(psp));
        FUZZ_CHECK(psp.compare(QStringLiteral("PSP"), Qt::CaseInsensitive) == 0);
    }
    // The exact spelling wins; any other letter case is still found.
    if (volume.RootFolders.contains(QStringLiteral("PSP")))
        FUZZ_CHECK(psp == QStringLiteral("PSP"));
    for (const QString& folder : volume.RootFolders) {
        if (folder.toUpper() == QStringLiteral("PSP"))
            FUZZ_CHECK(!psp.isEmpty());
    }

    const QString video = NameInRoot(volume, VideoFolderOf(volume));
    FUZZ_CHECK(video.compare(QStringLiteral("VIDEO"), Qt::CaseInsensitive) == 0);
    FUZZ_CHECK(HasVideoFolder(volume) == volume.RootFolders.contains(video));
    if (volume.RootFolders.contains(QStringLiteral("VIDEO")))
        FUZZ_CHECK(video == QStringLiteral("VIDEO"));

    const QString label = PspSidebarLabel(volume);
    FUZZ_CHECK(label == QStringLiteral("PSP (") + (volume.Label.isEmpty() ? volume.RootPath : volume.Label) + u')');

    if (!IsPspVolume(volume)) {
        FUZZ_CHECK(!PspVideoFolderFor(volume.RootPath, {volume}));
        FUZZ_CHECK(!PspMusicFolderFor(volume.RootPath, {volume}));
        FUZZ_CHECK(MusicFolderOf(volume).isEmpty());
        return;
    }
    // The music folder is in the PSP folder as named, in the letter case it was made in.
    const QString music = NameInRoot(volume, MusicFolderOf(volume));
    FUZZ_CHECK(music.startsWith(psp + u'/'));
    const QString musicName = music.mid(psp.size() + 1);
    FUZZ_CHECK(musicName.compare(QStringLiteral("MUSIC"), Qt::CaseInsensitive) == 0);
    if (volume.PspFolders.contains(QStringLiteral("MUSIC")))
        FUZZ_CHECK(musicName == QStringLiteral("MUSIC"));
    else if (musicName != QStringLiteral("MUSIC"))
        FUZZ_CHECK(volume.PspFolders.contains(musicName));
    // Alone, a stick's root and its PSP folder stand for its video folder however the path is
    // written; a folder deeper in, or the video folder itself, stands for nothing.
    const QString root = volume.RootPath;
    for (const QString& chosen : {root, root + u'/', root + QStringLiteral("//."), root + u'/' + psp,
                                  root + QStringLiteral("/./") + psp.toLower() + u'/', root + QStringLiteral("//PsP")}) {
        FUZZ_CHECK(PspVideoFolderFor(chosen, {volume}) == VideoFolderOf(volume));
    }
    for (const QString& chosen : {root + u'/' + psp + QStringLiteral("/GAME"), root + QStringLiteral("/VIDEO"),
                                  root + QStringLiteral("/PSP2"), QString()}) {
        FUZZ_CHECK(!PspVideoFolderFor(chosen, {volume}));
    }
    // The music folder also from the video folder, in any letter case, made or not.
    for (const QString& chosen : {root, root + u'/' + psp, root + QStringLiteral("/VIDEO"),
                                  root + QStringLiteral("//./video/")}) {
        FUZZ_CHECK(PspMusicFolderFor(chosen, {volume}) == MusicFolderOf(volume));
    }
    for (const QString& chosen : {root + u'/' + psp + QStringLiteral("/GAME"), MusicFolderOf(volume),
                                  root + QStringLiteral("/VIDEO/x"), root + QStringLiteral("/PSP2"), QString()}) {
        FUZZ_CHECK(!PspMusicFolderFor(chosen, {volume}));
    }
}

void CheckCase(const Case& c)
{
    QList<VolumeRecord> sticks;
    for (const VolumeRecord& volume : c.Volumes) {
        CheckVolume(volume);
        if (IsPspVolume(volume))
            sticks.append(volume);
    }

    const QList<PspPlace> places = PspPlaces(c.Volumes);
    FUZZ_CHECK(places.size() == sticks.size());
    for (qsizetype i = 0; i < places.size(); ++i) {
        const VolumeRecord& stick = sticks[i];
        FUZZ_CHECK(places[i].Folder == (HasVideoFolder(stick) ? VideoFolderOf(stick) : stick.RootPath));
        FUZZ_CHECK(places[i].Label == PspSidebarLabel(stick));
    }

    const std::optional<QString> video = PspVideoFolderFor(c.Chosen, c.Volumes);
    FUZZ_CHECK(!video || IsVideoFolderOfSome(*video, c.Volumes));
    const std::optional<QString> music = PspMusicFolderFor(c.Chosen, c.Volumes);
    FUZZ_CHECK(!music || IsMusicFolderOfSome(*music, c.Volumes));
    // Every folder that stands for a stick's video folder stands for its music folder too.
    FUZZ_CHECK(!video || music);
    FUZZ_CHECK(PspMusicFolderFor(c.Chosen, sticks) == music);
    // Volumes that are no stick change nothing, nor do doubled or trailing slashes.
    FUZZ_CHECK(PspVideoFolderFor(c.Chosen, sticks) == video);
    if (!c.Chosen.isEmpty()) {
        QString doubled = c.Chosen;
        doubled.replace(u'/', QStringLiteral("//"));
        FUZZ_CHECK(PspVideoFolderFor(doubled + u'/', c.Volumes) == video);
        FUZZ_CHECK(PspMusicFolderFor(doubled + u'/', c.Volumes) == music);
    }
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    const QByteArray bytes = fuzz::Bytes(data, size);
    CheckCase(CaseOf(QString::fromUtf8(bytes)));
    CheckCase(CaseOf(QString::fromLatin1(bytes)));
    return 0;
}
