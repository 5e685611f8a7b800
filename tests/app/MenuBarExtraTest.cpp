#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "features/tray/view/LiveMenuBarLogo.h"
#include "features/tray/view/MenuBarPanel.h"
#include "platform/AppIdentity.h"
#include "platform/linux/desktop/DBusStatusNotifierItem.h"
#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/PrivateBus.h"

using velnor::test::AppHarness;
using velnor::test::FakeStatusNotifierItem;
using namespace velnor::ui;

namespace {

void trayOn(velnor::platform::MemoryUserDefaults& d) {
    d.setValue(VelnorApp::kMenuBarEnabledKey, true);
}

QRect availableArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The panel opened by a click at `point`: next to it, on the side with room (below a point in
// the upper half of the screen, above one in the lower half), across it, and inside the screen.
void expectPanelAt(const MenuBarPanel& panel, QPoint point) {
    const QRect area = availableArea();
    const QRect g = panel.frameGeometry();
    SCOPED_TRACE(testing::Message() << "click at " << point.x() << "," << point.y());
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(area.contains(g)) << "kept on the screen";
    EXPECT_TRUE(g.left() <= point.x() && point.x() <= g.right()) << "across the point";
    if (point.y() < area.center().y()) {
        EXPECT_GT(g.top(), point.y());
        EXPECT_LE(g.top() - point.y(), 8) << "just below the point";
    } else {
        EXPECT_LT(g.bottom(), point.y());
        EXPECT_LE(point.y() - g.bottom(), 8) << "just above the point";
    }
}

}  // namespace

// On a status-notifier host the app's own item is used: made when the tray setting is on and a
// host runs, with the mark's symbolic icon by name where it is installed, the mark's pictures at
// its sizes (each reading on any panel), and the tooltip; the same icon whatever the
// app's appearance; made anew for a host that returns; gone with the setting or the host. An X11
// tray alone never gets one.
TEST(MenuBarExtra, NotifierItemFollowsTheSettingAndTheHost) {
    AppHarness h(trayOn);
    MenuBarExtra& extra = h.app().menuBarExtra();
    h.trayHost.setHostPresent(true, false);
    EXPECT_EQ(h.trayHost.itemsMade, 0) << "an X11 tray takes Qt's icon";
    EXPECT_TRUE(extra.isShownInTray());

    h.trayHost.setHostPresent(true, true);
    ASSERT_EQ(h.trayHost.itemsMade, 1);
    FakeStatusNotifierItem* item = h.trayHost.item();
    ASSERT_TRUE(item);
    EXPECT_TRUE(extra.isShownInTray());
    EXPECT_EQ(item->toolTip, "Velnor");
    EXPECT_EQ(item->iconSends, 1);
    QList<QSize> sizes;
    for (const auto& p : item->pixmaps()) {
        sizes << QSize(p.width, p.height);
        EXPECT_EQ(p.argb.size(), p.width * p.height * 4);
    }
    EXPECT_EQ(sizes, (QList<QSize>{{22, 16}, {44, 32}, {66, 48}}));
    // The mark's pictures: opaque ink only in the greys from the edge's to the line's, both there.
    for (const auto& p : item->pixmaps()) {
        QSet<int> greys;
        for (qsizetype i = 0; i + 3 < p.argb.size(); i += 4) {
            if (quint8(p.argb[i]) != 255)
                continue;
            const int r = quint8(p.argb[i + 1]);
            ASSERT_EQ(qRgb(r, quint8(p.argb[i + 2]), quint8(p.argb[i + 3])), qRgb(r, r, r));
            ASSERT_GE(r, qRed(LiveMenuBarLogo::kEdgeColor));
            ASSERT_LE(r, qRed(LiveMenuBarLogo::kLineColor));
            greys << r;
        }
        EXPECT_TRUE(greys.contains(qRed(LiveMenuBarLogo::kEdgeColor))) << p.width;
        EXPECT_TRUE(greys.contains(qRed(LiveMenuBarLogo::kLineColor))) << p.width;
    }
    // The name where the theme folder holds the icon (this build's, beside the test program).
    const velnor::platform::TrayIcon icon = item->icon();
    EXPECT_EQ(icon.themePath,
              velnor::platform::appIconThemeFolder(LiveMenuBarLogo::iconName(),
                                                   QCoreApplication::applicationDirPath()));
    EXPECT_EQ(icon.name, icon.themePath.isEmpty() ? QString() : LiveMenuBarLogo::iconName());
    h.appearance.setDark(true);
    h.appearance.setDark(false);
    EXPECT_EQ(item->iconSends, 1) << "the same mark in either appearance";

    h.defaults.setValue(VelnorApp::kMenuBarEnabledKey, false);
    EXPECT_FALSE(h.trayHost.item()) << "the setting off drops the item";
    h.defaults.setValue(VelnorApp::kMenuBarEnabledKey, true);
    EXPECT_EQ(h.trayHost.itemsMade, 2);
    h.trayHost.setHostPresent(false, false);
    EXPECT_FALSE(h.trayHost.item());
    EXPECT_FALSE(extra.isShownInTray());
    h.trayHost.setHostPresent(true, true);
    EXPECT_EQ(h.trayHost.itemsMade, 3);
    EXPECT_TRUE(h.trayHost.item());
}

// The build folder holds the tray's symbolic icon where the program run from it looks, laid out
// as `cmake --install` lays it out beside the installed program.
TEST(MenuBarExtra, TheBuildFolderHoldsTheTrayIconWhereTheProgramLooks) {
    const QString program = QStringLiteral(VELNOR_PROGRAM_FOLDER);
    const QString folder =
        velnor::platform::appIconThemeFolder(LiveMenuBarLogo::iconName(), program);
    ASSERT_TRUE(folder.startsWith(QDir::cleanPath(program + QStringLiteral("/..")) + '/'))
        << folder.toStdString();
    QFile svg(folder + QStringLiteral("/hicolor/scalable/apps/") + LiveMenuBarLogo::iconName() +
              QStringLiteral(".svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << svg.fileName().toStdString();
    EXPECT_EQ(svg.readAll(), LiveMenuBarLogo::symbolicSvg());
}

// A click opens the panel at the point the host passes, on the side of it with room, and a
// second click closes it; a point on no screen opens it by the pointer; the host's menu request
// shows the item's menu there.
TEST(MenuBarExtra, PanelOpensAtTheClickPoint) {
    AppHarness h(trayOn);
    h.trayHost.setHostPresent(true, true);
    FakeStatusNotifierItem* item = h.trayHost.item();
    ASSERT_TRUE(item);
    MenuBarExtra& extra = h.app().menuBarExtra();
    const QRect area = availableArea();

    const QPoint points[] = {
        {area.right() - 10, area.top() + 6},     // a top panel's right end
        {area.left() + 40, area.bottom() - 4},   // a bottom panel's left end
        {area.center().x(), area.bottom() - 4},  // the middle of a bottom panel
        {area.left() + 2, area.top() + 2},       // the very corner
    };
    for (const QPoint point : points) {
        item->click(point);
        ASSERT_TRUE(extra.panel());
        expectPanelAt(*extra.panel(), point);
        item->click(point);
        EXPECT_FALSE(extra.panel()->isVisible()) << "a second click closes it";
    }

    item->click(area.bottomRight() + QPoint(5000, 5000));
    EXPECT_TRUE(extra.panel()->isVisible());
    EXPECT_TRUE(area.contains(extra.panel()->frameGeometry()));
    extra.panel()->hide();

    const QPoint menuPoint(area.right() - 30, area.bottom() - 2);
    item->askForMenu(menuPoint);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QStringList labels;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            labels << a->text();
    EXPECT_EQ(labels, (QStringList{"Open Velnor", "Quit Velnor"}));
    EXPECT_TRUE(area.contains(menu->geometry()));
    menu->close();

    // The same entries for hosts that show the menu themselves, each doing what it says.
    EXPECT_EQ(item->menu, (QStringList{"Open Velnor", "", "Quit Velnor"}));
    QSignalSpy quits(&extra, &MenuBarExtra::quitRequested);
    item->chooseFromMenu(0);
    ASSERT_TRUE(h.app().mainWindow());
    EXPECT_TRUE(h.app().mainWindow()->isVisible());
    EXPECT_TRUE(quits.isEmpty());
    item->chooseFromMenu(1);
    item->chooseFromMenu(7);
    EXPECT_TRUE(quits.isEmpty());
    item->chooseFromMenu(2);
    EXPECT_EQ(quits.size(), 1);
}

// The whole way over a session bus: the item registers with the panel's watcher, the host's
// click reaches the app with its point and opens the panel there, a panel that restarts gets
// the item again, and turning the setting off takes it off the bus.
TEST(MenuBarExtra, OverTheSessionBus) {
    const QString panelName = QStringLiteral("extra-panel"), appName = QStringLiteral("extra-app");
    velnor::test::PrivateBus bus({panelName, appName});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection panelBus = QDBusConnection::connectToBus(bus.address(), panelName);
    QDBusConnection appBus = QDBusConnection::connectToBus(bus.address(), appName);
    ASSERT_TRUE(panelBus.isConnected() && appBus.isConnected());
    velnor::test::FakeStatusNotifierWatcher watcher(panelBus);
    ASSERT_TRUE(watcher.start(true));

    AppHarness h;
    velnor::platform::DBusTrayHostWatch watch(appBus, {}, bus.address());
    MenuBarExtra extra(h.services(), watch, false);
    extra.setInserted(true);
    EXPECT_TRUE(extra.isShownInTray());
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString first = "org.kde.StatusNotifierItem-" + pid + "-1";
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.items() == QStringList{first}; }, 5000));

    const auto activate = [&](const QString& service, QPoint point) {
        QDBusMessage click = QDBusMessage::createMethodCall(
            service, velnor::platform::DBusStatusNotifierItem::kItemPath,
            velnor::platform::DBusStatusNotifierItem::kItemInterface, "Activate");
        click << point.x() << point.y();
        // The app answers from this same thread: events flow while waiting.
        return panelBus.call(click, QDBus::BlockWithGui).type() == QDBusMessage::ReplyMessage;
    };
    const QRect area = availableArea();
    const QPoint top(area.right() - 12, area.top() + 3);
    ASSERT_TRUE(activate(first, top));
    ASSERT_TRUE(QTest::qWaitFor([&] { return extra.panel() && extra.panel()->isVisible(); }, 5000));
    expectPanelAt(*extra.panel(), top);
    extra.panel()->hide();

    // The panel restarts: its watcher is new and knows no items.
    watcher.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !extra.isShownInTray(); }, 5000));
    ASSERT_TRUE(watcher.start(true));
    const QString second = "org.kde.StatusNotifierItem-" + pid + "-2";
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.items() == QStringList{second}; }, 5000));
    EXPECT_TRUE(extra.isShownInTray());
    EXPECT_FALSE(panelBus.interface()->isServiceRegistered(first).value());
    const QPoint bottom(area.left() + 200, area.bottom() - 2);
    ASSERT_TRUE(activate(second, bottom));
    ASSERT_TRUE(QTest::qWaitFor([&] { return extra.panel()->isVisible(); }, 5000));
    expectPanelAt(*extra.panel(), bottom);

    extra.setInserted(false);
    EXPECT_FALSE(extra.panel()->isVisible());
    EXPECT_FALSE(panelBus.interface()->isServiceRegistered(second).value());
}
