// Checksum lists on arbitrary bytes, checked against a plain reading of sha256sum's format, and
// lists written from names taken out of the input, which must give back every sum they hold.
#include "FuzzCheck.h"
#include "tools/Checksums.h"

#include <QCryptographicHash>
#include <QList>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace clipora {
namespace {

const QByteArray YtDlpName = "yt-dlp";
const QByteArray DenoName = "deno-x86_64-unknown-linux-gnu.zip";

// At most this many names are asked for per input, so that a list of thousands of short lines
// still runs fast.
constexpr size_t NamesAsked = 24;

struct ListedSum {
    std::string Sum;     // lower case
    std::string Name;    // empty for a sum without a name
};

struct Reading {
    std::vector<ListedSum> Sums;
    int Lines = 0;       // lines that hold anything, whether a sum or not
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> LowerHexSum(std::string_view text)
{
    if (text.size() != 64)
        return std::nullopt;
    std::string sum;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            sum += c;
        else if (c >= 'a' && c <= 'f')
            sum += c;
        else if (c >= 'A' && c <= 'F')
            sum += static_cast<char>(c - 'A' + 'a');
        else
            return std::nullopt;
    }
    return sum;
}

Reading ReferenceReading(const QByteArray& listing)
{
    Reading reading;
    const std::string_view all(listing.constData(), static_cast<size_t>(listing.size()));
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line = Trim(all.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        ++reading.Lines;
        const size_t blank = std::min(line.find_first_of(" \t"), line.size());
        const std::optional<std::string> sum = LowerHexSum(line.substr(0, blank));
        if (!sum)
            continue;
        std::string_view name = Trim(line.substr(blank));
        if (!name.empty() && name.front() == '*')
            name.remove_prefix(1);
        reading.Sums.push_back({*sum, std::string(name)});
    }
    return reading;
}

std::optional<QByteArray> ReferenceSumFor(const Reading& reading, const QByteArray& name)
{
    std::optional<std::string> found;
    std::optional<std::string> nameless;
    for (const ListedSum& listed : reading.Sums) {
        if (listed.Name.empty()) {
            nameless = listed.Sum;
        } else if (listed.Name == name.toStdString()) {
            if (found && *found != listed.Sum)
                return std::nullopt;
            found = listed.Sum;
        }
    }
    if (!found && reading.Lines == 1)
        found = nameless;
    return found ? std::optional<QByteArray>(QByteArray::fromStdString(*found)) : std::nullopt;
}

bool IsLowerHex(const QByteArray& text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// A name asked for must be one a QString can carry unchanged.
bool TravelsAsText(const QByteArray& name)
{
    return QString::fromUtf8(name).toUtf8() == name;
}

void CheckListing(const QByteArray& listing, const std::set<QByteArray>& names)
{
    const Reading reading = ReferenceReading(listing);
    QByteArray crLf = listing;
    crLf.replace("\n", "\r\n");
    for (const QByteArray& name : names) {
        const QString fileName = QString::fromUtf8(name);
        const std::optional<QByteArray> sum = ChecksumFor(listing, fileName);
        FUZZ_CHECK(sum == ReferenceSumFor(reading, name));
        if (sum) {
            FUZZ_CHECK(sum->size() == 64 && IsLowerHex(*sum));
            FUZZ_CHECK(listing.toLower().contains(*sum));
        }
        // The same list as written on another system, and with blank lines around it.
        FUZZ_CHECK(ChecksumFor(crLf, fileName) == sum);
        FUZZ_CHECK(ChecksumFor("\n \t\n" + listing + "\n\n", fileName) == sum);
        // A second line naming the file with another sum makes the list useless for it; the same
        // sum again changes nothing.
        const bool listedByName = std::any_of(reading.Sums.begin(), reading.Sums.end(), [&name](const ListedSum& listed) {
            return !listed.Name.empty() && listed.Name == name.toStdString();
        });
        if (sum && listedByName && !IsBlank(name.front()) && !IsBlank(name.back()) && !name.contains('\n')) {
            const QByteArray other = QByteArray(64, sum->front() == 'a' ? 'b' : 'a');
            FUZZ_CHECK(!ChecksumFor(listing + "\n" + other + " *" + name + "\n", fileName));
            FUZZ_CHECK(ChecksumFor(listing + "\n" + *sum + " *" + name + "\n", fileName) == sum);
        }
    }
}

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Each non-blank line of the input, trimmed, taken as a file name and listed with a sum of its
// own in one of the forms publishers use; every one must be found again.
void CheckWrittenList(const QByteArray& input)
{
    std::vector<QByteArray> names;
    for (const QByteArray& line : input.split('\n')) {
        const QByteArray name = line.trimmed();
        if (!name.isEmpty() && TravelsAsText(name) && names.size() < NamesAsked)
            names.push_back(name);
    }
    QByteArray written;
    for (size_t i = 0; i < names.size(); ++i) {
        const QByteArray sum = Sha256Hex(names[i]);
        // Text mode would read a leading "*" as the binary-mode mark, so such names are written
        // in binary mode, as sha256sum -b does.
        if (names[i].startsWith('*') || i % 3 == 1)
            written += sum + " *" + names[i] + "\n";
        else if (i % 3 == 0)
            written += sum + "  " + names[i] + "\n";
        else
            written += sum.toUpper() + "\t" + names[i] + "\r\n";
    }
    for (const QByteArray& name : names) {
        FUZZ_CHECK(ChecksumFor(written, QString::fromUtf8(name)) == Sha256Hex(name));
        const QByteArray unlisted = name + ".sig";
        if (std::find(names.begin(), names.end(), unlisted) == names.end())
            FUZZ_CHECK(!ChecksumFor(written, QString::fromUtf8(unlisted)));
    }
    // A lone sum without a name stands for whatever file was asked for.
    if (!names.empty()) {
        const QByteArray lone = Sha256Hex(names.front());
        FUZZ_CHECK(ChecksumFor(lone + "\n", QString::fromUtf8(names.back())) == lone);
    }
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    const QByteArray bytes = fuzz::Bytes(data, size);
    std::set<QByteArray> names = {YtDlpName, DenoName, QByteArray()};
    for (const ListedSum& listed : ReferenceReading(bytes).Sums) {
        const QByteArray name = QByteArray::fromStdString(listed.Name);
        if (names.size() < NamesAsked && TravelsAsText(name))
            names.insert(name);
    }
    CheckListing(bytes, names);
    CheckWrittenList(bytes);
    return 0;
}
