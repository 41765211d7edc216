// A desktop notification ("Converted: clip.mp4") through the freedesktop.org notification
// service on the session bus.
#pragma once

#include <QString>

class QDBusConnection;

namespace clipora {

// Hands the notification to the bus and returns: the service's answer is never waited for.
// Without a session bus, or without a notification service on it, nothing happens.
void ShowDesktopNotification(const QString& summary);

// The same on a given bus connection; a connection that is not connected is left alone.
void ShowDesktopNotification(const QString& summary, const QDBusConnection& bus);

}  // namespace clipora
