// Language codes as files, sites and the user write them, read as one language.
#include "base/Languages.h"

#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

TEST(LanguagesTest, CodesInEitherIsoFormNameOneLanguage)
{
    struct CodeCase {
        QString Code;
        QString Normal;
    };
    // Upper case, a region or script suffix after either separator, and both three-letter codes of
    // one language, such as fre and fra, all reduce to the same two-letter code.
    for (const CodeCase& c : std::vector<CodeCase>{{"ja", "ja"}, {"jpn", "ja"}, {"ENG", "en"}, {"fre", "fr"},
                                                   {"fra", "fr"}, {"ger", "de"}, {"pt-BR", "pt"}, {"zh_Hans", "zh"},
                                                   {"und", ""}, {"zz", ""}, {"", ""}, {"english", ""}}) {
        SCOPED_TRACE(c.Code.toStdString());
        EXPECT_EQ(LanguageCode(c.Code), c.Normal);
    }
    EXPECT_TRUE(SameLanguage("jpn", "ja"));
    // Equal text is not enough: an undetermined code does not match even itself, so comparing the
    // strings cannot replace this call.
    EXPECT_FALSE(SameLanguage("und", "und"));
    EXPECT_EQ(LanguageName("jpn"), "Japanese");
    EXPECT_EQ(LanguageName(""), "unknown language");
    EXPECT_EQ(NativeLanguageName("de"), "Deutsch");
}

TEST(LanguagesTest, ALanguageGoesByEachOfItsCodes)
{
    // Order counts in this comparison: the two-letter code comes first, whichever form was asked
    // for.
    EXPECT_EQ(LanguageForms("fra"), (QStringList{"fr", "fre", "fra"}));
    EXPECT_EQ(LanguageForms("ja"), (QStringList{"ja", "jpn"}));
    EXPECT_TRUE(LanguageForms("und").isEmpty());
}

}  // namespace
}  // namespace clipora
