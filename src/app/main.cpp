// Velnor: a desktop system monitor.

#include <QApplication>
#include <QPalette>

#include "app/DisplayUploads.h"
#include "app/MenuBarExtra.h"
#include "app/VelnorApp.h"
#include "engine/SystemMonitor.h"
#include "platform/DeviceIdentity.h"
#include "platform/LanguageModel.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "platform/linux/EmbeddedKeyValueStore.h"
#include "platform/linux/desktop/DBusIdleTime.h"
#include "platform/linux/desktop/DBusNotifier.h"
#include "platform/linux/desktop/PortalAppearanceSource.h"
#include "theme/WindowIcon.h"
#include "theme/components/AppStyle.h"
#include "theme/components/KitColors.h"

using namespace velnor;

int main(int argc, char** argv) {
    ui::sendFramesWithoutRoundTrips();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velnor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velnor"));
    QApplication::setDesktopFileName(QStringLiteral("velnor"));

    // What the desktop suggested before the app puts on its own palette.
    const bool desktopDark = app.palette().color(QPalette::Window).lightness() < 128;
    platform::PortalAppearanceSource appearanceSource(platform::Appearance::instance(),
                                                      desktopDark);
    ui::bindThemeToAppearance();
    ui::applyAppStyle(app);
    theme::setDefaultWindowIcon(ui::MenuBarExtra::trayIcon());
    theme::applyWindowIconImage(QImage());

    platform::SettingsUserDefaults defaults;
    platform::EmbeddedKeyValueStore shared(platform::EmbeddedKeyValueStore::defaultFolder(),
                                           platform::persistentDeviceID(defaults));
    platform::DBusNotifier notifier;
    platform::DBusIdleTime idleTime;

    ui::VelnorApp velnor(ui::AppEnvironment{
        .defaults = defaults,
        .shared = shared,
        .notifier = notifier,
        .idleTime = idleTime,
        .model = platform::systemLanguageModel(),
        .samplers = engine::Samplers::forMachine(),
    });
    velnor.showMainWindow();
    return app.exec();
}
