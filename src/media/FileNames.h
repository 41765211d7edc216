// Names of the files a job writes: outputs in the user's folder, intermediates in the temporary
// folder. Neither ever names a file that is already there.
#pragma once

#include <QString>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace clipora {

class TempFileError : public std::runtime_error {
public:
    explicit TempFileError(const QString& message)
        : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

// Whether anything, even a dangling link, already stands at `path`.
bool PathTaken(const QString& path);

// Whether a regular file (a folder does not count) exists at `path`.
bool FileExists(const QString& path);
bool FolderExists(const QString& path);

// Deletes the file at `path` when there is one; the result is not examined.
void DeleteFileIfExists(const QString& path);

// The rules a folder's file system sets for names beyond every folder's: FAT (every Memory Stick)
// refuses some characters and a trailing dot, and counts at most 255 UTF-16 units a name.
enum class NameRules { Plain, Fat };

inline constexpr qsizetype FatNameUnits = 255;

// The title, composed (NFC), with every character removed but the letters and numbers of any
// script (with the accents and vowel signs that belong to a kept letter), "-" and the blank;
// blanks at its end are cut, so none stands before " (n)" or the extension. Under FAT's rules
// also without what FAT refuses.
QString OutputBaseName(const QString& title, NameRules rules = NameRules::Plain);

// The title in ASCII alone, for a volume that refuses every other letter (some FAT drivers do):
// other scripts written in Latin letters as they sound (ICU's "Any-Latin; Latin-ASCII"), accents
// dropped from their letters, and whatever is still beyond ASCII left out; "video" when no letter
// or number is left. Safe to call on several threads at once.
QString AsciiTitle(const QString& title);

// `name` without what FAT refuses in a name: control characters, the characters "*/:<>?\| and
// trailing dots and blanks (which FAT silently drops).
QString WithoutFatRefused(const QString& name);

inline constexpr int OutputNameTries = 200000;

// The base of an output name when nothing of the title passes the filter: on Linux the bare
// extension would name a hidden file.
inline const QString UntitledBaseName = QStringLiteral("Untitled");

// "<folder>[/]<base>.ext", then "<base> (1).ext", ...; empty when every candidate is taken. A
// name longer than the folder's file system allows has its base shortened, so the number and
// the extension stay. A folder on a FAT volume gets FAT's rules. With `companionExt`, the name
// with that extension in place of `ext` must be free as well (a video's picture beside it).
QString FreeOutputFileName(const QString& folder, const QString& title, const QString& ext,
                           const QString& companionExt = QString());

// Replaces the file at `path` with a new empty one of the same name: removed and made anew, never
// shortened in place (some FAT drivers cannot). False when the name could not be made again, as
// when another program took it meanwhile.
bool RenewEmptyFile(const QString& path);

// `path` with `ext` in place of its extension.
QString CompanionPath(const QString& path, const QString& ext);

// The output's name, made in `folder` as a new file at once, so a file another program puts there
// meanwhile is neither overwritten nor later deleted as the job's: the name, and whether it was
// made (a folder that takes no new file gives a name all the same, for the converter to fail on).
// A name the volume refuses is made again from AsciiTitle, numbered in the same way.
// With `companionExt`, the companion's name (CompanionPath) is made as well, or neither is.
std::pair<QString, bool> ReserveOutputName(const QString& folder, const QString& title, const QString& ext,
                                           const QString& companionExt = QString());

// The most bytes a name in `folder` may have; 255 where the file system does not say.
qsizetype NameLimit(const QString& folder);

// `stem` cut at its end, between characters as the user sees them, so that `stem` + `suffix`
// takes at most `limit` bytes in the file system's encoding (UTF-8). Empty when even `suffix`
// alone does not fit. With `unitLimit`, the two also take at most that many UTF-16 units.
QString FitStem(const QString& stem, const QString& suffix, qsizetype limit,
                qsizetype unitLimit = std::numeric_limits<qsizetype>::max());

// The file-name part of a path (after its last separator) and the title made from it: that part
// without its extension.
QString FileNamePart(const QString& path);
QString TitleFromPath(const QString& path);
// The extension of the file-name part, from its last "."; empty when it has none.
QString ExtensionOf(const QString& path);

// The temporary folder, ending in "/".
QString GetTempFolder();

// A new folder of this user's alone in the temporary folder, for a job whose tools write files of
// their own choosing; its path ends in "/". Throws TempFileError when it cannot be made.
QString MakeTempFolder();

// Whether `path` names something inside `folder` (ending in "/"), links resolved.
bool LiesInside(const QString& path, const QString& folder);

// Milliseconds of a steady clock, wrapping around at 2^32.
std::uint32_t TickCount();

// A path for an intermediate file that no file uses yet; a name holding no "/" is placed in
// the temporary folder. A name too long for that folder's file system is shortened before its
// extension, leaving room for the counter when the name is taken. When the name is taken,
// numbered variants are tried from `counterStart` on. Throws TempFileError when no free name is
// found.
QString MakeTempFileName(const QString& name, std::uint32_t counterStart = TickCount());

// A temporary name made from a video id never leaves the temporary folder: only ASCII letters,
// digits, "-" and "_" are kept, everything else becomes "_".
QString SafeTempNamePart(const QString& text);

}  // namespace clipora
