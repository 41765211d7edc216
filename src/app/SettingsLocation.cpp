#include "app/SettingsLocation.h"

#include "app/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace clipora {

namespace {

const QString OwnConfigFolder = QStringLiteral("Clipora");

// Without its trailing slashes, so that joining adds exactly one; "/" becomes empty.
QString WithoutTrailingSlashes(QString path)
{
    while (path.endsWith('/'))
        path.chop(1);
    return path;
}

bool IsAbsolute(const QString& path)
{
    return path.startsWith('/');
}

}  // namespace

QString SettingsFilePath(const QString& appFolder, bool appFolderWritable, const QString& configHome,
                         const QString& home)
{
    if (appFolderWritable)
        return appFolder + SettingsFileName;
    QString base;
    if (IsAbsolute(configHome))
        base = WithoutTrailingSlashes(configHome);
    else if (IsAbsolute(home))
        base = WithoutTrailingSlashes(home) + "/.config";
    else
        return appFolder + SettingsFileName;
    return base + "/" + OwnConfigFolder + "/" + SettingsFileName;
}

bool FolderCanBeWritten(const QString& folder)
{
    // Replacing the file means creating a new one beside it: the folder must take new entries
    // (write) and be searchable (execute).
    const QByteArray path = QFile::encodeName(folder);
    return !path.isEmpty() && ::access(path.constData(), W_OK | X_OK) == 0;
}

bool MakeSettingsFolder(const QString& settingsFile)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(settingsFile).absolutePath());
    // Each missing level from the top down, so that every folder made here is the user's alone.
    for (qsizetype slash = folder.indexOf('/', 1); ; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray level = slash < 0 ? folder : folder.left(slash);
        struct stat existing {};
        if (::stat(level.constData(), &existing) != 0 && ::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    struct stat info {};
    return ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace clipora
