#include "app/FolderBrowser.h"

#include "app/Desktop.h"
#include "media/PspVolume.h"

#include <QFileInfo>

namespace clipora {

QString BrowseCallback(const QString& data)
{
    return !data.isEmpty() && QFileInfo(data).isDir() ? data : QString();
}

QList<SidebarPlace> PspSidebarPlaces()
{
    QList<SidebarPlace> places;
    for (const PspPlace& place : PspPlaces(ReadVolumes()))
        places.append({place.Folder, place.Label});
    return places;
}

bool BrowseForFolder(Desktop& desktop, QWidget* owner, const QString& Title, QString& Folder,
                     const QList<SidebarPlace>& places)
{
    const std::optional<QString> chosen = desktop.ChooseFolder(owner, Title, BrowseCallback(Folder), places);
    if (!chosen || chosen->isEmpty())
        return false;
    Folder = *chosen;
    return true;
}

}  // namespace clipora
