// Several files in one edit, the way file dialogs write them: each path in double quotes, the
// paths separated by a blank: "/v/a.mp4" "/v/b b.mp4". A double quote inside a path is written
// twice: "/v/say ""hi"".mp4".
#pragma once

#include <QString>
#include <QStringList>

namespace clipora {

// The paths in the text of an edit. Text in the quoted form (blanks allowed around and between
// the quoted paths, at least one blank between two of them) gives its paths; any other text,
// an unbalanced quote or a quote followed by something other than a blank among it, is one path
// exactly as it stands, blanks and quotes included. Never an empty list.
QStringList ParseFileList(const QString& text);

// The page addresses in the text of the page edit, separated by blanks or line breaks (an address
// holds neither). Never an empty list: a text without an address is one empty address.
QStringList ParseAddressList(const QString& text);

// The text that ParseFileList reads back as `paths`. One path stands as it is, unless that text
// would read as something else (it begins with a quote and reads as the quoted form); then it is
// quoted like several paths are. No paths give an empty text.
QString FormatFileList(const QStringList& paths);

}  // namespace clipora
