/*
 * Carries a stage from Begin to its one end: Finish, which posts a result, or Abandon, which posts
 * none. Both go through EndHere, and the flag it sets turns later calls of either into nothing.
 */
#include "stages/Stage.h"

#include "media/FileNames.h"

#include <QMetaObject>

namespace clipora {

Stage::Stage(StageKind kind, const StageContext& context) : Context(context), OwnKind(kind) {}

Stage::~Stage() = default;

void Stage::Begin()
{
    Start();
}

void Stage::Abandon()
{
    if (!Over)
        EndHere();
}

void Stage::EndHere()
{
    // Set first, so that a callback reached during the release finds the stage over. The files go
    // last, after Release has ended what may still use them.
    Over = true;
    Tickets.clear();
    Release();
    DeleteOwnedFiles();
}

StageResult Stage::NewResult() const
{
    StageResult result;
    result.Kind = OwnKind;
    result.Input = Input;
    return result;
}

void Stage::Finish(StageResult result)
{
    if (Over)
        return;
    EndHere();
    Pending = result;
    // Posted to the stage itself: a stage that goes before it is delivered delivers nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Emptied before the signal, so that Undelivered no longer offers a result the job is
            // receiving.
            const StageResult result = *std::exchange(Pending, std::nullopt);
            emit Ended(result);
        },
        Qt::QueuedConnection);
}

void Stage::Own(const QString& path)
{
    if (!path.isEmpty())
        Owned.append(path);
}

void Stage::HandOver(const QString& path)
{
    Owned.removeAll(path);
}

void Stage::DeleteOnVolume(const QString& path)
{
    if (path.isEmpty())
        return;
    Context.Environment.Volume->Do(VolumeDoor::PlaceOf(path), [path] { DeleteFileIfExists(path); });
}

void Stage::DeleteOwnedFiles()
{
    for (const QString& path : std::exchange(Owned, {}))
        DeleteOnVolume(path);
}

}  // namespace clipora
