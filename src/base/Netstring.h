// Netstrings: a byte string sent as its length in decimal, ":", the bytes and ",", so that any byte
// (a NUL, a newline) may be in it and where it ends is never a guess. The kept prober's questions
// are made of them.
#pragma once

#include <QByteArray>
#include <optional>

namespace clipora {

// The longest netstring read: more is no message of ours.
inline constexpr qsizetype NetstringLimit = 1 << 20;

// `bytes` as a netstring: "5:hello,".
QByteArray Netstring(const QByteArray& bytes);

// Netstrings read off a stream of bytes as they arrive, one after another.
class NetstringReader {
public:
    void Feed(const QByteArray& bytes) { Pending += bytes; }
    // The next whole netstring; nothing while it has not all arrived, and nothing ever again once
    // the bytes are no netstring (Broken).
    std::optional<QByteArray> Next();
    // The stream is out of step: a length that is no number, beyond NetstringLimit, or a netstring
    // without its ",".
    bool Broken() const { return Failed; }
    // Bytes that have arrived and are not yet read as a netstring.
    bool HoldsBytes() const { return !Pending.isEmpty(); }

private:
    QByteArray Pending;
    bool Failed = false;
};

}  // namespace clipora
