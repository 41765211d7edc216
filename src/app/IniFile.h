// A Windows-style INI file: plain "key=value" lines under "[section]" headers, no escaping, so
// any value comes back exactly as written. Writing keeps every other section, key and line.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace clipora {

class IniFile {
public:
    // Reads the file when it exists; a missing file gives an empty one. Throws std::runtime_error
    // when an existing file cannot be read.
    explicit IniFile(QString path);

    // Section and key names compare without regard to ASCII letter case, as on Windows.
    std::optional<QString> ReadString(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
    // The leading integer of the value; `fallback` when missing or not a number.
    int ReadInteger(const QString& section, const QString& key, int fallback) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

    // Writes the file (UTF-8) in place of the old one. Throws std::runtime_error on failure.
    void Save() const;

private:
    QString Path;
    QStringList Lines;
};

}  // namespace clipora
