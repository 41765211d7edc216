// The settings reader on arbitrary file contents, and the writer on top of them: a folder that is
// written must read back as it was, and nothing else read from the file may change; the same for
// the Options dialog's section, its cookies included.
#include "FuzzCheck.h"
#include "app/Settings.h"
#include "base/Languages.h"

#include <QFile>
#include <QTemporaryDir>

namespace clipora {
namespace {

// The part of a value the file can hold: a value is one line.
QString FirstLineOf(const QString& value)
{
    qsizetype end = 0;
    while (end < value.size() && value[end] != u'\n' && value[end] != u'\r')
        ++end;
    return value.left(end);
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(content) == content.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

qsizetype LineCount(QByteArray content)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    return content.count('\n') + (!content.isEmpty() && !content.endsWith('\n') ? 1 : 0);
}

void CheckSite(const StoredSettings& settings)
{
    if (!settings.Site)
        return;
    FUZZ_CHECK(!settings.Site->isEmpty());
    FUZZ_CHECK(fuzz::HasNoOuterControls(*settings.Site));
    for (const QChar c : *settings.Site)
        FUZZ_CHECK(!(c >= u'A' && c <= u'Z'));
}

// Writes `folder` as the window does at its end and reads the file again.
void CheckWrite(const QString& path, const StoredSettings& before, const QString& folder, bool openSelected,
                bool pageSelected)
{
    const qsizetype linesBefore = LineCount(ReadFile(path));
    WriteStoredSettings(path, folder, openSelected, pageSelected);
    const StoredSettings after = ReadStoredSettings(path);
    FUZZ_CHECK(after.Folder == FirstLineOf(folder));
    FUZZ_CHECK(after.PageInput == (pageSelected || (!openSelected && before.PageInput)));
    FUZZ_CHECK(after.Site == before.Site);
    // Writing replaces or adds lines, it never drops one.
    FUZZ_CHECK(LineCount(ReadFile(path)) >= linesBefore);
}

// The cookies as read: none, one of the browsers by yt-dlp's name, or an absolute path with nothing
// of the other kind.
void CheckCookies(const CookieSource& cookies)
{
    switch (cookies.From) {
    case CookieSource::Kind::None: FUZZ_CHECK(cookies.Browser.isEmpty() && cookies.File.isEmpty()); break;
    case CookieSource::Kind::Browser:
        FUZZ_CHECK(CookieBrowsers().contains(cookies.Browser) && cookies.File.isEmpty());
        break;
    case CookieSource::Kind::File:
        FUZZ_CHECK(cookies.File.startsWith(u'/') && cookies.Browser.isEmpty());
        FUZZ_CHECK(fuzz::HasNoOuterControls(cookies.File));
        FUZZ_CHECK(!cookies.File.contains(u'\n') && !cookies.File.contains(u'\r') && !cookies.File.contains(QChar(u'\0')));
        break;
    }
    FUZZ_CHECK(CookieSourceOf(StoredText(cookies)) == cookies);
}

// The Options dialog's choices as read from the file: each one of its key's choices; saved as they
// were read, they read back the same and leave the other sections as they were.
void CheckMediaOptions(const QString& path)
{
    const MediaOptions read = ReadMediaOptions(path);
    const CookieSource cookies = ReadCookieSource(path);
    FUZZ_CHECK(read.Sound.isEmpty() || LanguageCode(read.Sound) == read.Sound);
    FUZZ_CHECK(read.SubtitleLanguage.isEmpty() || LanguageCode(read.SubtitleLanguage) == read.SubtitleLanguage);
    CheckCookies(cookies);
    const StoredSettings before = ReadStoredSettings(path);
    WriteMediaOptions(path, read);
    FUZZ_CHECK(ReadMediaOptions(path) == read);
    FUZZ_CHECK(ReadCookieSource(path) == cookies);
    WriteOptions(path, read, cookies);
    FUZZ_CHECK(ReadMediaOptions(path) == read);
    FUZZ_CHECK(ReadCookieSource(path) == cookies);
    const StoredSettings after = ReadStoredSettings(path);
    FUZZ_CHECK(after.Folder == before.Folder);
    FUZZ_CHECK(after.PageInput == before.PageInput);
    FUZZ_CHECK(after.Site == before.Site);
    FUZZ_CHECK(after.PlaylistLimit == before.PlaylistLimit);
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    const QString path = folder.filePath(SettingsFileName);

    // Bytes after the first 0xFF (never part of UTF-8) are the folder to write; without one a
    // folder with the characters an INI file might trip over is written.
    const QByteArray bytes = fuzz::Bytes(data, size);
    const qsizetype split = bytes.indexOf('\xFF');
    const QByteArray content = split < 0 ? bytes : bytes.left(split);
    const QString newFolder = split < 0 ? QStringLiteral(" /home/jörg/My \"Videos\"; [x]=y\\ ")
                                        : QString::fromUtf8(bytes.mid(split + 1));

    WriteFile(path, content);
    const StoredSettings read = ReadStoredSettings(path);
    CheckSite(read);
    FUZZ_CHECK(!read.Folder.contains(u'\n'));
    FUZZ_CHECK(read.PlaylistLimit >= 1 && read.PlaylistLimit <= MaxPlaylistLimit);

    // The window writes back what it read, then the user's next choice.
    CheckWrite(path, read, read.Folder, !read.PageInput, read.PageInput);
    CheckWrite(path, read, newFolder, false, false);
    CheckWrite(path, read, newFolder, true, false);
    CheckWrite(path, read, read.Folder, false, true);
    WriteFile(path, content);
    CheckMediaOptions(path);
    return 0;
}
