// Languages as files, sites and the user name them: codes in either ISO 639 form ("ja" or "jpn",
// "fre" or "fra"), with or without a region ("en-US"), read as one language.
#pragma once

#include <QString>
#include <QStringList>

namespace clipora {

// The language's two-letter code where it has one, else its three-letter code; empty when `code`
// names no language ("und", "zz", empty).
QString LanguageCode(const QString& code);

// Every code the language goes by, the two-letter one first: {"fr", "fre", "fra"}; empty for none.
QStringList LanguageForms(const QString& code);

// Both name the same language; never for an unknown one.
bool SameLanguage(const QString& a, const QString& b);

// The language's English name for the log ("Japanese"); "unknown language" when it is none.
QString LanguageName(const QString& code);

// The language by its own name ("日本語", "Deutsch"), as a list to choose from shows it.
QString NativeLanguageName(const QString& code);

// The desktop's language, as a code.
QString DesktopLanguage();

// The languages a list to choose from offers, as codes: the languages films and series are dubbed
// and subtitled in most.
QStringList OfferedLanguages();

}  // namespace clipora
