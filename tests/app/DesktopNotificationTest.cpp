#include "app/DesktopNotification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace clipora {
namespace {

// Runs the event loop until `done` holds or the deadline has passed; gives `done`'s last value.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct Notification {
    QString AppName;
    uint ReplacesId = 0;
    QString AppIcon;
    QString Summary;
    QString Body;
    QStringList Actions;
    QVariantMap Hints;
    int ExpireTimeout = 0;
};

}  // namespace

// The notification service as a desktop runs it, as far as Notify goes. With HoldReplies it keeps
// each call unanswered, like a service that is slow to answer.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<Notification> Received;
    bool HoldReplies = false;
    std::vector<QDBusMessage> Held;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Received.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        if (HoldReplies) {
            setDelayedReply(true);
            Held.push_back(message());
        }
        return static_cast<uint>(Received.size());
    }
};

namespace {

// A session bus of the test's own: no service on it starts on demand, so a name nobody owns stays
// unowned.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = Folder.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:path=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
                       .arg(Folder.filePath(QStringLiteral("bus")))
                       .toUtf8());
        file.close();
        Daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        // The address is printed once the bus listens.
        QDeadlineTimer deadline(20000);
        while (!Daemon.canReadLine() && Daemon.state() != QProcess::NotRunning && !deadline.hasExpired())
            Daemon.waitForReadyRead(100);
        Address = QString::fromUtf8(Daemon.readLine()).trimmed();
    }

    ~PrivateBus()
    {
        Daemon.kill();
        Daemon.waitForFinished(20000);
    }

    QTemporaryDir Folder;
    QProcess Daemon;
    QString Address;
};

class DesktopNotificationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        App = new QCoreApplication(argc, argv);
        Bus = new PrivateBus;
    }

    static void TearDownTestSuite()
    {
        delete Bus;
        Bus = nullptr;
        delete App;
        App = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(Bus->Address.isEmpty()) << "dbus-daemon gave no address";
    }

    void TearDown() override
    {
        for (const QString& name : Connections)
            QDBusConnection::disconnectFromBus(name);
    }

    QDBusConnection Connect(const QString& name)
    {
        Connections.append(name);
        return QDBusConnection::connectToBus(Bus->Address, name);
    }

    // Registers `service` under the notification service's name on a connection of its own.
    void Serve(FakeNotifications& service)
    {
        QDBusConnection connection = Connect(QStringLiteral("service"));
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // A round trip to the bus itself on `connection`: when it is back, every message sent before
    // it has been handled by the bus and every answer to them has arrived.
    static bool RoundTrip(const QDBusConnection& connection)
    {
        const QDBusPendingCall ping = connection.asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        return RunUntil([&] { return ping.isFinished(); }) && !ping.isError();
    }

    static QCoreApplication* App;
    static PrivateBus* Bus;
    QStringList Connections;
};

QCoreApplication* DesktopNotificationTest::App = nullptr;
PrivateBus* DesktopNotificationTest::Bus = nullptr;

TEST_F(DesktopNotificationTest, TheServiceGetsTheSummaryFromClipora)
{
    FakeNotifications service;
    Serve(service);
    const QDBusConnection client = Connect(QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());

    ShowDesktopNotification(QStringLiteral("Converted: clip ü 日本.mp4"), client);

    ASSERT_TRUE(RunUntil([&] { return !service.Received.empty(); }));
    ASSERT_EQ(service.Received.size(), 1U);
    const Notification& got = service.Received.front();
    EXPECT_EQ(got.Summary, QStringLiteral("Converted: clip ü 日本.mp4"));
    EXPECT_EQ(got.AppName, QStringLiteral("Clipora"));
    EXPECT_EQ(got.ReplacesId, 0U);
    EXPECT_EQ(got.AppIcon, QStringLiteral("clipora"));
    EXPECT_EQ(got.Body, QString());
    EXPECT_TRUE(got.Actions.isEmpty());
    EXPECT_EQ(got.Hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("clipora"));
    EXPECT_EQ(got.ExpireTimeout, -1);
}

// The call returns before the service has even seen the notification, and a service that does
// not answer holds nothing up: a waiting call would sit out D-Bus's 25 s reply time-out here.
TEST_F(DesktopNotificationTest, NothingWaitsForTheServicesAnswer)
{
    FakeNotifications service;
    service.HoldReplies = true;
    Serve(service);
    const QDBusConnection client = Connect(QStringLiteral("client"));

    QElapsedTimer timer;
    timer.start();
    ShowDesktopNotification(QStringLiteral("Converted 4 of 5 files."), client);
    ShowDesktopNotification(QStringLiteral("Conversion failed: b.mp4"), client);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(service.Received.empty()) << "the call ran the event loop";

    ASSERT_TRUE(RunUntil([&] { return service.Received.size() == 2; }));
    EXPECT_EQ(service.Received[0].Summary, QStringLiteral("Converted 4 of 5 files."));
    EXPECT_EQ(service.Received[1].Summary, QStringLiteral("Conversion failed: b.mp4"));
    EXPECT_EQ(service.Held.size(), 2U);
}

// Nobody owns the service's name: the bus answers with an error, which is dropped.
TEST_F(DesktopNotificationTest, WithoutAServiceNothingHappens)
{
    const QDBusConnection client = Connect(QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    // A service of an earlier test may still be leaving the bus.
    ASSERT_TRUE(RunUntil([&] {
        return !client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
    }));

    QElapsedTimer timer;
    timer.start();
    ShowDesktopNotification(QStringLiteral("Converted: clip.mp4"), client);
    EXPECT_LT(timer.elapsed(), 5000);
    // The bus has had the call and its error answer has come back; the connection is still fine.
    EXPECT_TRUE(RoundTrip(client));
    EXPECT_TRUE(client.isConnected());
}

TEST_F(DesktopNotificationTest, WithoutABusNothingHappens)
{
    const QString nowhere = Bus->Folder.filePath(QStringLiteral("no-bus-here"));
    Connections.append(QStringLiteral("nowhere"));
    const QDBusConnection absent = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + nowhere,
                                                                 QStringLiteral("nowhere"));
    ASSERT_FALSE(absent.isConnected());

    QElapsedTimer timer;
    timer.start();
    ShowDesktopNotification(QStringLiteral("Converted: clip.mp4"), absent);
    EXPECT_LT(timer.elapsed(), 5000);
}

// The plain call goes to the session bus that the environment names.
TEST_F(DesktopNotificationTest, TheSessionBusIsTheOneOfTheEnvironment)
{
    FakeNotifications service;
    Serve(service);
    qputenv("DBUS_SESSION_BUS_ADDRESS", Bus->Address.toUtf8());

    ShowDesktopNotification(QStringLiteral("Converted: clip.mp4"));

    ASSERT_TRUE(RunUntil([&] { return !service.Received.empty(); }));
    EXPECT_EQ(service.Received.front().Summary, QStringLiteral("Converted: clip.mp4"));
}

}  // namespace
}  // namespace clipora

#include "DesktopNotificationTest.moc"
