/*
 * Cuts a Content-Type down to its type and subtype and answers true only when both are well formed
 * and name neither text nor an application's XML; a doubtful value gives false.
 */
#include "net/PageContentType.h"

namespace clipora {

namespace {

// A half of a media type as it can stand: not empty, without blanks, separators or a wildcard.
bool IsTypeName(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || QByteArray("*/\"(),:;<=>?@[\\]{}").contains(c))
            return false;
    }
    return true;
}

}  // namespace

bool DeclaresNoPage(const QByteArray& contentType)
{
    QByteArray mediaType = contentType;
    const qsizetype parameters = mediaType.indexOf(';');
    if (parameters >= 0)
        mediaType.truncate(parameters);
    // Trimmed after the cut, so "Video/MP4 ; a=b" also loses the blank before the semicolon and
    // becomes "video/mp4".
    mediaType = mediaType.trimmed().toLower();
    const qsizetype slash = mediaType.indexOf('/');
    if (slash < 0)
        return false;
    const QByteArray type = mediaType.left(slash);
    // Split at the first slash: "video/mp4/x" leaves "mp4/x", which IsTypeName rejects.
    const QByteArray subtype = mediaType.mid(slash + 1);
    if (!IsTypeName(type) || !IsTypeName(subtype))
        return false;
    if (type == "text")
        return false;
    const bool xml = type == "application" && (subtype == "xml" || subtype.endsWith("+xml"));
    return !xml;
}

}  // namespace clipora
