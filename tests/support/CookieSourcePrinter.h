// Readable failure messages for a cookies choice in GoogleTest assertions.
#pragma once

#include "ytdlp/CookieSource.h"

#include <ostream>

namespace clipora {

inline void PrintTo(const CookieSource& source, std::ostream* out)
{
    switch (source.From) {
    case CookieSource::Kind::None: *out << "{no cookies}"; return;
    case CookieSource::Kind::Browser: *out << "{browser \"" << source.Browser.toStdString() << "\"}"; return;
    case CookieSource::Kind::File: *out << "{file \"" << source.File.toStdString() << "\"}"; return;
    }
}

}  // namespace clipora
