// The folder picker behind the Select button.
#pragma once

#include <QString>

class QWidget;

namespace clipora {

class Desktop;

// The folder the picker opens with selected: the caller's folder when it names one, else empty,
// which leaves the picker at its own default.
QString BrowseCallback(const QString& data);

// Shows the picker titled `Title`; true when the user chose a folder with a file-system path,
// which then replaces `Folder`; false with `Folder` unchanged otherwise.
bool BrowseForFolder(Desktop& desktop, QWidget* owner, const QString& Title, QString& Folder);

}  // namespace clipora
