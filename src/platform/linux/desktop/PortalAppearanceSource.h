#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

namespace velnor::platform {

class Appearance;

// Follows the desktop portal's "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light)
// and the desktop's animation setting, live. Without a portal the scheme falls back to the
// lightness of the palette the desktop gave the application at start, else light.
class PortalAppearanceSource : public QObject {
    Q_OBJECT
public:
    // `fallbackDark`: what the desktop palette suggested before the app set its own. `bus` is
    // where the portal lives: the session bus in the app, a private one in tests.
    PortalAppearanceSource(Appearance& target, bool fallbackDark,
                           QDBusConnection bus = QDBusConnection::sessionBus(),
                           QObject* parent = nullptr);

    // Whether the portal's change signal is being listened to.
    bool isFollowingChanges() const { return following_; }

    // Applies one portal value; public so tests can drive it without a session bus.
    void applySetting(const QString& ns, const QString& key, const QVariant& value);

private slots:
    // Takes the whole message: a slot of plain message type is accepted for any signature,
    // where one declaring a variant argument is refused by the bus connection.
    void onSettingChanged(const QDBusMessage& message);

private:
    void read(const QString& ns, const QString& key);

    Appearance& target_;
    QDBusConnection bus_;
    bool following_ = false;
};

}  // namespace velnor::platform
