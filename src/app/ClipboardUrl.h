#pragma once

#include <QString>

namespace clipora {

// Whether the clipboard text should replace PageEdit's text at start: the clipboard holds text
// whose first characters are the watch-page prefix (ASCII letter case aside) and PageEdit is empty
// or holds nothing but that prefix.
bool ClipboardHoldsWatchPage(const QString& clipboardText, const QString& pageEditText,
                             const QString& watchPagePrefix);

}  // namespace clipora
