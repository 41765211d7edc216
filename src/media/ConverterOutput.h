// What a converter prints, taken as records: its progress lines end with CR, its messages with LF.
// A converter writing into a pipe prints in blocks, often everything at once when it ends, and a
// block may end inside a record: the record is completed by the next block.
#pragma once

#include <QString>
#include <QStringList>

namespace clipora {

class ConverterOutput {
public:
    // The records `text` completes or begins, in order; the one still open (cut by the text's end)
    // comes last. Empty records are left out.
    QStringList Feed(const QString& text);
    // Whether the last record Feed gave is complete.
    bool LastComplete() const { return Open.isEmpty(); }

private:
    QString Open;
};

}  // namespace clipora
