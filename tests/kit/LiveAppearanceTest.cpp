#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>
#include <QWidget>

#include "kit/AppStyle.h"
#include "platform/gui/Appearance.h"
#include "platform/linux/desktop/PortalAppearanceSource.h"
#include "support/PrivateBus.h"
#include "support/Screenshot.h"

using namespace velnor;

namespace {

// Qt keeps bus connections by name, so the two ends need different names to get separate
// connections.
const QString kServer = QStringLiteral("velnor-portal-server");
const QString kClient = QStringLiteral("velnor-portal-client");
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// A stand-in for the desktop portal's settings: answers Read with the scheme it holds.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 2;  // light
    int reads = 0;

public slots:
    // The value is wrapped twice, as the portal's Read does: a scheme of 2 travels as a variant
    // holding a variant holding 2. Every other key gets true, so a read of enable-animations
    // reports animations as on.
    QDBusVariant Read(const QString& ns, const QString& key) {
        ++reads;
        if (ns == QLatin1String("org.freedesktop.appearance") &&
            key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(true))));
    }
};

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class PortalBus : public test::PrivateBus {
public:
    PortalBus() : test::PrivateBus({kServer, kClient}) {}
};

void emitSchemeChange(QDBusConnection& server, const QString& ns, const QString& key,
                      const QVariant& value) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    // One variant layer here, against two in Read: the signal carries two strings and a variant.
    signal << ns << key << QVariant::fromValue(QDBusVariant(value));
    // A failed assertion returns from this helper only; the calling test runs on to its next wait.
    ASSERT_TRUE(server.send(signal));
}

}  // namespace

TEST(LiveAppearanceTest, PortalSchemeChangeSwitchesTheRunningAppAndRepaints) {
    PortalBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    platform::Appearance appearance;
    ui::applyAppStyle(*app);
    // Connected before the source exists, so the palette follows from the first change on.
    ui::followAppearance(*app, appearance);

    FakePortalSettings portal;
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), kServer);
    ASSERT_TRUE(server.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(kService));

    platform::PortalAppearanceSource source(appearance, /*fallbackDark=*/false,
                                            QDBusConnection::connectToBus(bus.address(), kClient));
    ASSERT_TRUE(source.isFollowingChanges());
    // The launch-time reads are answered before anything else the portal sends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.reads == 3; }, 5000));
    EXPECT_FALSE(appearance.isDark());

    PaintCounter widget;
    widget.resize(40, 40);
    widget.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget.paints > 0; }, 5000));
    // Taken after the first paint, so that showing the widget is not mistaken for the repaint the
    // switch causes.
    const int paintsBefore = widget.paints;

    // The desktop switches to dark while the app runs.
    emitSchemeChange(server, QStringLiteral("org.freedesktop.appearance"),
                     QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.isDark(); }, 5000));
    // Read with no further wait: the palette has to be switched by the time the appearance is seen
    // to be dark.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ui::appPalette(true).color(QPalette::Window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.paints > paintsBefore; }, 5000));

    // Other namespaces and malformed values leave the scheme alone; the motion setting that
    // follows them shows they were handled in order.
    emitSchemeChange(server, QStringLiteral("org.example.other"), QStringLiteral("color-scheme"),
                     2u);
    emitSchemeChange(server, QStringLiteral("org.freedesktop.appearance"),
                     QStringLiteral("color-scheme"), QStringLiteral("light"));
    emitSchemeChange(server, QStringLiteral("org.gnome.desktop.interface"),
                     QStringLiteral("enable-animations"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.reduceMotion(); }, 5000));
    // Had the 2 from the other namespace been applied, this would be light by now.
    EXPECT_TRUE(appearance.isDark());

    // The same value 2 as before, now under the right namespace, does switch to light.
    emitSchemeChange(server, QStringLiteral("org.freedesktop.appearance"),
                     QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !appearance.isDark(); }, 5000));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ui::appPalette(false).color(QPalette::Window));
}

#include "LiveAppearanceTest.moc"
