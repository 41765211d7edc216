// Text rules shared by every part of Clipora: 1-based positions, trimming of control characters
// and blanks, and letter-case changes that touch only the ASCII letters.
#pragma once

#include <QString>

namespace clipora {

// The path separator of this platform; rules about a trailing separator are written against it.
inline const QString PathDelimiter = QStringLiteral("/");

// 1-based position of the first `needle` in `text` at or after `start`, 0 when there is none.
// A start below 1 searches the whole text but still shifts the result by start - 1.
int PosFrom(const QString& needle, const QString& text, int start);

// 1-based position of the first `needle` in `text`, 0 when there is none.
int Pos(const QString& needle, const QString& text);

// `count` characters of `text` from the 1-based `start`; out-of-range parts give what exists.
QString Copy(const QString& text, int start, int count);

// Removes the characters with codes 0 to 32 at both ends.
QString TrimControls(const QString& text);

QString AsciiLower(const QString& text);

bool EndsWithDelimiter(const QString& path);

}  // namespace clipora
