#pragma once

#include <QDBusVariant>
#include <QObject>

namespace velnor::platform {

class Appearance;

// Follows the desktop portal's "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light)
// and the desktop's animation setting, live. Without a portal the scheme falls back to the
// lightness of the palette the desktop gave the application at start, else light.
class PortalAppearanceSource : public QObject {
    Q_OBJECT
public:
    // `fallbackDark`: what the desktop palette suggested before the app set its own.
    PortalAppearanceSource(Appearance& target, bool fallbackDark, QObject* parent = nullptr);

    // Applies one portal value; public so tests can drive it without a session bus.
    void applySetting(const QString& ns, const QString& key, const QVariant& value);

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& ns, const QString& key);

    Appearance& target_;
};

}  // namespace velnor::platform
