// Whether an answer's Content-Type says its body is no page at all (a video file, a picture, an
// archive), so that a fetch of a watch page may end at the answer's headers instead of reading a
// file that yt-dlp downloads anyway.
#pragma once

#include <QByteArray>

namespace clipora {

// True only for a readable media type that no page comes as. A page comes as text of any kind
// (text/*) or as XML of an application (application/xml, and application/xhtml+xml with every
// other application/...+xml type: feeds and DASH manifests come so too); any other type/subtype is
// no page: video/*, audio/*, image/* (image/svg+xml too), application/octet-stream,
// application/json, multipart/*... Letter case, parameters ("; charset=...") and blanks around the
// type do not count. A missing or empty value, and one that is no type/subtype (no slash, an empty
// half, a blank or a wildcard inside), says nothing, and the answer is read as a page as it always
// was.
bool DeclaresNoPage(const QByteArray& contentType);

}  // namespace clipora
