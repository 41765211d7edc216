// The record of what was converted into each output folder: which recorded video a later run of
// the same playlist finds, that a second success takes the place of the first, that a damaged record
// costs no more than converting again, and that a record that cannot be written says so and leaves
// the old one as it was.
#include "jobs/ConvertedRecord.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace clipora {
namespace {

const QString StickVideoFolder = QStringLiteral("/media/user/PSP Stick/VIDEO");

// One line to compare, so that a failure shows which video came back.
std::string DescribeConverted(const std::optional<ConvertedVideo>& video)
{
    if (!video)
        return "none";
    return QStringList{video->Address, video->Id, video->Title, video->FileName}.join(" | ").toStdString();
}

std::string DescribeConverted(const ConvertedVideo& video)
{
    return DescribeConverted(std::optional<ConvertedVideo>(video));
}

// The record folder does not exist yet: the first success makes it, two levels deep.
QString NewRecordFolder(const QTemporaryDir& temp)
{
    return temp.path() + "/data/converted/";
}

QJsonArray RecordedEntries(const QString& recordFolder, const QString& outputFolder)
{
    const QByteArray text = test::ReadAll(ConvertedRecordPath(recordFolder, outputFolder));
    return QJsonDocument::fromJson(text).object().value(QStringLiteral("converted")).toArray();
}

struct ConvertedLookupCase {
    const char* Name;
    QString Address;
    QString Id;
    bool Mp3;
    std::optional<ConvertedVideo> Expected;
};

TEST(ConvertedRecord, AVideoIsFoundOnlyWithItsOwnAddressIdAndKind)
{
    const ConvertedVideo talk{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk.MP4"};
    const ConvertedVideo talkAudio{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk.Mp3"};
    // A feed of plain files: each entry's id is taken from its file name, so the ids are the same.
    const ConvertedVideo episodeOne{"https://feed.example/1/video.mp4", "video", "Episode 1", "Episode 1.MP4"};
    const ConvertedVideo episodeTwo{"https://feed.example/2/video.mp4", "video", "Episode 2", "Episode 2.MP4"};
    const ConvertedVideo song{"https://videos.example/watch?v=song", "song", "A song", "A song.mp3"};
    const ConvertedVideo typed{"https://page.example/clip", "", "A clip", "A clip.MP4"};
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString records = NewRecordFolder(temp);
    for (const ConvertedVideo& video : {talk, talkAudio, episodeOne, episodeTwo, song, typed})
        RecordConverted(records, StickVideoFolder, video);

    const std::vector<ConvertedLookupCase> cases = {
        {"the same video", talk.Address, talk.Id, false, talk},
        {"its audio, recorded apart", talk.Address, talk.Id, true, talkAudio},
        {"the first of a feed's entries that share an id", episodeOne.Address, "video", false, episodeOne},
        {"the second of them", episodeTwo.Address, "video", false, episodeTwo},
        {"another entry of the feed with the same id", "https://feed.example/3/video.mp4", "video", false, std::nullopt},
        {"the same address now showing another video", talk.Address, "abd", false, std::nullopt},
        {"the same address with no id", talk.Address, "", false, std::nullopt},
        {"another address with the same id", "https://mirror.example/watch?v=abc", talk.Id, false, std::nullopt},
        {"a video when only its audio was made", song.Address, song.Id, false, std::nullopt},
        {"its audio when that was made", song.Address, song.Id, true, song},
        {"a typed address without an id", typed.Address, "", false, typed},
        {"the audio of a typed address when only the video was made", typed.Address, "", true, std::nullopt},
    };
    for (const ConvertedLookupCase& check : cases) {
        SCOPED_TRACE(check.Name);
        EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, check.Address, check.Id, check.Mp3)),
                  DescribeConverted(check.Expected));
    }
}

TEST(ConvertedRecord, EachOutputFolderHasARecordOfItsOwn)
{
    const QString musicFolder = QStringLiteral("/media/user/PSP Stick/MUSIC");
    // A folder with spaces, a non-ASCII letter and what looks like a file's extension.
    const QString otherStick = QStringLiteral("/media/user/Jörg's Stick.json/VIDEO");
    const ConvertedVideo talk{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk.MP4"};
    const ConvertedVideo song{"https://videos.example/watch?v=song", "song", "A song", "A song.mp3"};
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString records = NewRecordFolder(temp);

    RecordConverted(records, StickVideoFolder, talk);
    EXPECT_EQ(DescribeConverted(FindConverted(records, musicFolder, talk.Address, talk.Id, false)), "none");
    EXPECT_EQ(DescribeConverted(FindConverted(records, otherStick, talk.Address, talk.Id, false)), "none");
    RecordConverted(records, musicFolder, song);
    RecordConverted(records, otherStick, talk);
    EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, song.Address, song.Id, true)), "none");
    EXPECT_EQ(DescribeConverted(FindConverted(records, musicFolder, song.Address, song.Id, true)), DescribeConverted(song));
    EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, talk.Address, talk.Id, false)),
              DescribeConverted(talk));

    // Each record is a plain file right in the record folder, whatever the output folder's path.
    QStringList expectedFiles;
    for (const QString& folder : {StickVideoFolder, musicFolder, otherStick}) {
        const QFileInfo record(ConvertedRecordPath(records, folder));
        EXPECT_EQ(record.absolutePath() + "/", records) << folder.toStdString();
        expectedFiles << record.fileName();
    }
    expectedFiles.sort();
    EXPECT_EQ(test::EntriesBelow(records), expectedFiles);
}

TEST(ConvertedRecord, ASecondSuccessOfTheSameVideoTakesThePlaceOfTheFirst)
{
    const ConvertedVideo first{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk.MP4"};
    const ConvertedVideo audio{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk.MP3"};
    const ConvertedVideo again{"https://videos.example/watch?v=abc", "abc", "A talk (new title)", "A talk (2).MP4"};
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString records = NewRecordFolder(temp);

    RecordConverted(records, StickVideoFolder, first);
    RecordConverted(records, StickVideoFolder, audio);
    RecordConverted(records, StickVideoFolder, again);

    EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, first.Address, first.Id, false)),
              DescribeConverted(again));
    EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, audio.Address, audio.Id, true)),
              DescribeConverted(audio));
    QStringList files;
    for (const QJsonValue& entry : RecordedEntries(records, StickVideoFolder))
        files << entry.toObject().value(QStringLiteral("file")).toString();
    files.sort();
    EXPECT_EQ(files, QStringList({"A talk (2).MP4", "A talk.MP3"}));

    // What the user converted is nobody else's to read, and no temporary file of a write is left.
    const QString recordPath = ConvertedRecordPath(records, StickVideoFolder);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(recordPath).permissions() & others, QFile::Permissions());
    EXPECT_EQ(QFileInfo(records).permissions() & others, QFile::Permissions());
    EXPECT_EQ(test::EntriesBelow(records), QStringList({QFileInfo(recordPath).fileName()}));
}

struct DamagedRecordCase {
    const char* Name;
    QByteArray Content;
    QString Id;  // looked up with the talk's address
    std::optional<ConvertedVideo> Expected;
};

TEST(ConvertedRecord, ADamagedRecordReadsAsEmptyOrWithoutItsBadEntriesAndTakesTheNextSuccess)
{
    const ConvertedVideo good{"https://videos.example/watch?v=abc", "abc", "Good", "Good.MP4"};
    const QByteArray goodEntry = "{\"address\": \"https://videos.example/watch?v=abc\", \"id\": \"abc\", "
                                 "\"title\": \"Good\", \"file\": \"Good.MP4\"}";
    const QByteArray folderField = "\"folder\": \"" + StickVideoFolder.toUtf8() + "\", ";
    const QByteArray whole = "{" + folderField + "\"converted\": [" + goodEntry + "]}";
    // Entries of the wrong shape before and after the good one, each of which a lenient reader
    // would turn into a match for the same address; a file name with a path, or none, would send the
    // caller looking for the video's file elsewhere than in the output folder.
    const QByteArray mixed = "{" + folderField + "\"converted\": ["
        "{\"address\": \"https://videos.example/watch?v=abc\", \"id\": \"abc\", \"title\": 5, \"file\": \"Number.MP4\"}," +
        goodEntry + ","
        "{\"address\": \"https://videos.example/watch?v=abc\", \"id\": null, \"title\": \"Null\", \"file\": \"Null.MP4\"},"
        "{\"address\": \"https://videos.example/watch?v=abc\", \"id\": \"abc\", \"title\": \"No file\"},"
        "{\"address\": \"https://videos.example/watch?v=abc\", \"id\": \"abc\", \"title\": \"Path\", \"file\": \"../MUSIC/Path.MP4\"},"
        "{\"address\": \"https://videos.example/watch?v=abc\", \"id\": \"abc\", \"title\": \"Folder\", \"file\": \"\"},"
        "\"https://videos.example/watch?v=abc\"]}";
    const std::vector<DamagedRecordCase> cases = {
        {"an empty file", "", "abc", std::nullopt},
        {"bytes that are no JSON", QByteArray("\0\xff{[garbage", 11), "abc", std::nullopt},
        {"a record cut short", whole.left(whole.size() - 30), "abc", std::nullopt},
        {"a list where the record belongs", "[" + whole + "]", "abc", std::nullopt},
        {"a record without its folder", "{\"converted\": [" + goodEntry + "]}", "abc", std::nullopt},
        {"another folder's record under this name", QByteArray(whole).replace("VIDEO", "MUSIC"), "abc", std::nullopt},
        {"the good entry among bad ones", mixed, "abc", good},
        {"an entry with no id among them", mixed, "", std::nullopt},
    };
    const ConvertedVideo next{"https://videos.example/watch?v=next", "next", "Next", "Next.MP4"};
    for (const DamagedRecordCase& check : cases) {
        SCOPED_TRACE(check.Name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString records = temp.path() + "/";
        test::WriteTestFile(ConvertedRecordPath(records, StickVideoFolder), check.Content);

        EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, good.Address, check.Id, false)),
                  DescribeConverted(check.Expected));
        EXPECT_NO_THROW(RecordConverted(records, StickVideoFolder, next));
        EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, next.Address, next.Id, false)),
                  DescribeConverted(next));
        EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, good.Address, check.Id, false)),
                  DescribeConverted(check.Expected));
    }
}

struct UnusableRecordFolderCase {
    const char* Name;
    QString Folder;
    QString Reason;  // a part of the error's text
};

TEST(ConvertedRecordFaults, ARecordFolderThatCannotBeUsedFailsWithTheReasonAndWritesNothing)
{
    const ConvertedVideo talk{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk.MP4"};
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString blocker = test::WriteTestFile(temp.path() + "/data", "a file, not a folder");
    const std::vector<UnusableRecordFolderCase> cases = {
        {"a folder under a file", blocker + "/converted/", blocker + "/converted"},
        // No data folder known: the root folder is no place for it, even for a program run as root.
        {"no folder at all", "", "no folder"},
        {"a relative folder", "converted/", "no folder"},
    };
    for (const UnusableRecordFolderCase& check : cases) {
        SCOPED_TRACE(check.Name);
        try {
            RecordConverted(check.Folder, StickVideoFolder, talk);
            ADD_FAILURE() << "a record was written";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(check.Reason.toStdString()), std::string::npos) << error.what();
        }
        EXPECT_FALSE(QFileInfo::exists(ConvertedRecordPath(check.Folder, StickVideoFolder)));
        EXPECT_EQ(DescribeConverted(FindConverted(check.Folder, StickVideoFolder, talk.Address, talk.Id, false)), "none");
    }
    EXPECT_EQ(test::ReadAll(blocker), "a file, not a folder");
}

TEST(ConvertedRecordFaults, ARecordThatCannotBeWrittenFailsAndLeavesTheOldOneAsItWas)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    const ConvertedVideo first{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk.MP4"};
    const ConvertedVideo again{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk (2).MP4"};
    const ConvertedVideo other{"https://videos.example/watch?v=xyz", "xyz", "Another", "Another.MP4"};
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString records = NewRecordFolder(temp);
    RecordConverted(records, StickVideoFolder, first);
    const QString recordPath = ConvertedRecordPath(records, StickVideoFolder);
    const QByteArray before = test::ReadAll(recordPath);
    ASSERT_TRUE(QFile::setPermissions(records, QFile::ReadOwner | QFile::ExeOwner));

    EXPECT_THROW(RecordConverted(records, StickVideoFolder, again), std::runtime_error);
    EXPECT_THROW(RecordConverted(records, StickVideoFolder, other), std::runtime_error);

    EXPECT_EQ(test::ReadAll(recordPath), before);
    EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, first.Address, first.Id, false)),
              DescribeConverted(first));
    EXPECT_EQ(test::EntriesBelow(records), QStringList({QFileInfo(recordPath).fileName()}));
    QFile::setPermissions(records, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
}  // namespace clipora
