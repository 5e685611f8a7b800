// The MONITORING, APPEARANCE, SYSTEM TRAY and DIAGNOSTICS cards: what each control stores, the
// two side effects that only the user's own switching on starts, and how the cards follow the
// store when someone else writes it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <limits>

#include "app/AppHarness.h"
#include "app/ContentView.h"
#include "app/RootView.h"
#include "features/settings/model/ResetEverything.h"
#include "features/settings/view/MenuBarItemsSheet.h"
#include "features/settings/view/SettingsView.h"
#include "features/settings/view/ThemeSheet.h"
#include "features/welcome/view/WelcomeView.h"
#include "insights/HistoryService.h"
#include "kit/ConfirmationSheet.h"
#include "kit/HardwareWidgets.h"
#include "kit/ToggleSwitch.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeDesktopServices.h"
#include "support/Screenshot.h"
#include "theme/ThemeService.h"
#include "update/UpdateService.h"
#include "update/UsageEvents.h"
#include "update/VendorServer.h"

using namespace velnor;
using namespace velnor::settings;
using namespace std::chrono_literals;

namespace {

// Each test calls make() before anything else, some of them once per case. The helpers below read
// whatever harness is current, so their counts start afresh with every make(), and a widget
// pointer taken from the view is dead after the next one.
class SettingsPreferencesTest : public ::testing::Test {
protected:
    // The seeds go in first and `prepare` last, so a test can overwrite any of them; the
    // diagnostics test replaces the address and token this way.
    void make(const std::function<void(platform::MemoryUserDefaults&)>& prepare = {}) {
        // The old view is built on the old harness's services, and assigning the new harness
        // destroys the old one. The view therefore has to go first.
        view.reset();
        harness = std::make_unique<test::AppHarness>([&](platform::MemoryUserDefaults& d) {
            d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
            d.setValue(update::UpdateService::kAutoCheckKey, false);
            // Somewhere to send diagnostics to (no update check runs: the switch is off).
            d.setValue(update::VendorServer::kURLKey, QStringLiteral("http://127.0.0.1:9"));
            d.setValue(update::VendorServer::kTokenKey, QStringLiteral("event-token"));
            if (prepare)
                prepare(d);
        });
        auto& s = harness->services();
        SettingsView::Environment env = harness->settingsEnvironment(opener);
        env.notifications = &s.notifications;
        env.sendUsageEvent = s.sendUsageEvent;
        // Says yes within the same call, so no sheet opens from this view. The reset test drops
        // this view and answers the real sheet in the main window instead.
        env.prompts.confirmReset = [](QWidget*, std::function<void(bool)> answer) { answer(true); };
        // Counted once the harness is up but before the view exists. Whatever was posted during
        // startup is left out, and events() minus this number is what the view and the test's own
        // actions caused.
        eventsBeforeView = harness->usageEvents.size();
        view = std::make_unique<SettingsView>(env);
        view->resize(900, 1000);
        // The view still counts as shown and gets laid out, but no window appears on the desktop.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        QApplication::processEvents();
    }
    platform::MemoryUserDefaults& defaults() { return harness->defaults; }
    int permissionRequests() const { return harness->notifier.authorizationRequests; }
    size_t events() const { return harness->usageEvents.size(); }

    // Members are destroyed in reverse order, so the view goes before the opener and the harness
    // that its environment refers to. Keep the view declared after both.
    std::unique_ptr<test::AppHarness> harness;
    test::FakeUrlOpener opener;
    std::unique_ptr<SettingsView> view;
    size_t eventsBeforeView = 0;
};

TEST_F(SettingsPreferencesTest, RefreshRateMarksTheStoredChoiceOrNone) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        // Empty means the key is not written at all. That is a case of its own, beside a value
        // that is there but cannot be read as a number.
        std::optional<QVariant> stored;
        // Index into refreshRateOptions(), or empty when no option is marked. Absent and
        // unreadable values fall back to option 0, while a number that is not on the list marks
        // nothing.
        std::optional<int> marked;
    };
    const Case cases[] = {
        {"absent", std::nullopt, 0},
        {"two seconds", 2.0, 1},
        {"five, as text read back from the file", QStringLiteral("5"), 2},
        {"unlisted number", 3.0, std::nullopt},
        {"half a second", 0.5, std::nullopt},
        {"infinite", inf, std::nullopt},
        {"not a number", std::nan(""), std::nullopt},
        {"text", QStringLiteral("fast"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for every case, so the value is already stored when the view first reads
        // it.
        make([&](platform::MemoryUserDefaults& d) {
            if (c.stored)
                d.setValue(prefkeys::refreshInterval, *c.stored);
        });
        EXPECT_EQ(view->markedRefreshRate(), c.marked);
        // The label is looked up only when there is a mark; without one the button must be blank.
        // A stored 3.0, for example, gives no mark and an empty text.
        EXPECT_EQ(view->refreshRateButton()->text(),
                  c.marked ? SettingsView::refreshRateOptions()[*c.marked].label : QString());
        // Sampling runs every second unless a choice of 2 or 5 s is stored.
        const auto period = harness->app().monitor().period();
        // An empty mark equals neither 1 nor 2, so 3.0, 0.5, infinity and NaN all expect one
        // second, the same as option 0.
        EXPECT_EQ(period, c.marked == 1 ? 2s : c.marked == 2 ? 5s : 1s);
    }

    // A choice is stored and the sampling hub takes it up; the store written from elsewhere
    // moves the mark and the period.
    const QList<QAction*> actions = view->refreshRateMenu()->actions();
    // These actions belong to the view left by the last case, which stored "fast". The check stops
    // the test before the indexing below could run past the list.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[2]->text(), "Every 5 seconds");
    actions[2]->trigger();
    EXPECT_EQ(defaults().value(prefkeys::refreshInterval), QVariant(5.0));
    EXPECT_EQ(view->markedRefreshRate(), 2);
    EXPECT_EQ(view->refreshRateButton()->text(), "Every 5 seconds");
    EXPECT_EQ(harness->app().monitor().period(), 5s);
    actions[1]->trigger();
    EXPECT_EQ(harness->app().monitor().period(), 2s);
    // 7 is not among the choices, so the mark disappears and the period drops from 2 s back to 1 s
    // instead of keeping the last valid choice.
    defaults().setValue(prefkeys::refreshInterval, 7.0);
    EXPECT_EQ(view->markedRefreshRate(), std::nullopt);
    EXPECT_EQ(harness->app().monitor().period(), 1s);
}

TEST_F(SettingsPreferencesTest, OnlyTheUsersOwnSwitchingOnAsksOrSends) {
    make();
    // Copied because the second make() below overwrites eventsBeforeView with the count of another
    // harness.
    const size_t launchEvents = eventsBeforeView;
    struct Step {
        const char* what;
        std::function<void()> act;
        // Running total since make(), not the number for this step: alerts on gives 1, off leaves
        // it at 1, on again gives 2.
        int requests;
        // Running total as well, counted from launchEvents.
        size_t sent;
    };
    ui::ToggleSwitch* alerts = view->alertsSwitch();
    ui::ToggleSwitch* share = view->shareDiagnosticsSwitch();
    // The order matters, as each step starts from the state the one before it left. "Sharing on
    // from elsewhere" leaves the switch on with the total still at 1, so the two clicks of the
    // last step turn it off and then on, and only the second one sends, giving 2.
    const Step steps[] = {
        {"alerts on", [&] { alerts->click(); }, 1, 0},
        {"alerts off", [&] { alerts->click(); }, 1, 0},
        {"alerts on again", [&] { alerts->click(); }, 2, 0},
        {"alerts off from elsewhere",
         [&] { defaults().setValue(prefkeys::notificationsEnabled, false); }, 2, 0},
        {"alerts on from elsewhere",
         [&] { defaults().setValue(prefkeys::notificationsEnabled, true); }, 2, 0},
        {"sharing on", [&] { share->click(); }, 2, 1},
        {"sharing off", [&] { share->click(); }, 2, 1},
        {"sharing on from elsewhere",
         [&] { defaults().setValue(prefkeys::shareDiagnostics, true); }, 2, 1},
        {"sharing off and on by the user", [&] { share->click(), share->click(); }, 2, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(permissionRequests(), step.requests);
        EXPECT_EQ(events() - launchEvents, step.sent);
        // The switches show the store, whoever wrote it.
        EXPECT_EQ(alerts->isChecked(), defaults().boolValue(prefkeys::notificationsEnabled, false));
        EXPECT_EQ(share->isChecked(), defaults().boolValue(prefkeys::shareDiagnostics, false));
    }
    // Being above the launch count means there is at least one event, so back() below is valid.
    ASSERT_GT(events(), launchEvents);
    // Refers into the current harness's list, so path and body must not be used after the next
    // make().
    const auto& [path, body] = harness->usageEvents.back();
    EXPECT_EQ(path, "/api/events");
    EXPECT_EQ(body, update::launchEventBody());

    // Opened with sharing and alerts already on: nothing is sent or asked.
    make([](platform::MemoryUserDefaults& d) {
        d.setValue(prefkeys::shareDiagnostics, true);
        d.setValue(prefkeys::notificationsEnabled, true);
    });
    EXPECT_TRUE(view->shareDiagnosticsSwitch()->isChecked());
    EXPECT_TRUE(view->alertsSwitch()->isChecked());
    EXPECT_EQ(permissionRequests(), 0);
    // Compared with the count of this second harness; launchEvents belongs to the first and would
    // mean nothing here.
    EXPECT_EQ(events(), eventsBeforeView);
}

// Without a server address and an event token nothing could be sent: the row says so and the
// switch shows off and cannot be turned on, whatever is stored; the stored choice stays.
TEST_F(SettingsPreferencesTest, DiagnosticsWithoutAServerAndTokenSaySoAndCannotBeTurnedOn) {
    const QString sends = QStringLiteral(
        "Sends anonymized logs and aggregate usage counts to help improve Velnor. No personal "
        "content or device identifiers.");
    const QString none = QStringLiteral(
        "No diagnostics server is configured for this copy of Velnor, so it never sends "
        "diagnostics.");
    const struct Case {
        const char* what;
        QString url;
        QString token;
        bool configured;
    } cases[] = {
        {"both", "https://events.example.com", "event-token", true},
        {"no address", "", "event-token", false},
        {"an address not allowed", "http://events.example.com", "event-token", false},
        {"no token", "https://events.example.com", "", false},
        {"neither", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs after the fixture's seeds and so replaces its address and token. Sharing is stored
        // as on in every case, which lets the switch differ from the store where nothing can be
        // sent.
        make([&](platform::MemoryUserDefaults& d) {
            d.setValue(update::VendorServer::kURLKey, c.url);
            d.setValue(update::VendorServer::kTokenKey, c.token);
            d.setValue(prefkeys::shareDiagnostics, true);
        });
        ui::ToggleSwitch* share = view->shareDiagnosticsSwitch();
        EXPECT_EQ(view->diagnosticsCaptionText(), c.configured ? sends : none);
        EXPECT_EQ(share->isEnabled(), c.configured);
        EXPECT_EQ(share->isChecked(), c.configured);
        // The store moves the switch only where it can send; the stored choice is kept.
        defaults().setValue(prefkeys::shareDiagnostics, false);
        // Writing off and then on makes the value really change twice and ends where it began, so
        // one expectation fits: on where configured, off elsewhere.
        defaults().setValue(prefkeys::shareDiagnostics, true);
        EXPECT_EQ(share->isChecked(), c.configured);
        // Two clicks bring a working switch back to on: the first stores off, the second stores on
        // and sends. A disabled switch ignores both, so the stored "on" survives either way.
        QTest::mouseClick(share, Qt::LeftButton);
        QTest::mouseClick(share, Qt::LeftButton);
        EXPECT_TRUE(defaults().boolValue(prefkeys::shareDiagnostics, false));
        // The one event comes from the second click. Opening with sharing on and the two writes
        // from elsewhere add none.
        EXPECT_EQ(events() - eventsBeforeView, c.configured ? 1u : 0u);
    }
}

TEST_F(SettingsPreferencesTest, BinaryUnitsAndTheTraySwitchStoreAndCustomizeFollowsTheSwitch) {
    make();
    view->binaryUnitsSwitch()->click();
    EXPECT_TRUE(defaults().boolValue(prefkeys::preferBinaryUnits, false));

    // make() stores nothing for the tray, so this is the state of a first start: switch off and
    // "Customize Items" hidden.
    EXPECT_FALSE(view->menuBarSwitch()->isChecked());
    EXPECT_FALSE(view->showsCustomizeItems());
    view->menuBarSwitch()->click();
    EXPECT_TRUE(defaults().boolValue(prefkeys::menuBarEnabled, false));
    EXPECT_TRUE(view->showsCustomizeItems());

    // Attached after the switch was used, so it counts changes of the sheet flag alone: one for
    // opening and one more for closing.
    QSignalSpy asked(view.get(), &SettingsView::showMenuBarItemsChanged);
    view->customizeItemsRow()->click();
    EXPECT_TRUE(view->showMenuBarItems());
    ASSERT_EQ(asked.count(), 1);
    view->setShowMenuBarItems(false);  // the sheet closing
    EXPECT_EQ(asked.count(), 2);

    // Written past the switch, as another part of the app would do it; both the switch and the row
    // that depends on it have to follow.
    defaults().setValue(prefkeys::menuBarEnabled, false);
    EXPECT_FALSE(view->menuBarSwitch()->isChecked());
    EXPECT_FALSE(view->showsCustomizeItems());
}

TEST_F(SettingsPreferencesTest, ResetTileLayoutWritesTheFourKeysInOrderWithoutAsking) {
    // Values of the wrong type or form under all four keys, so the reset has to overwrite what is
    // there whether or not it can be read.
    make([](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("dashboardZoneOrder"), QString::fromLatin1(",,:zz:\x01"));
        d.setValue(QStringLiteral("hiddenZones"), 42);
        d.setValue(QStringLiteral("tileSizes"), QByteArray("\xff\xfe"));
        d.setValue(QStringLiteral("tileStyleVariants"), QStringLiteral("cpu=?"));
    });
    QStringList written;
    // Connected after make(), so the seeds are not recorded. The slot runs directly within each
    // write, and the list is complete when click() returns.
    QObject::connect(&defaults(), &platform::UserDefaults::valueChanged,
                     [&](const QString& key) { written << key; });
    view->resetTileLayoutRow()->click();
    // Comparing the whole list checks the order, that each key is written just once, and that no
    // other key is touched.
    EXPECT_EQ(written,
              QStringList({"dashboardZoneOrder", "tileSizes", "hiddenZones", "tileStyleVariants"}));
    EXPECT_EQ(
        defaults().value("dashboardZoneOrder"),
        QVariant(QStringLiteral("cpu,gpu,memory,disk,network,thermal,energy,battery,processes")));
    // The zone order gets its full default list, while these three keys are written as empty
    // strings.
    for (const char* key : {"hiddenZones", "tileSizes", "tileStyleVariants"})
        EXPECT_EQ(defaults().value(key), QVariant(QString())) << key;
}

TEST_F(SettingsPreferencesTest, TheThemeRowShowsTheActivePaletteOrTide) {
    // The stored preset names a custom theme that does not exist here, so the row must fall back
    // to Tide in both name and swatch.
    make([](platform::MemoryUserDefaults& d) {
        d.setValue(theme::themekeys::activePreset, QStringLiteral("custom-gone-1"));
    });
    theme::ThemeService& themes = harness->services().theme;
    EXPECT_EQ(view->themeNameText(), "Tide");
    EXPECT_EQ(view->themeSwatchColor(), theme::ThemePalette::tide().accent());

    themes.selectPreset(theme::ThemePalette::nocturne());
    EXPECT_EQ(view->themeNameText(), "Nocturne");
    const theme::ThemePalette mine =
        themes.addCustomTheme(QStringLiteral("Ember"), theme::Color{0.9, 0.3, 0.1});
    themes.selectPreset(mine);
    EXPECT_EQ(view->themeNameText(), "Ember");
    EXPECT_EQ(view->themeSwatchColor(), mine.accent());

    QSignalSpy asked(view.get(), &SettingsView::showThemePickerChanged);
    view->themeRow()->click();
    EXPECT_TRUE(view->showThemePicker());
    EXPECT_EQ(asked.count(), 1);
    // Only the sheet changes the theme.
    EXPECT_EQ(themes.activePresetID(), mine.id);

    // The row opened the sheet over the window; closing the sheet clears the flag.
    auto* sheet = view->window()->findChild<ThemeSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    sheet->close();
    // Lets anything the closing sheet has queued run before the flag is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->showThemePicker());
    EXPECT_EQ(asked.count(), 2);
}

TEST_F(SettingsPreferencesTest, CustomizeItemsOpensTheTraySheetUntilDone) {
    // With the tray switch off the row is hidden, so it is stored as on before the screen is
    // built.
    make([](platform::MemoryUserDefaults& d) { d.setValue(prefkeys::menuBarEnabled, true); });
    QSignalSpy asked(view.get(), &SettingsView::showMenuBarItemsChanged);
    view->customizeItemsRow()->click();
    EXPECT_TRUE(view->showMenuBarItems());
    auto* sheet = view->window()->findChild<MenuBarItemsSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // A second request while it is open opens no second sheet.
    view->setShowMenuBarItems(true);
    EXPECT_EQ(view->window()->findChildren<MenuBarItemsSheet*>().size(), 1);

    // The sheet works on the screen's store.
    sheet->choices().setVisible(ui::MenuBarItem::cpu, false);
    // This test stored no list of hidden items, yet hiding cpu writes battery too: battery is
    // hidden by default, and the first change stores the default along with it.
    EXPECT_EQ(defaults().stringValue(ui::menubarkeys::hiddenItems), QStringLiteral("battery,cpu"));

    sheet->doneButton()->click();
    // Qt may hold back deferred deletions while no event loop is running, so they are delivered by
    // hand. `sheet` must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view->showMenuBarItems());
    // One for opening and one for Done; the repeated request while the sheet was open did not
    // signal.
    EXPECT_EQ(asked.count(), 2);
    EXPECT_TRUE(view->window()->findChildren<MenuBarItemsSheet*>().isEmpty());

    // Cleared from outside, the flag closes the sheet.
    view->setShowMenuBarItems(true);
    ASSERT_NE(view->window()->findChild<MenuBarItemsSheet*>(), nullptr);
    view->setShowMenuBarItems(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->window()->findChildren<MenuBarItemsSheet*>().isEmpty());
}

// The confirmed reset from the real screen in the main window: the screen makes way for the
// welcome in the middle of it and nothing touches it afterwards.
TEST_F(SettingsPreferencesTest, ConfirmedResetFromTheWindowShowsTheWelcome) {
    // Seeds both sides of the reset: a sign-in that has to go and a device ID that has to stay.
    // Sharing is on so that an event wrongly posted during the reset would show in the count.
    make([](platform::MemoryUserDefaults& d) {
        d.setValue(prefkeys::shareDiagnostics, true);
        d.setValue(QStringLiteral("velnor.deviceID"), QStringLiteral("KEEP-ME"));
        d.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("icloud.u1"));
    });
    // Leaves the window's own settings screen as the only one that reacts to the reset.
    view.reset();
    auto& services = harness->services();
    ASSERT_TRUE(services.remoteService.isSignedIn());
    // A local, so it is destroyed before the fixture's harness, whose services it uses.
    auto root = std::make_unique<ui::RootView>(services);
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->resize(1100, 800);
    root->show();
    QApplication::processEvents();
    ui::ContentView* content = root->findChild<ui::ContentView*>();
    ASSERT_TRUE(content);
    content->openSettings();
    QApplication::processEvents();
    // Becomes null when the screen is deleted, which is how the test sees below that the screen is
    // gone; a plain pointer would dangle.
    QPointer<SettingsView> screen = root->findChild<SettingsView*>();
    ASSERT_TRUE(screen);

    const size_t before = events();
    // Read before the reset for the comparison at the end; make() stored this switch as off.
    const int update = services.updateService.autoCheckEnabled();
    // The question is the app's own sheet over the window: answer it as a user would.
    screen->resetButton()->click();
    auto* sheet = root->findChild<ui::ConfirmationSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Reset Velnor?");
    EXPECT_EQ(sheet->button(0)->text(), "Reset Everything");
    sheet->button(0)->click();
    // First the queued work runs, then the pending deletions are delivered; without both, the old
    // screen could still exist when it is checked.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(screen);
    EXPECT_TRUE(root->findChild<ui::WelcomeView*>());
    EXPECT_FALSE(services.remoteService.isSignedIn());
    EXPECT_EQ(defaults().stringValue("velnor.deviceID"), "KEEP-ME");
    EXPECT_FALSE(defaults().contains("hasCompletedOnboarding"));
    EXPECT_TRUE(services.history.samples().empty());
    // The welcome's box follows the cleared setting without posting anything.
    EXPECT_EQ(events(), before);
    // The update service keeps what it holds in memory.
    EXPECT_EQ(services.updateService.autoCheckEnabled(), update);
}

// The four cards, switches on and off, "Customize Items" shown and hidden, light and dark.
// The narrow two-column layout has the least room beside the refresh-rate title: every choice
// still shows whole, and the title yields by wrapping, never by being cut.
TEST_F(SettingsPreferencesTest, RefreshRateChoiceAndTitleShowWholeInEveryLayout) {
    make([](platform::MemoryUserDefaults& d) { d.setValue(prefkeys::refreshInterval, 2.0); });
    for (const int width : {560, 700, 980}) {
        view->resize(width, 1300);
        QApplication::processEvents();
        QToolButton* button = view->refreshRateButton();
        const QFontMetrics fm(button->font());
        // Measures every choice, not just the stored one, since the button has to hold whichever
        // the user picks. The 22 pixels are room the button needs beside the text.
        for (const auto& option : SettingsView::refreshRateOptions())
            EXPECT_LE(fm.horizontalAdvance(option.label) + 22, button->width())
                << option.label.toStdString() << " at " << width;
        const auto* row = qobject_cast<SettingsRow*>(button->parentWidget());
        ASSERT_NE(row, nullptr);
        const ui::hw::TextLine* title = row->titleLine();
        const QFontMetrics titleFm(title->font());
        // Lines wrap between words, so a single word wider than the title would be cut even though
        // the title wraps.
        for (const QString& word : title->text().split(u' '))
            EXPECT_LE(titleFm.horizontalAdvance(word), title->width()) << width;
        // heightForWidth() is the height the wrapped text needs at this width; anything less would
        // cut off its last line.
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << width;
        EXPECT_LE(title->geometry().right(), button->geometry().left()) << width;
    }
}

TEST_F(SettingsPreferencesTest, Screenshots) {
    struct State {
        const char* name;
        bool on;
    };
    // Two states, each in light and dark and at two sizes, make eight pictures.
    for (const State& state : {State{"off", false}, State{"on", true}}) {
        make([&](platform::MemoryUserDefaults& d) {
            d.setValue(prefkeys::preferBinaryUnits, state.on);
            d.setValue(prefkeys::notificationsEnabled, state.on);
            d.setValue(prefkeys::menuBarEnabled, state.on);
            d.setValue(prefkeys::shareDiagnostics, state.on);
            // 2.0 shows a marked choice, while 3.0 is not on the list and shows the button without
            // text.
            d.setValue(prefkeys::refreshInterval, state.on ? 2.0 : 3.0);
            // Switched off, there is no server to send diagnostics to either: its row says so.
            if (!state.on)
                d.setValue(update::VendorServer::kURLKey, QString());
            if (state.on)
                d.setValue(theme::themekeys::activePreset, QStringLiteral("solstice"));
        });
        // An offered update would put its card at the top of the column and push these cards down.
        harness->services().updateService.setAvailable(std::nullopt);
        for (const bool dark : {false, true})
            for (const QSize size : {QSize(980, 1000), QSize(560, 1300)}) {
                const QImage image = test::renderWidget(*view, size, dark);
                // An empty result counts as a failed save. The names keep the pictures apart, for
                // example settings-preferences-on-dark-560.
                ASSERT_FALSE(
                    test::saveScreenshot(image, QStringLiteral("settings-preferences-%1-%2-%3")
                                                    .arg(state.name, dark ? "dark" : "light")
                                                    .arg(size.width()))
                        .isEmpty());
            }
    }
}

}  // namespace
