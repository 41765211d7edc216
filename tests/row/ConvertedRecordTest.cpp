// The record of what was converted into each output folder: which recorded video a later run of
// the same playlist finds, that a second success takes the place of the first, that a damaged record
// costs no more than converting again, that a record that cannot be written or read says so and is
// left as it was, and that two processes recording at once lose nothing of each other's.
#include "row/ConvertedRecord.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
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

// A lookup of a record that could not be read shows as such, never as "none".
std::string DescribeConverted(const ConvertedLookup& found)
{
    if (!found.ReadError.isEmpty())
        return "the record cannot be read: " + found.ReadError.toStdString();
    return DescribeConverted(found.Video);
}

// The lock file beside each record, which stays.
QString LockFileName(const QString& recordPath)
{
    return QFileInfo(recordPath).fileName() + ".lock";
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

    // Each record is a plain file right in the record folder, whatever the output folder's path,
    // with its lock file beside it.
    QStringList expectedFiles;
    for (const QString& folder : {StickVideoFolder, musicFolder, otherStick}) {
        const QFileInfo record(ConvertedRecordPath(records, folder));
        EXPECT_EQ(record.absolutePath() + "/", records) << folder.toStdString();
        expectedFiles << record.fileName() << LockFileName(record.filePath());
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

    // What the user converted is nobody else's to read, nor the record's lock anyone else's to hold
    // (each folder level made on the way is private too), and no temporary file of a write is left.
    const QString recordPath = ConvertedRecordPath(records, StickVideoFolder);
    const QString lockPath = records + LockFileName(recordPath);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    for (const QString& path : {recordPath, lockPath, records, temp.path() + "/data"})
        EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions()) << path.toStdString();
    EXPECT_EQ(test::EntriesBelow(records), QStringList({QFileInfo(recordPath).fileName(), LockFileName(recordPath)}));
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

// Root reads and writes whatever the permission bits say. Capabilities belong to a thread: while
// the object lives, this thread alone goes without those that override the bits, so that the bits
// hold for it even as root (for anyone else it changes nothing).
class ThreadWithoutFileOverrides {
public:
    ThreadWithoutFileOverrides()
    {
        if (::syscall(SYS_capget, &Header, Old) != 0)
            return;
        __user_cap_data_struct reduced[2] = {Old[0], Old[1]};
        reduced[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        Dropped = ::syscall(SYS_capset, &Header, reduced) == 0;
    }
    ~ThreadWithoutFileOverrides()
    {
        if (Dropped)
            ::syscall(SYS_capset, &Header, Old);
    }
    ThreadWithoutFileOverrides(const ThreadWithoutFileOverrides&) = delete;
    ThreadWithoutFileOverrides& operator=(const ThreadWithoutFileOverrides&) = delete;

    bool Dropped = false;

private:
    __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct Old[2] = {};
};

TEST(ConvertedRecordFaults, ARecordThatCannotBeWrittenFailsAndLeavesTheOldOneAsItWas)
{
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

    {
        // Root writes into a read-only folder but for this.
        const ThreadWithoutFileOverrides withoutOverrides;
        EXPECT_TRUE(withoutOverrides.Dropped) << std::strerror(errno);
        EXPECT_THROW(RecordConverted(records, StickVideoFolder, again), std::runtime_error);
        EXPECT_THROW(RecordConverted(records, StickVideoFolder, other), std::runtime_error);
    }

    EXPECT_EQ(test::ReadAll(recordPath), before);
    EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, first.Address, first.Id, false)),
              DescribeConverted(first));
    EXPECT_EQ(test::EntriesBelow(records), QStringList({QFileInfo(recordPath).fileName(), LockFileName(recordPath)}));
    QFile::setPermissions(records, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Two Clipora processes converting into the same folder record into the same file: each must add
// its videos to what the other has recorded by then, not put its own list in place of it.
TEST(ConvertedRecordFaults, TwoProcessesRecordingAtOnceKeepEveryVideo)
{
    constexpr int EachRecords = 100;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString records = NewRecordFolder(temp);
    QProcess writers[2];
    const QStringList names = {QStringLiteral("first"), QStringLiteral("second")};
    for (int i = 0; i < 2; ++i) {
        writers[i].setProgram(QStringLiteral(CLIPORA_RECORD_WRITER));
        writers[i].setArguments({records, StickVideoFolder, names[i], QString::number(EachRecords)});
        writers[i].start();
        ASSERT_TRUE(writers[i].waitForStarted(30000)) << writers[i].errorString().toStdString();
    }
    // Both wait at the same barrier, the end of their input, so that neither is done before the
    // other begins.
    for (QProcess& writer : writers) {
        while (!writer.canReadLine())
            ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
        ASSERT_EQ(writer.readLine(), "ready\n");
    }
    for (QProcess& writer : writers)
        writer.closeWriteChannel();
    long long start[2] = {};
    long long end[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(writers[i].waitForFinished(240000));
        ASSERT_EQ(writers[i].exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(writers[i].exitCode(), 0) << writers[i].readAllStandardError().toStdString();
        const QList<QByteArray> ran = writers[i].readAllStandardOutput().trimmed().split(' ');
        ASSERT_EQ(ran.size(), 3);
        ASSERT_EQ(ran[0], "ran");
        start[i] = ran[1].toLongLong();
        end[i] = ran[2].toLongLong();
    }
    // Otherwise the record was never written by both at once, and a lost video could not show.
    ASSERT_TRUE(start[0] < end[1] && start[1] < end[0])
        << "the two processes did not record at the same time: " << start[0] << "-" << end[0] << ", " << start[1]
        << "-" << end[1];

    QSet<QString> files;
    for (const QJsonValue& entry : RecordedEntries(records, StickVideoFolder))
        files.insert(entry.toObject().value(QStringLiteral("file")).toString());
    QStringList lost;
    for (const QString& name : names)
        for (int i = 1; i <= EachRecords; ++i)
            if (!files.contains(QStringLiteral("%1 %2.MP4").arg(name).arg(i)))
                lost << QStringLiteral("%1 %2").arg(name).arg(i);
    EXPECT_EQ(files.size(), 2 * EachRecords);
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << 2 * EachRecords << " lost: " << lost.join(", ").toStdString();
}

// The process may open `spare` more descriptors while the object lives, and then no more: the next
// open fails with EMFILE. Only the lowest free numbers are left below the new limit.
class DescriptorsUsedUp {
public:
    explicit DescriptorsUsedUp(int spare)
    {
        std::vector<int> free;
        for (int i = 0; i < std::max(spare, 1); ++i)
            free.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        for (int fd : free)
            ::close(fd);
        if (free.back() < 0 || ::getrlimit(RLIMIT_NOFILE, &Old) != 0)
            return;
        rlimit lowered = Old;
        lowered.rlim_cur = static_cast<rlim_t>(spare > 0 ? free[static_cast<std::size_t>(spare) - 1] + 1 : free[0]);
        Lowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorsUsedUp()
    {
        if (Lowered)
            ::setrlimit(RLIMIT_NOFILE, &Old);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

    bool Lowered = false;

private:
    rlimit Old{};
};

// Ways a record that is there cannot be read, root included.
enum class UnreadableWay {
    FolderInItsPlace,    // a folder stands at the record's path, which is no file to read (EISDIR)
    SocketInItsPlace,    // a socket stands there (open fails with ENXIO)
    ReadThatFails,       // a link to a file whose read fails (this process's memory at 0: EIO)
    NoReadPermission,    // the record without read permission, for a thread without overrides (EACCES)
    NoDescriptorLeft,    // the record as it is, with no descriptor left to read it with (EMFILE)
};

struct UnreadableRecordCase {
    const char* Name;
    UnreadableWay Way;
    int Error;           // the reason holds the system's words for it
    bool RecordItself;   // the record is there, only not readable for the while: it must come back whole
};

void PutInPlaceOfRecord(UnreadableWay way, const QString& recordPath)
{
    const QByteArray path = QFile::encodeName(recordPath);
    if (way == UnreadableWay::FolderInItsPlace) {
        ASSERT_EQ(::unlink(path.constData()), 0);
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        test::WriteTestFile(recordPath + "/inside", "kept");
    } else if (way == UnreadableWay::SocketInItsPlace) {
        ASSERT_EQ(::unlink(path.constData()), 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket, 0);
        EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        ::close(socket);
    } else if (way == UnreadableWay::ReadThatFails) {
        ASSERT_EQ(::unlink(path.constData()), 0);
        ASSERT_EQ(::symlink("/proc/self/mem", path.constData()), 0);
    }
}

// Runs `call` while the record cannot be read in the case's way; `spare`: the descriptors the call
// may open before it reads the record.
void WhileUnreadable(UnreadableWay way, const QString& recordPath, int spare, const std::function<void()>& call)
{
    if (way == UnreadableWay::NoReadPermission) {
        ASSERT_TRUE(QFile::setPermissions(recordPath, QFile::Permissions()));
        {
            const ThreadWithoutFileOverrides withoutOverrides;
            EXPECT_TRUE(withoutOverrides.Dropped) << std::strerror(errno);
            call();
        }
        ASSERT_TRUE(QFile::setPermissions(recordPath, QFile::ReadOwner | QFile::WriteOwner));
    } else if (way == UnreadableWay::NoDescriptorLeft) {
        const DescriptorsUsedUp usedUp(spare);
        EXPECT_TRUE(usedUp.Lowered) << std::strerror(errno);
        call();
    } else {
        call();
    }
}

// What stands at `path`, to show it was left as it was.
std::string DescribeEntry(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0)
        return "nothing";
    if (S_ISLNK(entry.st_mode))
        return "a link to " + QFileInfo(path).symLinkTarget().toStdString();
    if (S_ISDIR(entry.st_mode))
        return "a folder holding " + test::EntriesBelow(path).join(", ").toStdString();
    if (S_ISSOCK(entry.st_mode))
        return "a socket";
    return "a file of " + test::ReadAll(path).toStdString();
}

TEST(ConvertedRecordFaults, ARecordThatCannotBeReadIsLeftAsItWasAndNotRecordedInto)
{
    const ConvertedVideo first{"https://videos.example/watch?v=abc", "abc", "A talk", "A talk.MP4"};
    const ConvertedVideo next{"https://videos.example/watch?v=next", "next", "Next", "Next.MP4"};
    const std::vector<UnreadableRecordCase> cases = {
        {"a folder in its place", UnreadableWay::FolderInItsPlace, EISDIR, false},
        {"a socket in its place", UnreadableWay::SocketInItsPlace, ENXIO, false},
        {"a read that fails", UnreadableWay::ReadThatFails, EIO, false},
        {"no permission to read it", UnreadableWay::NoReadPermission, EACCES, true},
        {"no descriptor left to read it with", UnreadableWay::NoDescriptorLeft, EMFILE, true},
    };
    for (const UnreadableRecordCase& check : cases) {
        SCOPED_TRACE(check.Name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString records = NewRecordFolder(temp);
        RecordConverted(records, StickVideoFolder, first);
        const QString recordPath = ConvertedRecordPath(records, StickVideoFolder);
        PutInPlaceOfRecord(check.Way, recordPath);
        const std::string before = DescribeEntry(recordPath);
        const QStringList entriesBefore = test::EntriesBelow(records);
        const std::string reason = std::strerror(check.Error);

        ConvertedLookup found;
        WhileUnreadable(check.Way, recordPath, 0,
                        [&] { found = FindConverted(records, StickVideoFolder, first.Address, first.Id, false); });
        EXPECT_FALSE(found.Video.has_value()) << DescribeConverted(found.Video);
        EXPECT_NE(found.ReadError.toStdString().find(reason), std::string::npos) << found.ReadError.toStdString();
        EXPECT_TRUE(found.ReadError.startsWith(recordPath)) << found.ReadError.toStdString();

        std::string failure = "nothing thrown";
        // The record is read under its lock: one descriptor for that before it.
        WhileUnreadable(check.Way, recordPath, 1, [&] {
            try {
                RecordConverted(records, StickVideoFolder, next);
            } catch (const std::runtime_error& error) {
                failure = error.what();
            }
        });
        EXPECT_NE(failure.find((recordPath + " cannot be read: ").toStdString() + reason), std::string::npos) << failure;
        EXPECT_EQ(DescribeEntry(recordPath), before);
        EXPECT_EQ(test::EntriesBelow(records), entriesBefore);
        if (check.RecordItself) {
            EXPECT_EQ(DescribeConverted(FindConverted(records, StickVideoFolder, first.Address, first.Id, false)),
                      DescribeConverted(first));
        }
    }
}

}  // namespace
}  // namespace clipora
