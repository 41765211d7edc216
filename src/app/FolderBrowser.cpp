#include "app/FolderBrowser.h"

#include "app/Desktop.h"
#include "media/PspVolume.h"
#include "volumedoor/VolumeDoor.h"

#include <QEventLoop>
#include <QFileInfo>
#include <optional>
#include <vector>

namespace clipora {

QString BrowseCallback(const QString& data)
{
    return !data.isEmpty() && QFileInfo(data).isDir() ? data : QString();
}

FolderPickerStart AskFolderPickerStart(VolumeDoor& door, std::chrono::milliseconds limit, const QString& folder)
{
    const QList<MountRecord> sticks = StickMounts(ReadMountTable());
    std::vector<std::optional<VolumeRecord>> volumes(static_cast<std::size_t>(sticks.size()));
    FolderPickerStart start;
    QEventLoop loop;
    int awaited = 0;
    const auto answered = [&] {
        if (--awaited == 0)
            loop.quit();
    };
    std::vector<VolumeTicket> questions;
    for (qsizetype i = 0; i < sticks.size(); ++i) {
        const MountRecord mount = sticks[i];
        ++awaited;
        questions.push_back(door.Ask<VolumeRecord>(
            mount.MountPoint, limit, [mount] { return ReadVolume(mount); },
            [&, i](const VolumeAnswer<VolumeRecord>& answer) {
                volumes[static_cast<std::size_t>(i)] = answer.Value;
                answered();
            }));
    }
    if (!folder.isEmpty()) {
        ++awaited;
        questions.push_back(door.Ask<QString>(
            folder, limit, [folder] { return BrowseCallback(folder); },
            [&](const VolumeAnswer<QString>& answer) {
                start.Folder = answer.Value.value_or(QString());
                answered();
            }));
    }
    if (awaited > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QList<VolumeRecord> answering;
    for (const std::optional<VolumeRecord>& volume : volumes) {
        if (volume)
            answering.append(*volume);
    }
    for (const PspPlace& place : PspPlaces(answering))
        start.Places.append({place.Folder, place.Label});
    return start;
}

bool BrowseForFolder(Desktop& desktop, QWidget* owner, const QString& Title, QString& Folder,
                     const FolderPickerStart& start)
{
    const std::optional<QString> chosen = desktop.ChooseFolder(owner, Title, start.Folder, start.Places);
    if (!chosen || chosen->isEmpty())
        return false;
    Folder = *chosen;
    return true;
}

}  // namespace clipora
