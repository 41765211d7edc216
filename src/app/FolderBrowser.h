// The folder picker behind the Select button.
#pragma once

#include "app/Desktop.h"

#include <QList>
#include <QString>
#include <chrono>

class QWidget;

namespace clipora {

class VolumeDoor;

// The folder the picker opens with selected: the caller's folder when it names one, else empty,
// which leaves the picker at its own default.
QString BrowseCallback(const QString& data);

// What the picker opens with: the folder selected in it (BrowseCallback's answer), and the
// side-bar entries for the PSPs mounted now, each one's video folder (or its root while it has none)
// as "PSP (<label or mount point>)".
struct FolderPickerStart {
    QString Folder;
    QList<SidebarPlace> Places;
};

// FolderPickerStart for the caller's `folder`, read at each call. The mount table says which
// volumes may be sticks; each of them, and the folder's own volume, is looked into through `door`,
// beside the window. The answers are waited for with the window painting (and the user's input
// held back until they are in), at most `limit` for a volume that hangs, which is then left out: its
// stick is not offered, its folder not selected.
FolderPickerStart AskFolderPickerStart(VolumeDoor& door, std::chrono::milliseconds limit, const QString& folder);

// Shows the picker titled `Title`, opened as `start` says; true when the user chose a folder with a
// file-system path, which then replaces `Folder`; false with `Folder` unchanged otherwise.
bool BrowseForFolder(Desktop& desktop, QWidget* owner, const QString& Title, QString& Folder,
                     const FolderPickerStart& start = {});

}  // namespace clipora
