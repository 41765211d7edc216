// The folder picker behind the Select button.
#pragma once

#include "app/Desktop.h"

#include <QList>
#include <QString>

class QWidget;

namespace clipora {

// The folder the picker opens with selected: the caller's folder when it names one, else empty,
// which leaves the picker at its own default.
QString BrowseCallback(const QString& data);

// The side-bar entries for the PSPs mounted now: each one's video folder (or its root while it
// has none) as "PSP (<label or mount point>)". The volumes are read at each call.
QList<SidebarPlace> PspSidebarPlaces();

// Shows the picker titled `Title`, with `places` in its side bar; true when the user chose a
// folder with a file-system path, which then replaces `Folder`; false with `Folder` unchanged
// otherwise.
bool BrowseForFolder(Desktop& desktop, QWidget* owner, const QString& Title, QString& Folder,
                     const QList<SidebarPlace>& places = {});

}  // namespace clipora
