// A Windows-style INI file: plain "key=value" lines under "[section]" headers, no escaping, so
// any value comes back exactly as written. Writing keeps every other section, key and line.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace clipora {

class IniFile {
public:
    // Reads the file when it exists; a missing file gives an empty one. Throws std::runtime_error
    // when an existing file cannot be read.
    explicit IniFile(QString path);

    // Section and key names compare without regard to ASCII letter case, as on Windows.
    // Blanks around a value are not part of it, nor is one pair of quotes around it, as on
    // Windows; everything between comes back as stored.
    std::optional<QString> ReadString(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
    // The value as a whole number: an optional sign, then decimal digits or hexadecimal ones
    // after "$", "0x" or "x". `fallback` when missing or when the value is anything else.
    int ReadInteger(const QString& section, const QString& key, int fallback) const;

    // A value is one line: whatever follows a line break in `value` is not stored, so a value
    // can never add keys or sections of its own. The line is quoted where needed, so it reads
    // back exactly as given.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

    // Writes the file (UTF-8, LF line ends) in place of the old one. Throws std::runtime_error on
    // failure; the old file is then left as it was.
    void Save() const;

private:
    // The lines stay raw bytes, so the ones this class never touches are written back unchanged
    // even where they are not valid UTF-8.
    QString Path;
    QList<QByteArray> Lines;
    bool HasBom = false;
};

}  // namespace clipora
