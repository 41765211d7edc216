#include "app/ClipboardUrl.h"

#include <gtest/gtest.h>
#include <ostream>

namespace clipora {
namespace {

const QString Prefix = QStringLiteral("https://www.youtube.com/watch?v=");

struct ClipboardCase {
    const char* Name;
    QString Clipboard;
    QString PageEdit;
    QString WatchPagePrefix;
    bool Expected;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const ClipboardCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ClipboardDecision : public testing::TestWithParam<ClipboardCase> {};

TEST_P(ClipboardDecision, DecidesWhetherPageEditTakesTheClipboard)
{
    const ClipboardCase& c = GetParam();
    EXPECT_EQ(ClipboardHoldsWatchPage(c.Clipboard, c.PageEdit, c.WatchPagePrefix), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardDecision,
    testing::Values(
        ClipboardCase{"PrefixAndId", Prefix + "dQw4w9WgXcQ", "", Prefix, true},
        ClipboardCase{"CapitalsInPrefix", "HTTPS://WWW.YouTube.COM/WATCH?V=dQw4w9WgXcQ", "", Prefix, true},
        ClipboardCase{"CapitalOnlyInLastPrefixChar", "https://www.youtube.com/watch?V=x", "", Prefix, true},
        ClipboardCase{"FurtherLinesFollow", Prefix + "abc\nsecond line", "", Prefix, true},
        ClipboardCase{"ExactlyThePrefix", Prefix, "", Prefix, true},
        ClipboardCase{"LeadingSpace", " " + Prefix + "dQw4w9WgXcQ", "", Prefix, false},
        ClipboardCase{"PrefixWithoutLastChar", "https://www.youtube.com/watch?v", "", Prefix, false},
        ClipboardCase{"OtherHost", "https://youtube.com/watch?v=abc", "", Prefix, false},
        ClipboardCase{"PlainText", "hello", "", Prefix, false},
        ClipboardCase{"EmptyClipboard", "", "", Prefix, false},
        ClipboardCase{"PageEditHoldsBarePrefix", Prefix + "abc", Prefix, Prefix, true},
        ClipboardCase{"PageEditHoldsOtherText", Prefix + "abc", Prefix + "typed", Prefix, false},
        ClipboardCase{"PageEditHoldsPrefixInCapitals", Prefix + "abc", Prefix.toUpper(), Prefix, false},
        ClipboardCase{"PageEditHoldsBlank", Prefix + "abc", " ", Prefix, false},
        // Only ASCII letters are folded: a non-ASCII capital never equals its small letter.
        ClipboardCase{"NonAsciiCapitalNotFolded", "http://vidÉo.example/watch?v=1", "",
                      "http://vidéo.example/watch?v=", false},
        ClipboardCase{"SiteFromSettings", "http://127.0.0.1:8080/watch?v=abc", "",
                      "http://127.0.0.1:8080/watch?v=", true}),
    [](const testing::TestParamInfo<ClipboardCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace clipora
