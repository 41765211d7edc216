// The one spelling of a place: absolute and cleaned, then folded as its volume folds names.
#include "volumedoor/PlaceKey.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <gtest/gtest.h>

#include <vector>

namespace clipora {
namespace {

// Each case pairs a spelling with the key it must give. Absolute paths are reduced by their text
// alone, so /a/../../b climbs past the root and still ends as /b.
TEST(PlaceKeyTest, APlaceIsSpeltAbsoluteAndClean)
{
    struct KeyCase {
        QString Place;
        QString Key;
    };
    // Relative and empty places resolve against the process's current folder, so their expected
    // keys are built from it at run time.
    const QString current = QDir::currentPath();
    const std::vector<KeyCase> cases = {
        {"/out", "/out"},
        {"/out/", "/out"},
        {"/out//x//", "/out/x"},
        {"/out/./x/..", "/out"},
        {"/a/../../b", "/b"},
        {"/..", "/"},
        {"/", "/"},
        {"//", "/"},
        {"/My Videos/ä", "/My Videos/ä"},
        {"x/y/", current + "/x/y"},
        {"../x", QDir::cleanPath(current + "/../x")},
        {"", current},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Place.toStdString());
        EXPECT_EQ(PlaceKey(c.Place), c.Key);
    }
}

TEST(PlaceKeyTest, TheFoldingIsHandedTheCleanedPathAndGivesTheKey)
{
    QStringList handed;
    // Upper-casing makes the folded result differ from its input, so one check shows that the
    // fold's return value is the key and the other that it ran once, on the cleaned path.
    const PlaceFolding fold = [&handed](const QString& path) {
        handed << path;
        return path.toUpper();
    };
    EXPECT_EQ(PlaceKey("/media/stick/PSP/./Video/", fold), "/MEDIA/STICK/PSP/VIDEO");
    EXPECT_EQ(handed, QStringList{"/media/stick/PSP/Video"});
}

}  // namespace
}  // namespace clipora
