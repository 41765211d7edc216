#include "ytdlp/ToolLocation.h"

#include "ytdlp/ToolFolderTrust.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace clipora {

namespace {

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString WithoutTrailingSlashes(QString path)
{
    while (path.endsWith('/'))
        path.chop(1);
    return path;
}

}  // namespace

FoundTool LocateTool(const QString& name, const QString& appFolder, const QString& ownToolFolder,
                     const QString& searchPath)
{
    if (IsExecutableFile(appFolder + name))
        return {appFolder + name, ToolOrigin::NextToProgram};
    if (!ownToolFolder.isEmpty() && ToolFolderTrust(ownToolFolder) == FolderTrust::Trusted &&
        IsExecutableFile(ownToolFolder + name))
        return {ownToolFolder + name, ToolOrigin::OwnCopy};
    QStringList folders;
    for (const QString& folder : searchPath.split(':', Qt::SkipEmptyParts)) {
        // Only absolute folders: a relative entry would depend on where the program was started.
        if (QFileInfo(folder).isAbsolute())
            folders << folder;
    }
    const QString found = folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
    return found.isEmpty() ? FoundTool{} : FoundTool{found, ToolOrigin::SearchPath};
}

QString OwnToolFolder(const QString& dataHome, const QString& home)
{
    QString base;
    if (dataHome.startsWith('/'))
        base = WithoutTrailingSlashes(dataHome);
    else if (home.startsWith('/'))
        base = WithoutTrailingSlashes(home) + "/.local/share";
    else
        return QString();
    return base + "/Clipora/";
}

QString OwnToolFolderFromEnvironment()
{
    return OwnToolFolder(qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("HOME"));
}

}  // namespace clipora
