// The progress parsers on arbitrary converter output, checked against a plain 0-based reading of
// the same rules.
#include "FuzzCheck.h"
#include "media/ProgressEstimate.h"
#include "media/ProgressParse.h"

#include <chrono>

#include <initializer_list>

namespace clipora {
namespace {

const QString Noises[] = {
    QStringLiteral("MEncoder 1.0rc2-4.2.1 (C) 2000-2007 MPlayer Team"),
    QStringLiteral("1 duplicate frame(s)!"),
    QStringLiteral("Skipping frame!"),
};

QString Trimmed(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString ReferenceNoiseRemoved(QString text)
{
    for (const QString& noise : Noises) {
        const qsizetype at = text.indexOf(noise);
        if (at >= 0)
            text.remove(at, noise.size());
    }
    return text;
}

std::optional<QString> ReferenceFlash(const QString& text)
{
    const qsizetype begin = text.indexOf(QStringLiteral("f ("));
    if (begin < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(QStringLiteral("%) "), begin);
    if (end < 0)
        return std::nullopt;
    return Trimmed(text.mid(begin + 1, end + 2 - (begin + 1)));
}

std::optional<QString> ReferenceSize(const QString& text)
{
    const qsizetype begin = text.indexOf(QStringLiteral("size="));
    if (begin < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(QStringLiteral("time="), begin);
    if (end < 0)
        return std::nullopt;
    QString value = text.mid(begin + 5, end - begin - 5);
    for (QChar& c : value) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return Trimmed(value);
}

void CheckChunk(const QString& text)
{
    const QString cleaned = RemoveConverterNoise(text);
    FUZZ_CHECK(cleaned == ReferenceNoiseRemoved(text));
    FUZZ_CHECK(cleaned.size() <= text.size());

    const std::optional<QString> flash = FlashProgressValue(text);
    FUZZ_CHECK(flash == ReferenceFlash(text));
    if (flash) {
        FUZZ_CHECK(flash->startsWith(u'(') && flash->endsWith(QStringLiteral("%)")));
        FUZZ_CHECK(flash->size() < text.size());
    }

    const std::optional<QString> size = SizeProgressValue(text);
    FUZZ_CHECK(size == ReferenceSize(text));
    if (size) {
        FUZZ_CHECK(fuzz::HasNoOuterControls(*size));
        FUZZ_CHECK(size->size() < text.size());
        for (const QChar c : *size)
            FUZZ_CHECK(!(c >= u'A' && c <= u'Z'));
    }

    const std::optional<double> time = LastTimeSeconds(text);
    if (time) {
        FUZZ_CHECK(*time >= 0);
        FUZZ_CHECK(text.contains(QStringLiteral("time=")));
    }

    // Ten seconds into a stage of 100 s, so that a time left is shown whenever a share is known.
    std::chrono::steady_clock::time_point now{};
    ProgressEstimate estimate([&now] { return now; });
    now += std::chrono::seconds(10);
    const QString line = LineWithProgress(QStringLiteral("Converting video format 1kb"), 100, time, estimate);
    FUZZ_CHECK(line.startsWith(QStringLiteral("Converting video format 1kb (")) && line.endsWith(u')'));
    FUZZ_CHECK(estimate.Percent() && *estimate.Percent() >= 0 && *estimate.Percent() <= 99);
    if (flash) {
        ProgressEstimate flashEstimate([&now] { return now; });
        now += std::chrono::seconds(10);
        const QString shown = FlashValueWithTimeLeft(*flash, flashEstimate);
        FUZZ_CHECK(shown.startsWith(flash->chopped(1)) && shown.endsWith(u')'));
        FUZZ_CHECK(shown == *flash || shown.endsWith(QStringLiteral(" left)")));
    }
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    const QByteArray bytes = fuzz::Bytes(data, size);
    CheckChunk(QString::fromUtf8(bytes));
    CheckChunk(QString::fromLatin1(bytes));
    return 0;
}
