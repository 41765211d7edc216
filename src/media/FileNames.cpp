#include "media/FileNames.h"

#include "base/Text.h"
#include "media/PspVolume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipora {

// lstat sees a link itself, so a link to a missing target counts as taken, as it does for
// exclusive creation.
bool PathTaken(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool FileExists(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void DeleteFileIfExists(const QString& path)
{
    if (FileExists(path))
        QFile::remove(path);
}

namespace {

bool AsciiKept(char32_t u)
{
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-' || u == ' ';
}

QString WithoutTrailing(QString text, const QString& characters)
{
    qsizetype end = text.size();
    while (end > 0 && characters.contains(text.at(end - 1)))
        --end;
    text.truncate(end);
    return text;
}

}  // namespace

// Dropped characters leave no substitute: "Rock & Roll: Live!" becomes "Rock  Roll Live" with both
// blanks. Punctuation alone gives an empty name.
QString OutputBaseName(const QString& title, NameRules rules)
{
    QString base;
    // A mark (an accent NFC could not compose, a vowel sign of an Indic script) stays with the
    // letter or number it belongs to; alone it is noise.
    bool inWord = false;
    for (const char32_t u : title.normalized(QString::NormalizationForm_C).toUcs4()) {
        const bool letterOrNumber = u > 127 && QChar::isLetterOrNumber(u);
        const bool kept = AsciiKept(u) || letterOrNumber || (inWord && QChar::isMark(u));
        if (kept)
            base += QString::fromUcs4(&u, 1);
        // A kept mark leaves this true, so several can follow one letter.
        inWord = kept && u != ' ' && u != '-';
    }
    base = WithoutTrailing(base, QStringLiteral(" "));
    return rules == NameRules::Fat ? WithoutFatRefused(base) : base;
}

QString WithoutFatRefused(const QString& name)
{
    static const QString Refused = QStringLiteral("\"*/:<>?\\|");
    QString kept;
    for (const QChar c : name) {
        if (c.category() != QChar::Other_Control && !Refused.contains(c))
            kept += c;
    }
    // Trimming comes last because dropping a character can bare a dot or blank before it: "a.?"
    // becomes "a." and then "a".
    return WithoutTrailing(kept, QStringLiteral(". "));
}

qsizetype NameLimit(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                                  _PC_NAME_MAX);
    // pathconf gives -1 on an error or where there is no limit; 255 stands in for both.
    return limit > 0 ? static_cast<qsizetype>(limit) : 255;
}

// Stem and suffix together keep to `limit` encoded bytes and `unitLimit` UTF-16 units. With limit
// 255 and ".mp4", 251 bytes remain: of 130 "é" at two bytes each, 125 stay (250 bytes). A suffix
// that fills the limit leaves an empty stem.
QString FitStem(const QString& stem, const QString& suffix, qsizetype limit, qsizetype unitLimit)
{
    const qsizetype room = limit - QFile::encodeName(suffix).size();
    const qsizetype unitRoom = unitLimit - std::min(unitLimit, suffix.size());
    if (QFile::encodeName(stem).size() <= room && stem.size() <= unitRoom)
        return stem;
    // Whole characters only: a cut inside one would leave half a letter, a lone surrogate or an
    // accent without its letter.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, stem);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        bytes += QFile::encodeName(stem.mid(kept, next - kept)).size();
        if (bytes > room || next > unitRoom)
            break;
        kept = next;
    }
    return stem.left(kept);
}

QString CompanionPath(const QString& path, const QString& ext)
{
    return path.left(path.size() - ExtensionOf(path).size()) + ext;
}

QString FreeOutputFileName(const QString& folder, const QString& title, const QString& ext, const QString& companionExt)
{
    const NameRules rules = FolderIsOnFat(folder) ? NameRules::Fat : NameRules::Plain;
    QString base = OutputBaseName(title, rules);
    if (base.isEmpty())
        base = UntitledBaseName;
    const QString prefix = folder + (EndsWithDelimiter(folder) ? QString() : PathDelimiter);
    const qsizetype limit = NameLimit(folder);
    const qsizetype units = rules == NameRules::Fat ? FatNameUnits : std::numeric_limits<qsizetype>::max();
    for (int n = 0; n < OutputNameTries; ++n) {
        const QString number = n == 0 ? QString() : " (" + QString::number(n) + ")";
        // The longer extension decides the cut, so file and companion share one stem and both fit.
        // The cut is made anew for each number, since " (10)" needs more room than " (9)".
        const QString suffix = number + (companionExt.size() > ext.size() ? companionExt : ext);
        // A cut may end at a blank, which would stand before the number or the extension.
        const QString stem = WithoutTrailing(FitStem(base, suffix, limit, units), QStringLiteral(" "));
        const QString candidate = prefix + stem + number + ext;
        // A number serves only if both paths are free: with "Film.MP4" free but "Film.THM" taken,
        // the pair moves on to "Film (1)".
        if (!PathTaken(candidate) && (companionExt.isEmpty() || !PathTaken(prefix + stem + number + companionExt)))
            return candidate;
    }
    return {};
}

QString FileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(PathDelimiter) + 1);
}

QString TitleFromPath(const QString& path)
{
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf('.');
    // Only the name's last dot counts: "a.tar.gz" gives "a.tar" here and ".gz" from ExtensionOf.
    return dot < 0 ? name : name.left(dot);
}

QString ExtensionOf(const QString& path)
{
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString GetTempFolder()
{
    QString folder = QDir::tempPath();
    // Qt answers with an empty path when TMPDIR names no folder, and a bare name would then put
    // intermediate files in whatever folder is current. Keeping the folder as set makes writing
    // there fail, which the job reports.
    if (folder.isEmpty()) {
        const QString configured = qEnvironmentVariable("TMPDIR");
        folder = QDir::cleanPath(configured.isEmpty() ? QStringLiteral("/tmp") : configured);
    }
    if (!folder.isEmpty() && !EndsWithDelimiter(folder))
        folder += PathDelimiter;
    return folder;
}

QString MakeTempFolder()
{
    QByteArray pattern = QFile::encodeName(GetTempFolder() + "clipora-XXXXXX");
    // mkdtemp replaces the six X in the buffer itself and creates the folder in the same step.
    if (!::mkdtemp(pattern.data()))
        throw TempFileError(QStringLiteral("Can't create temp folder in \"%1\".").arg(GetTempFolder()));
    return QFile::decodeName(pattern) + PathDelimiter;
}

bool LiesInside(const QString& path, const QString& folder)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(folder).canonicalFilePath();
    // Canonical paths are empty for what does not exist, which gives false. The delimiter keeps
    // "/media/psp2/a" from counting as inside "/media/psp".
    return !real.isEmpty() && !base.isEmpty() && real.startsWith(base + PathDelimiter);
}

std::uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

static QString TempNamePattern(const QString& path)
{
    if (path.contains('*'))
        return path;
    const qsizetype nameStart = path.lastIndexOf(PathDelimiter) + 1;
    // True without a dot and with one only in a folder's name: "/tmp/a.b/x" becomes
    // "/tmp/a.b/x*.".
    const qsizetype dot = path.lastIndexOf('.');
    if (dot < nameStart)
        return path + "*.";
    return path.left(dot) + "*" + path.mid(dot);
}

// `path` with its file name shortened before the extension so that the name, and `reserve`
// bytes more, fit the folder's file system.
static QString FitFileName(const QString& path, qsizetype reserve)
{
    const qsizetype nameStart = path.lastIndexOf(PathDelimiter) + 1;
    const QString folder = path.left(nameStart);
    const QString name = path.mid(nameStart);
    const qsizetype dot = name.lastIndexOf('.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    return folder + FitStem(stem, ext, NameLimit(folder) - reserve) + ext;
}

// The counter's eight digits, and the "." of a name without extension, take the place of "*".
constexpr qsizetype CounterBytes = 9;

// Gives the wanted name if it is free, else one with the counter: "cut.avi" with counterStart 255
// becomes "cut000000FF.avi". Until the caller creates the file, a second call can give the same
// name.
QString MakeTempFileName(const QString& name, std::uint32_t counterStart)
{
    const QString wanted = name.contains(PathDelimiter) ? name : GetTempFolder() + name;
    const QString path = FitFileName(wanted, 0);
    if (!PathTaken(path))
        return path;
    const QString pattern = TempNamePattern(FitFileName(wanted, CounterBytes));
    const qsizetype star = pattern.indexOf('*');
    for (std::uint32_t counter = counterStart;; ++counter) {
        // The unsigned difference stays right when the counter wraps from 0xFFFFFFFF to 0; 10001
        // names are tried before giving up.
        if (counter - counterStart > 10000) {
            QString shown = pattern;
            shown.replace(star, 1, "{UniqueID}");
            throw TempFileError(QStringLiteral("Can't create temp file \"%1\".").arg(shown));
        }
        QString candidate = pattern;
        candidate.replace(star, 1, QStringLiteral("%1").arg(counter, 8, 16, QChar('0')).toUpper());
        if (!PathTaken(candidate))
            return candidate;
    }
}

// No "/", "." or "*" survives to be read as a folder, an extension or the counter's place.
// Different texts can give the same part: "a.b" and "a b" both become "a_b".
QString SafeTempNamePart(const QString& text)
{
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        const bool kept = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          u == '-' || u == '_';
        if (!kept)
            c = QChar('_');
    }
    return safe;
}

namespace {

// Every script written in Latin letters as it sounds ("Москва" as "Moskva", "東京" as "dong jing"),
// then every Latin letter in ASCII ("ß" as "ss", accents dropped), by ICU's transliteration. The
// transliterator is built once, as building it compiles its rules; an instance may not be used
// on two threads at once, and the names of a row are made on worker threads, so it is used under
// a lock. Nothing when ICU cannot build it (its data missing).
std::optional<QString> TransliteratedToLatin(const QString& text)
{
    static std::mutex guard;
    static const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString(u"Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!transliterator)
        return std::nullopt;
    icu::UnicodeString unicode(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
    {
        const std::lock_guard<std::mutex> lock(guard);
        transliterator->transliterate(unicode);
    }
    return QString(reinterpret_cast<const QChar*>(unicode.getBuffer()), unicode.length());
}

}  // namespace

QString AsciiTitle(const QString& title)
{
    const QString latin = TransliteratedToLatin(title).value_or(title);
    QString ascii;
    // What the transliteration leaves beyond ASCII (symbols, pictures, a letter no rule knows) goes;
    // compatibility decomposition first splits off any accent it left on a letter.
    for (const QChar c : latin.normalized(QString::NormalizationForm_KD)) {
        if (c.unicode() < 128)
            ascii += c;
    }
    const bool anyLetter = std::any_of(ascii.begin(), ascii.end(), [](QChar c) { return c.isLetterOrNumber(); });
    return anyLetter ? ascii : QStringLiteral("video");
}

namespace {

bool MakeNewFile(const QString& path)
{
    QFile made(path);
    // NewOnly fails if the path exists, so check and creation are one step. The empty file left
    // behind holds the name.
    return made.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// True: the empty file, and its companion if asked for, now exist. False with a name: it or its
// companion could not be made. False with an empty name: none was free, or all 100 attempts lost
// to other programs.
std::pair<QString, bool> ReserveUnder(const QString& folder, const QString& title, const QString& ext,
                                      const QString& companionExt)
{
    constexpr int ReserveTries = 100;
    for (int attempt = 0; attempt < ReserveTries; ++attempt) {
        const QString name = FreeOutputFileName(folder, title, ext, companionExt);
        if (name.isEmpty())
            return {name, false};
        if (MakeNewFile(name)) {
            if (companionExt.isEmpty() || MakeNewFile(CompanionPath(name, companionExt)))
                return {name, true};
            QFile::remove(name);
            // Another program took the companion's name meanwhile: both are chosen again.
            if (PathTaken(CompanionPath(name, companionExt)))
                continue;
            return {name, false};
        }
        // Still absent after a failed creation means a refusal, which another try would meet
        // again; a name that has appeared is a lost race, so the next one is chosen.
        if (!PathTaken(name))
            return {name, false};
    }
    return {};
}

}  // namespace

bool RenewEmptyFile(const QString& path)
{
    // Removing first replaces a link instead of writing through it. If the old file stays, the
    // exclusive creation fails and gives false.
    QFile::remove(path);
    return MakeNewFile(path);
}

std::pair<QString, bool> ReserveOutputName(const QString& folder, const QString& title, const QString& ext,
                                           const QString& companionExt)
{
    const std::pair<QString, bool> asTitled = ReserveUnder(folder, title, ext, companionExt);
    // ASCII helps only against a refused name: a success, no free name, or a name taken by now is
    // returned as it is.
    if (asTitled.second || asTitled.first.isEmpty() || PathTaken(asTitled.first))
        return asTitled;
    // The volume refused the name itself; a folder that takes no file at all refuses this one too.
    const QString ascii = AsciiTitle(title);
    if (ascii == title)
        return asTitled;
    const std::pair<QString, bool> inAscii = ReserveUnder(folder, ascii, ext, companionExt);
    return inAscii.second ? inAscii : asTitled;
}

}  // namespace clipora
