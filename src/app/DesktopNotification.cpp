#include "app/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace clipora {

void ShowDesktopNotification(const QString& summary)
{
    ShowDesktopNotification(summary, QDBusConnection::sessionBus());
}

void ShowDesktopNotification(const QString& summary, const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout); the
    // icon and the desktop entry are the installed menu entry's, and -1 leaves the time shown to
    // the service.
    notify << QStringLiteral("Clipora") << 0U << QStringLiteral("clipora") << summary << QString() << QStringList()
           << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("clipora")}} << -1;
    // The reply (the notification's id, or an error when no service answers) is of no use here;
    // the pending call is dropped and the reply with it.
    bus.asyncCall(notify);
}

}  // namespace clipora
