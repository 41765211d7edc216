/*
 * Creates the job's temporary folder when Path is first called and keeps its path in Made, which
 * is empty while there is no folder.
 */
#include "stages/JobFolder.h"

#include "media/FileNames.h"

#include <QDir>

namespace clipora {

QString JobFolder::Path()
{
    if (Made.isEmpty())
        Made = MakeTempFolder();
    return Made;
}

QString JobFolder::WorkingFolder()
{
    try {
        return Path();
    } catch (const TempFileError&) {
        return QStringLiteral("/");
    }
}

QString JobFolder::TempPath(const QString& name)
{
    return MakeTempFileName(Path() + name, CounterStart());
}

bool JobFolder::Holds(const QString& path) const
{
    // Before a folder is made nothing can lie in it, so asking creates none.
    return !Made.isEmpty() && !path.isEmpty() && LiesInside(path, Made);
}

void JobFolder::Remove()
{
    if (!Made.isEmpty())
        QDir(Made).removeRecursively();
    Made.clear();
}

}  // namespace clipora
