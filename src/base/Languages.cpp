/*
 * Turns differently spelled language codes into one QLocale language and answers questions about
 * it. The public functions that take a code pass it through LanguageOf, directly or by way of
 * LanguageCode, and treat QLocale::AnyLanguage as "no language". Comparing two codes rests on the
 * normalized code that LanguageCode gives.
 */
#include "base/Languages.h"

#include <QLocale>
#include <QRegularExpression>

namespace clipora {

namespace {

QLocale::Language LanguageOf(const QString& code)
{
    // A region or script after the language ("en-US", "pt_BR", "zh-Hans") says nothing more here.
    const QString primary = code.trimmed().section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
    // Words such as "english" and single letters are turned away before Qt is asked. This also
    // makes DesktopLanguage empty when the system locale is named "C".
    if (primary.size() < 2 || primary.size() > 3)
        return QLocale::AnyLanguage;
    const QLocale::Language language = QLocale::codeToLanguage(primary, QLocale::ISO639);
    // Qt's C locale answers for the codes that mean "none" or "several".
    return language == QLocale::C ? QLocale::AnyLanguage : language;
}

}  // namespace

QString LanguageCode(const QString& code)
{
    const QLocale::Language language = LanguageOf(code);
    if (language == QLocale::AnyLanguage)
        return QString();
    const QString twoLetters = QLocale::languageToCode(language, QLocale::ISO639Part1);
    // A language without a two-letter code keeps a three-letter one: "fil" stays "fil".
    return twoLetters.isEmpty() ? QLocale::languageToCode(language, QLocale::ISO639Part2) : twoLetters;
}

QStringList LanguageForms(const QString& code)
{
    const QLocale::Language language = LanguageOf(code);
    if (language == QLocale::AnyLanguage)
        return {};
    QStringList forms;
    for (const QLocale::LanguageCodeType type :
         {QLocale::ISO639Part1, QLocale::ISO639Part2B, QLocale::ISO639Part2T, QLocale::ISO639Part3}) {
        const QString form = QLocale::languageToCode(language, type);
        // The standards often share a code: Japanese yields "ja", "jpn", "jpn" and "jpn", which
        // becomes {"ja", "jpn"}.
        if (!form.isEmpty() && !forms.contains(form))
            forms << form;
    }
    return forms;
}

bool SameLanguage(const QString& a, const QString& b)
{
    const QString first = LanguageCode(a);
    // Without the check for empty, "und" and "zz" would both give an empty code and pass as the
    // same language.
    return !first.isEmpty() && first == LanguageCode(b);
}

QString LanguageName(const QString& code)
{
    const QLocale::Language language = LanguageOf(code);
    return language == QLocale::AnyLanguage ? QStringLiteral("unknown language") : QLocale::languageToString(language);
}

QString NativeLanguageName(const QString& code)
{
    const QLocale::Language language = LanguageOf(code);
    if (language == QLocale::AnyLanguage)
        return LanguageName(code);
    // Qt names English by its American form; the language is meant, not the country's.
    if (language == QLocale::English)
        return QStringLiteral("English");
    const QString name = QLocale(language).nativeLanguageName();
    return name.isEmpty() ? QLocale::languageToString(language) : name;
}

QString DesktopLanguage()
{
    // The system locale's name usually carries a region, as in "de_DE", which LanguageCode drops
    // to give "de".
    return LanguageCode(QLocale::system().name());
}

QStringList OfferedLanguages()
{
    return {"ar", "ca", "cs", "da", "de", "el", "en", "es", "fi", "fr", "he", "hi", "hu", "id", "it", "ja",
            "ko", "nb", "nl", "pl", "pt", "ro", "ru", "sv", "th", "tr", "uk", "vi", "zh"};
}

}  // namespace clipora
