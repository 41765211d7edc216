/*
 * Finds a PSP title by walking nested MP4 boxes: "moov", then a "uuid" box of the USMT kind, then
 * "MTDT". BoxesIn splits one byte range into boxes and is called again on the contents of each box
 * that matches, so offsets stay relative to the whole file. TitleInMtdt reads the entry list at
 * the end of that path. Malformed or missing data gives nothing.
 */
#include "support/PspTitleBox.h"

#include <QFile>
#include <QtEndian>
#include <cstdint>

namespace clipora::test {

namespace {

struct Box {
    QByteArray Type;
    qsizetype Body = 0;   // where the contents start
    qsizetype End = 0;
};

// The boxes between `begin` and `end`, in order; stops at the first that does not fit.
QList<Box> BoxesIn(const QByteArray& bytes, qsizetype begin, qsizetype end)
{
    QList<Box> boxes;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype at = begin;
    while (at + 8 <= end) {
        std::uint64_t size = qFromBigEndian<std::uint32_t>(data + at);
        qsizetype header = 8;
        // A 32-bit size of 1 means the real size follows the type as 64 bits, so the contents
        // start at 16, not 8; a size of 0 means the box runs to the end.
        if (size == 1) {
            if (at + 16 > end)
                break;
            size = qFromBigEndian<std::uint64_t>(data + at + 8);
            header = 16;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(end - at);
        }
        // A size below its own header could keep the loop on the spot, and one past the end would
        // read outside the range. Comparing unsigned catches huge 64-bit sizes before the cast.
        if (size < static_cast<std::uint64_t>(header) || size > static_cast<std::uint64_t>(end - at))
            break;
        boxes.append({bytes.mid(at + 4, 4), at + header, at + static_cast<qsizetype>(size)});
        at += static_cast<qsizetype>(size);
    }
    return boxes;
}

const QByteArray UsmtUuid = QByteArray::fromHex("55534d5421d24fcebb88695cfac9c740");   // "USMT" + 12 bytes

std::optional<QString> TitleInMtdt(const QByteArray& bytes, const Box& mtdt)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (mtdt.Body + 2 > mtdt.End)
        return std::nullopt;
    const int count = qFromBigEndian<std::uint16_t>(data + mtdt.Body);
    qsizetype at = mtdt.Body + 2;
    for (int entry = 0; entry < count && at + 10 <= mtdt.End; ++entry) {
        // size (2), type (4), language (2), encoding (2), then the text.
        const qsizetype size = qFromBigEndian<std::uint16_t>(data + at);
        const std::uint32_t type = qFromBigEndian<std::uint32_t>(data + at + 2);
        if (size < 10 || at + size > mtdt.End)
            return std::nullopt;
        if (type == 1) {
            QString text;
            // An entry of size 14 holds two UTF-16 units, at 10 and 12; an odd last byte is
            // dropped.
            for (qsizetype unit = at + 10; unit + 1 < at + size; unit += 2)
                text += QChar(qFromBigEndian<std::uint16_t>(data + unit));
            while (text.endsWith(QChar(0)))
                text.chop(1);
            return text;
        }
        at += size;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> PspTitleIn(const QByteArray& file)
{
    for (const Box& moov : BoxesIn(file, 0, file.size())) {
        if (moov.Type != "moov")
            continue;
        for (const Box& uuid : BoxesIn(file, moov.Body, moov.End)) {
            if (uuid.Type != "uuid" || file.mid(uuid.Body, UsmtUuid.size()) != UsmtUuid)
                continue;
            for (const Box& mtdt : BoxesIn(file, uuid.Body + UsmtUuid.size(), uuid.End)) {
                // The first MTDT decides, even when it has no title.
                if (mtdt.Type == "MTDT")
                    return TitleInMtdt(file, mtdt);
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> PspTitleOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PspTitleIn(file.readAll());
}

}  // namespace clipora::test
