// converted_record_writer: another Clipora process recording into the same output folder's record,
// for the test of two processes recording at once.
//
//   converted_record_writer RECORD-FOLDER OUTPUT-FOLDER NAME COUNT
//
// Prints "ready" and waits for the end of its standard input, so that a test can start two of
// them at the same moment; then records COUNT videos (address https://videos.example/NAME/I, id
// NAME-I, file "NAME I.MP4", for I from 1), and prints "ran START END", the monotonic clock's
// nanoseconds before the first and after the last, by which the test sees that the runs overlapped.
// Exits with 0, or with 1 and the reason on stderr when a video could not be recorded.
#include "row/ConvertedRecord.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <unistd.h>

namespace {

long long MonotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void WaitForEndOfInput()
{
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) != 0) {
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s RECORD-FOLDER OUTPUT-FOLDER NAME COUNT\n", argv[0]);
        return 2;
    }
    const QString recordFolder = QString::fromLocal8Bit(argv[1]);
    const QString outputFolder = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    const int count = std::atoi(argv[4]);

    std::printf("ready\n");
    std::fflush(stdout);
    WaitForEndOfInput();

    const long long start = MonotonicNanoseconds();
    try {
        for (int i = 1; i <= count; ++i) {
            const QString number = QString::number(i);
            clipora::RecordConverted(recordFolder, outputFolder,
                                     {QStringLiteral("https://videos.example/%1/%2").arg(name, number),
                                      QStringLiteral("%1-%2").arg(name, number),
                                      QStringLiteral("%1 %2").arg(name, number),
                                      QStringLiteral("%1 %2.MP4").arg(name, number)});
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("ran %lld %lld\n", start, MonotonicNanoseconds());
    return 0;
}
