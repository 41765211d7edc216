#include "base/Netstring.h"

namespace clipora {

QByteArray Netstring(const QByteArray& bytes)
{
    return QByteArray::number(bytes.size()) + ':' + bytes + ',';
}

std::optional<QByteArray> NetstringReader::Next()
{
    if (Failed)
        return std::nullopt;
    const qsizetype colon = Pending.indexOf(':');
    const qsizetype digits = colon < 0 ? Pending.size() : colon;
    // The length's digits: at least one, no sign, no blank, no leading zero but in "0", and no more
    // of them than the limit has.
    const qsizetype limitDigits = QByteArray::number(NetstringLimit).size();
    for (qsizetype i = 0; i < digits; ++i) {
        if (Pending.at(i) < '0' || Pending.at(i) > '9' || (i == 1 && Pending.at(0) == '0') || i >= limitDigits) {
            Failed = true;
            return std::nullopt;
        }
    }
    if (colon < 0)
        return std::nullopt;
    if (colon == 0) {
        Failed = true;
        return std::nullopt;
    }
    const qsizetype length = Pending.left(colon).toLongLong();
    if (length > NetstringLimit) {
        Failed = true;
        return std::nullopt;
    }
    if (Pending.size() < colon + 1 + length + 1)
        return std::nullopt;
    if (Pending.at(colon + 1 + length) != ',') {
        Failed = true;
        return std::nullopt;
    }
    QByteArray value = Pending.mid(colon + 1, length);
    Pending.remove(0, colon + 1 + length + 1);
    return value;
}

}  // namespace clipora
