#include "media/ConverterOutput.h"

namespace clipora {

namespace {

// A record longer than this is no converter's progress; memory stays bounded.
constexpr qsizetype OpenRecordLimit = 64 * 1024;

}  // namespace

QStringList ConverterOutput::Feed(const QString& text)
{
    QStringList records;
    QString current = Open;
    for (const QChar c : text) {
        if (c == '\r' || c == '\n') {
            if (!current.isEmpty())
                records << current;
            current.clear();
        } else if (current.size() < OpenRecordLimit) {
            current += c;
        }
    }
    Open = current;
    if (!Open.isEmpty())
        records << Open;
    return records;
}

}  // namespace clipora
