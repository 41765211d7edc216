// A tool that leaves a sleep running in its process group and exits by itself (yt-dlp leaving its
// FFmpeg): the shell scripts the tests of a child's end run, one whose sleep holds none of the
// tool's streams and one whose sleep holds its output. Each script writes the sleep's pid into the
// file named by $0 before it exits.
#pragma once

#include <QString>

#include <ostream>
#include <vector>

namespace clipora::test {

struct LeftoverCase {
    const char* Name;
    QString Script;   // $0 is the file for the leftover's pid
    int Code;         // the shell's exit code
};

inline void PrintTo(const LeftoverCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The quiet leftover's shell exits with 0, the one whose leftover holds the output with `code`.
inline std::vector<LeftoverCase> LeftoverCases(int code)
{
    return {LeftoverCase{"QuietLeftover", "sleep 600 >/dev/null 2>&1 & echo $! > \"$0\"; exit 0", 0},
            LeftoverCase{"LeftoverHoldingTheOutput", QStringLiteral("sleep 600 & echo $! > \"$0\"; exit %1").arg(code),
                         code}};
}

}  // namespace clipora::test
