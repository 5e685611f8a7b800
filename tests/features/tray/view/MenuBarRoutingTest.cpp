#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

#include "app/AppHarness.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/RootView.h"
#include "features/tray/model/MenuBarNavigation.h"
#include "features/tray/view/MenuBarPanel.h"
#include "features/tray/view/MenuBarView.h"

using velnor::test::AppHarness;
using namespace velnor::ui;

namespace {

void onboarded(velnor::platform::MemoryUserDefaults& d) {
    d.setValue(RootView::kOnboardingKey, true);
    d.setValue(VelnorApp::kMenuBarEnabledKey, true);
}

// Opens the tray panel as a click on the icon would.
MenuBarView& openPanel(AppHarness& h) {
    h.app().menuBarExtra().togglePanel(QRect(600, 0, 22, 22));
    MenuBarPanel* panel = h.app().menuBarExtra().panel();
    EXPECT_TRUE(panel && panel->isVisible());
    return *panel->view();
}

ContentView* content(AppHarness& h) {
    MainWindow* w = h.app().mainWindow();
    return w ? w->rootView()->contentView() : nullptr;
}

}  // namespace

// A row click with no main window yet: the panel closes, the window is made and shows the
// row's section with an empty detail path; nothing stays pending.
TEST(MenuBarRouting, OpensTheSectionInANewWindow) {
    AppHarness h(onboarded);
    h.sampleOnce();
    ASSERT_FALSE(h.app().mainWindow());
    MenuBarView& view = openPanel(h);
    EXPECT_TRUE(view.isLive());
    view.openSection(MenuBarItem::thermal);
    EXPECT_FALSE(h.app().menuBarExtra().panel()->isVisible());
    EXPECT_FALSE(view.isLive());
    ASSERT_TRUE(h.app().mainWindow());
    EXPECT_TRUE(h.app().mainWindow()->isVisible());
    ASSERT_TRUE(content(h));
    EXPECT_EQ(content(h)->selection(), Section::cpu);
    EXPECT_TRUE(content(h)->detailPath().isEmpty());
    EXPECT_FALSE(h.services().menuBarNav.pendingSection());
}

// Hidden, minimised, or showing a pushed detail elsewhere: the window comes back on the row's
// section, and the same row twice is applied twice.
TEST(MenuBarRouting, BringsBackAHiddenOrMinimisedWindow) {
    AppHarness h(onboarded);
    h.sampleOnce();
    h.app().showMainWindow();
    MainWindow* window = h.app().mainWindow();
    ContentView* view = content(h);
    ASSERT_TRUE(view);
    view->setSelection(Section::memory);
    view->pushSection(Section::disk);

    window->hide();
    openPanel(h).openSection(MenuBarItem::wellness);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(view->selection(), Section::dashboard);
    EXPECT_TRUE(view->detailPath().isEmpty());

    window->showMinimized();
    view->setSelection(Section::network);
    openPanel(h).openSection(MenuBarItem::wellness);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(view->selection(), Section::dashboard);
    EXPECT_EQ(h.app().mainWindow(), window);  // no second window

    // "Open Velnor" shows the window without touching the selection.
    view->setSelection(Section::gpu);
    openPanel(h).openButton()->click();
    EXPECT_EQ(view->selection(), Section::gpu);
    EXPECT_FALSE(h.app().menuBarExtra().panel()->isVisible());
}

// During the welcome the request waits; a second click on the same row sends no second notice;
// the request is applied once when the main content arrives.
TEST(MenuBarRouting, RequestWaitsForTheMainContent) {
    AppHarness h([](auto& d) { d.setValue(VelnorApp::kMenuBarEnabledKey, true); });
    h.sampleOnce();
    QSignalSpy notices(&h.services().menuBarNav, &MenuBarNavigation::pendingSectionChanged);
    openPanel(h).openSection(MenuBarItem::battery);
    ASSERT_TRUE(h.app().mainWindow());
    EXPECT_FALSE(content(h));  // the welcome shows
    EXPECT_EQ(h.services().menuBarNav.pendingSection(), Section::battery);
    openPanel(h).openSection(MenuBarItem::battery);
    EXPECT_EQ(notices.count(), 1);

    h.defaults.setValue(RootView::kOnboardingKey, true);
    AppHarness::settle();
    ASSERT_TRUE(content(h));
    EXPECT_EQ(content(h)->selection(), Section::battery);
    EXPECT_FALSE(h.services().menuBarNav.pendingSection());
    EXPECT_EQ(notices.count(), 2);  // set, then cleared
}

// Quitting with the last window is off only while the icon sits on a live tray host; a host
// that leaves while no window shows brings the window back.
TEST(MenuBarRouting, QuitOnLastWindowFollowsTheTrayHost) {
    AppHarness h([](auto& d) { d.setValue(RootView::kOnboardingKey, true); });
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->quitOnLastWindowClosed());  // not inserted, no host

    h.defaults.setValue(VelnorApp::kMenuBarEnabledKey, true);
    EXPECT_TRUE(app->quitOnLastWindowClosed());  // inserted, but nothing to show it
    EXPECT_FALSE(h.app().menuBarExtra().isShownInTray());

    h.trayHost.setHostPresent(true);  // a panel starts after the app
    EXPECT_TRUE(h.app().menuBarExtra().isShownInTray());
    EXPECT_FALSE(app->quitOnLastWindowClosed());

    // The item is turned off with no window shown: the window is the only way left.
    EXPECT_FALSE(h.app().mainWindow());
    h.defaults.setValue(VelnorApp::kMenuBarEnabledKey, false);
    EXPECT_TRUE(app->quitOnLastWindowClosed());
    ASSERT_TRUE(h.app().mainWindow());
    EXPECT_TRUE(h.app().mainWindow()->isVisible());
    h.defaults.setValue(VelnorApp::kMenuBarEnabledKey, true);
    EXPECT_FALSE(app->quitOnLastWindowClosed());

    // The host leaves with no window shown: the window comes back.
    h.app().mainWindow()->hide();
    openPanel(h);
    h.trayHost.setHostPresent(false);
    EXPECT_TRUE(app->quitOnLastWindowClosed());
    EXPECT_FALSE(h.app().menuBarExtra().panel()->isVisible());
    EXPECT_TRUE(h.app().mainWindow()->isVisible());

    // With the window already shown, a host coming and going changes only the rule.
    h.trayHost.setHostPresent(true);
    EXPECT_FALSE(app->quitOnLastWindowClosed());
    h.app().mainWindow()->hide();
    h.app().mainWindow()->show();
    h.trayHost.setHostPresent(false);
    EXPECT_TRUE(app->quitOnLastWindowClosed());
    app->setQuitOnLastWindowClosed(false);  // the test runner keeps its own rule
}

// "Quit" closes the panel and asks to quit once, however often it is pressed.
TEST(MenuBarRouting, QuitQuitsOnce) {
    AppHarness h(onboarded);
    QSignalSpy quits(&h.app().menuBarExtra(), &MenuBarExtra::quitRequested);
    MenuBarView& view = openPanel(h);
    view.quitButton()->click();
    view.quit();
    EXPECT_EQ(quits.count(), 1);
    EXPECT_FALSE(h.app().menuBarExtra().panel()->isVisible());
}
