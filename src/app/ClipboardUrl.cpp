#include "app/ClipboardUrl.h"

#include "base/Text.h"

namespace clipora {

bool ClipboardHoldsWatchPage(const QString& clipboardText, const QString& pageEditText,
                             const QString& watchPagePrefix)
{
    if (clipboardText.isEmpty())
        return false;
    // Whatever the user has typed beyond the bare prefix is never overwritten.
    if (!pageEditText.isEmpty() && pageEditText != watchPagePrefix)
        return false;
    return AsciiLower(clipboardText.left(watchPagePrefix.size())) == watchPagePrefix;
}

}  // namespace clipora
