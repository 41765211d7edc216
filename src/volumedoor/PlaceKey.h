// The one spelling of a place (a folder) that the door to the volumes keeps a worker for, so that
// "/out", "/out/" and "/tmp/../out" are one place and their questions and deletions one queue.
#pragma once

#include <QString>
#include <functional>

namespace clipora {

// A last step for the names of a volume that has spellings of its own on top of the path's: on a
// FAT volume, where "Video" and "VIDEO" are one folder, it gives the one form of such a path.
// Handed the cleaned absolute path; an empty step leaves it as it is.
using PlaceFolding = std::function<QString(const QString&)>;

// `place` made absolute (against the current folder) and cleaned (QDir::cleanPath: no trailing
// "/", no "." or "..", no doubled "/"), then folded. The file system is not asked: ".." is taken
// as written, as the names of a place that hangs cannot be looked at.
QString PlaceKey(const QString& place, const PlaceFolding& fold = {});

}  // namespace clipora
