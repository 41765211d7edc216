#include "app/FolderBrowser.h"

#include "app/Desktop.h"

#include <QFileInfo>

namespace clipora {

QString BrowseCallback(const QString& data)
{
    return !data.isEmpty() && QFileInfo(data).isDir() ? data : QString();
}

bool BrowseForFolder(Desktop& desktop, QWidget* owner, const QString& Title, QString& Folder)
{
    const std::optional<QString> chosen = desktop.ChooseFolder(owner, Title, BrowseCallback(Folder));
    if (!chosen || chosen->isEmpty())
        return false;
    Folder = *chosen;
    return true;
}

}  // namespace clipora
