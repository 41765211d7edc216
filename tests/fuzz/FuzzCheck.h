// A property that fails stops the run the way a crash does, so libFuzzer keeps the input and the
// replay program fails its test.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace clipora::fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Whether no character with a code of 32 or below sits at either end.
inline bool HasNoOuterControls(const QString& value)
{
    return value.isEmpty() || (value.front().unicode() > 32 && value.back().unicode() > 32);
}

}  // namespace clipora::fuzz
