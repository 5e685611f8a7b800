/*
 * Runs the remote monitoring sheet on the app's services inside a test harness. make() chooses the
 * stored settings and builds the harness, list() publishes device records into the shared store
 * and has the service reread them, and open() puts a sheet on top of that service. The tests then
 * click or change the stores, and compare what the sheet shows with the service's lists, the
 * stored values and the recorded calls. make() has to run first, since the other helpers reach
 * through the harness it creates.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "app/AppHarness.h"
#include "engine/DeviceInfoService.h"
#include "features/settings/view/RemoteMonitorSheet.h"
#include "features/settings/view/SettingsView.h"
#include "kit/ConfirmationSheet.h"
#include "kit/SettingsKit.h"
#include "kit/ToggleSwitch.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeDesktopServices.h"
#include "support/InkContrast.h"
#include "support/Screenshot.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::settings;
using remote::BlockedDevice;
using Service = remote::RemoteMonitorService;
namespace dr = remote::devicerecord;

namespace {

// A device as it would publish itself. The age is turned into a "last seen" time when the record
// is written: in these tests 5 seconds reads as online and three hours as offline.
struct Listed {
    QString id, name, model, symbol;
    double age = 5;  // seconds since the device last published
};

// The model and symbol are fixed because the tests tell these entries apart by id.
BlockedDevice entry(const QString& id, const QString& name) {
    return {id, name, QStringLiteral("Pixel 8"), QStringLiteral("iphone")};
}

// What a device row shows.
struct Row {
    QString name, model, state;
    // Lets EXPECT_EQ compare whole vectors of rows, order included.
    bool operator==(const Row&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print a row when a comparison
// fails, so it has to stay in the same namespace as Row.
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.name.toStdString() << " | " << r.model.toStdString() << " | "
        << r.state.toStdString() << "}";
}

std::vector<Row> rows(const RemoteMonitorSheet& sheet) {
    std::vector<Row> out;
    for (DeviceLine* line : sheet.deviceRows())
        out.push_back({line->shownName(), line->shownModel(), line->stateText()});
    return out;
}

// Lists only the rows that are not hidden. The overload below does the same for the service's own
// list, so a test can hold the sheet and the service to the same expected ids.
QStringList ids(const QList<RemovedDeviceRow*>& list) {
    QStringList out;
    for (RemovedDeviceRow* row : list)
        if (!row->isHidden())
            out << row->device().id;
    return out;
}

QStringList ids(const QList<BlockedDevice>& list) {
    QStringList out;
    for (const BlockedDevice& d : list)
        out << d.id;
    return out;
}

// The app's services in virtual time with the stored settings a test chooses; the sheet on top.
class RemoteMonitorSheetTest : public ::testing::Test {
protected:
    // The defaults describe a signed-in user with monitoring on and no removed devices, so
    // make({}) is the fully connected case. An empty `enabled` leaves the key unwritten, which is
    // a different case from a stored false.
    struct Setup {
        bool signedIn = true;
        std::optional<bool> enabled = true;
        QList<BlockedDevice> blocked = {};
        QList<BlockedDevice> removed = {};
    };
    void make(const Setup& setup) {
        // The old sheet works on the old harness's service, so it has to go before the harness is
        // replaced.
        sheet.reset();
        // Settings that a test leaves out are not written at all, so the service meets a missing
        // key and not an empty value.
        harness = std::make_unique<test::AppHarness>([&](platform::MemoryUserDefaults& d) {
            d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
            if (setup.enabled)
                d.setValue(Service::kEnabledKey, *setup.enabled);
            if (setup.signedIn)
                d.setValue(Service::kUserIDKey, QStringLiteral("icloud.u1"));
            if (!setup.blocked.isEmpty())
                d.setValue(Service::kBlockedKey, remote::encodeBlockedDevices(setup.blocked));
            if (!setup.removed.isEmpty())
                d.setValue(Service::kRemovedKey, remote::encodeBlockedDevices(setup.removed));
        });
        harness->time.advance(0ms);
        test::AppHarness::settle();
    }
    Service& service() { return harness->services().remoteService; }
    // Adds or overwrites one record per device. Records from earlier calls stay in the store, so a
    // second call with one device updates that one and keeps the others.
    void list(const QList<Listed>& devices) {
        // The records hold seconds since the epoch, taken from the harness's clock and not the
        // real one, so an age is exact however long the test takes.
        const double now = double(harness->time.now().toMSecsSinceEpoch()) / 1000.0;
        for (const Listed& l : devices)
            harness->shared.setExternally(dr::kRegistryPrefix + l.id,
                                          QJsonObject{{"deviceName", l.name},
                                                      {"modelName", l.model},
                                                      {"sfSymbol", l.symbol},
                                                      {"lastSeen", now - l.age}});
        // A changed record alone is not relied on to reach the sheet: the refresh makes the
        // service read the registry now.
        service().refreshDevices();
        test::AppHarness::settle();
    }
    // Replaces the sheet of an earlier call, so pointers to its rows and buttons end here.
    RemoteMonitorSheet& open() {
        sheet = std::make_unique<RemoteMonitorSheet>(service(), &harness->services().theme);
        sheet->setAttribute(Qt::WA_DontShowOnScreen);
        sheet->show();
        QApplication::processEvents();
        return *sheet;
    }
    // Counts the record deletions since the harness was built. Tests compare it with an earlier
    // count, not with zero.
    int unregisters() const {
        return int(std::count_if(harness->records.calls.begin(), harness->records.calls.end(),
                                 [](const auto& c) { return c.operation == "deleteRecord"; }));
    }

    // The harness is declared before the sheet and so destroyed after it, which keeps the service
    // alive as long as the sheet uses it.
    std::unique_ptr<test::AppHarness> harness;
    std::unique_ptr<RemoteMonitorSheet> sheet;
};

TEST(RemoteMonitorSheetHeight, FollowsWhichRemovedListsHaveEntries) {
    struct Case {
        bool blocked, removed;
        int height;
    };
    // One list with entries adds 120 to the base of 360, whichever list it is. Both together add
    // 220, not 240.
    for (const Case c : {Case{false, false, 360}, Case{true, false, 480}, Case{false, true, 480},
                         Case{true, true, 580}})
        EXPECT_EQ(RemoteMonitorSheet::sheetHeight(c.blocked, c.removed), c.height)
            << c.blocked << c.removed;
}

TEST_F(RemoteMonitorSheetTest, SectionsFollowTheSignInTheStoredSwitchAndTheDevices) {
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<bool> enabled;
        bool switchEnabled;
        bool connected;
    };
    // Being signed in decides whether the switch can be used, and the stored flag whether it is
    // on. They are independent: signed out with a stored "on" gives a switch that is on but
    // disabled. The connected section needs both.
    const Case cases[] = {
        {"signed out, switch on", false, true, false, false},
        {"signed out, never set", false, std::nullopt, false, false},
        {"signed in, switch off", true, false, true, false},
        {"signed in, never set", true, std::nullopt, true, false},
        {"signed in, switch on", true, true, true, true},
    };
    for (const Case& c : cases) {
        make({.signedIn = c.signedIn, .enabled = c.enabled});
        // Devices held by the service do not bring the section back while the switch is off.
        if (c.signedIn)
            list({{"D-1", "Studio", "Precision", "desktopcomputer"}});
        open();
        EXPECT_EQ(sheet->monitoringSwitch()->isEnabled(), c.switchEnabled) << c.name;
        // A flag that was never set counts as off.
        EXPECT_EQ(sheet->monitoringSwitch()->isChecked(), c.enabled.value_or(false)) << c.name;
        QList<FormSection*> expected{sheet->monitoringSection()};
        if (c.connected)
            expected << sheet->connectedSection();
        EXPECT_EQ(sheet->shownSections(), expected) << c.name;
        EXPECT_EQ(sheet->height(), 360) << c.name;
    }
}

TEST_F(RemoteMonitorSheetTest, DeviceRowsShowOnlineAndOfflineAndFollowTheList) {
    make({});
    open();
    // Nobody else publishes: the notice alone.
    EXPECT_FALSE(sheet->emptyDevicesNotice()->isHidden());
    EXPECT_TRUE(rows(*sheet).empty());

    // The second device has a name with markup and a line break, and a symbol that does not exist.
    // Neither keeps its row from appearing.
    list({{"D-1", "Studio", "Precision 3660", "desktopcomputer", 5},
          {"D-2", "Ada's <b>Phone</b>\nsecond line", "Pixel 8", "no.such.symbol", 3 * 3600}});
    EXPECT_TRUE(sheet->emptyDevicesNotice()->isHidden());
    // The markup is shown as typed and the line break becomes a space, so a name stays on one
    // line.
    EXPECT_EQ(rows(*sheet), (std::vector<Row>{
                                {"Studio", "Precision 3660", "Online"},
                                {"Ada's <b>Phone</b> second line", "Pixel 8", "Offline"},
                            }));
    EXPECT_EQ(sheet->height(), 360);

    // The device turns up again (and so leads the list): its row follows at the next refresh.
    list({{"D-2", "Ada's Phone", "Pixel 8", "iphone", 1}});
    // D-1 was not in the second call, but its record is still in the store, so it keeps its row
    // and moves to second place.
    EXPECT_EQ(rows(*sheet), (std::vector<Row>{
                                {"Ada's Phone", "Pixel 8", "Online"},
                                {"Studio", "Precision 3660", "Online"},
                            }));
}

// "Online" and "Offline" read at 4.5:1 on the section's box, light and dark, measured from the
// pixels they are painted in (the green dot beside "Online" keeps the plain green).
TEST_F(RemoteMonitorSheetTest, TheStateWordsReadOnTheirRows) {
    make({});
    // One device in each state, so both words are measured in both colour schemes.
    list({{"D-1", "Studio", "Precision 3660", "desktopcomputer", 5},
          {"D-2", "Phone", "Pixel 8", "iphone", 3 * 3600}});
    open();
    const QList<DeviceLine*> lines = sheet->deviceRows();
    ASSERT_EQ(lines.size(), 2);
    for (const bool dark : {false, true}) {
        const QImage image = test::renderWidget(*sheet, sheet->size(), dark);
        for (const DeviceLine* line : lines) {
            SCOPED_TRACE(line->stateText().toStdString() + (dark ? " dark" : " light"));
            const QRect word = line->stateTextRect();
            // An empty rectangle would leave no pixels to measure, so the test stops here instead
            // of judging a meaningless ratio.
            ASSERT_FALSE(word.isEmpty());
            // The word's rectangle is in the row's coordinates and the picture is of the whole
            // sheet, so its corner is mapped before measuring.
            const test::InkContrast read = test::inkContrast(
                image, QRect(line->mapTo(sheet.get(), word.topLeft()), word.size()));
            EXPECT_GE(read.ratio, 4.5)
                << read.ink.name().toStdString() << " on " << read.ground.name().toStdString();
        }
    }
}

TEST_F(RemoteMonitorSheetTest, OnlyTheUsersChangeOfTheSwitchReachesTheService) {
    make({.enabled = false});
    list({{"D-1", "Studio", "Precision", "desktopcomputer"}});
    open();
    // Taken after the setup, so that deletions made while the services started do not count.
    const int before = unregisters();

    // The user turns it on: stored at once, and the devices appear without waiting.
    QTest::mouseClick(sheet->monitoringSwitch(), Qt::LeftButton);
    // The fallback is the opposite of the expected value, so a key that was never written would
    // fail the check. The later check for "off" falls back to true for the same reason.
    EXPECT_TRUE(harness->defaults.boolValue(Service::kEnabledKey, false));
    EXPECT_EQ(sheet->shownSections(),
              (QList<FormSection*>{sheet->monitoringSection(), sheet->connectedSection()}));
    EXPECT_EQ(rows(*sheet).size(), 1u);

    // The stored flag turned off elsewhere moves the switch at the next redraw, without a call:
    // the service's "off" would take this device out of the registry.
    harness->defaults.setValue(Service::kEnabledKey, false);
    // The test changes the stored flag behind the sheet's back, so it asks for the redraw itself.
    sheet->redraw();
    EXPECT_FALSE(sheet->monitoringSwitch()->isChecked());
    EXPECT_EQ(sheet->shownSections(), QList<FormSection*>{sheet->monitoringSection()});
    // Lets pending work run before counting, so a deletion that was only queued would be noticed
    // too.
    test::AppHarness::settle();
    EXPECT_EQ(unregisters(), before);

    // The user's "off" does reach it.
    harness->defaults.setValue(Service::kEnabledKey, true);
    sheet->redraw();
    QTest::mouseClick(sheet->monitoringSwitch(), Qt::LeftButton);
    test::AppHarness::settle();
    EXPECT_FALSE(harness->defaults.boolValue(Service::kEnabledKey, true));
    // Exactly one more deletion: switching off by hand takes this device's record out once.
    EXPECT_EQ(unregisters(), before + 1);
}

TEST_F(RemoteMonitorSheetTest, ListButtonsActOnTheirRowsEntryAndTheHeightFollows) {
    make({.blocked = {entry("B-1", "Tablet"), entry("B-2", "Watch")}});
    open();
    // The sheet changes height with its lists, and each step checks that its top edge stays where
    // it was.
    const int top = sheet->y();
    EXPECT_EQ(sheet->shownSections(),
              (QList<FormSection*>{sheet->monitoringSection(), sheet->connectedSection(),
                                   sheet->removedSection()}));
    EXPECT_EQ(sheet->removedSection()->headerText(), "Removed Devices");
    EXPECT_EQ(sheet->removedSection()->footerText(),
              "\"Add Back\" restores the device. \"Delete\" permanently hides it even if it "
              "re-registers.");
    EXPECT_EQ(sheet->height(), 480);

    // A step names its button through a function, because the rows change with each click and the
    // button has to be looked up just before it is pressed. The lists and the height are those
    // expected after the click.
    struct Step {
        const char* what;
        std::function<QAbstractButton*()> button;
        QStringList blocked, removed;
        int height;
    };
    // The steps build on each other. Delete moves B-2 to the permanent list, so both sections show
    // at 580. Add Back drops B-1 from the first list, leaving one section at 480. Restore empties
    // the second list, which does not put B-2 back into the first, and the height returns to 360.
    const Step steps[] = {
        {"Delete on the second row",
         [&] { return sheet->removedRows()[1]->deleteButton(); },
         {"B-1"},
         {"B-2"},
         580},
        {"Add Back on the first row",
         [&] { return sheet->removedRows()[0]->addBackButton(); },
         {},
         {"B-2"},
         480},
        {"Restore",
         [&] { return sheet->permanentlyRemovedRows()[0]->restoreButton(); },
         {},
         {},
         360},
    };
    for (const Step& step : steps) {
        QAbstractButton* button = step.button();
        ASSERT_NE(button, nullptr) << step.what;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        // Every button acts at once: nothing asks first.
        EXPECT_FALSE(sheet->findChild<ui::ConfirmationSheet*>()) << step.what;
        // The service's lists are checked first and the sheet's rows after them, so a failure
        // tells a wrong action from a sheet that did not follow.
        EXPECT_EQ(ids(service().blockedDevices()), step.blocked) << step.what;
        EXPECT_EQ(ids(service().permanentlyRemovedDevices()), step.removed) << step.what;
        EXPECT_EQ(ids(sheet->removedRows()), step.blocked) << step.what;
        EXPECT_EQ(ids(sheet->permanentlyRemovedRows()), step.removed) << step.what;
        EXPECT_EQ(sheet->removedSection()->isHidden(), step.blocked.isEmpty()) << step.what;
        EXPECT_EQ(sheet->permanentlyRemovedSection()->isHidden(), step.removed.isEmpty())
            << step.what;
        EXPECT_EQ(sheet->height(), step.height) << step.what;
        EXPECT_EQ(sheet->y(), top) << step.what;
    }
}

TEST_F(RemoteMonitorSheetTest, ThisDeviceIsNotAmongTheRemovedAndDeleteActsAtOnce) {
    const BlockedDevice self{test::kThisDevice.deviceID, test::kThisDevice.deviceName,
                             test::kThisDevice.modelName, test::kThisDevice.sfSymbol};
    // The same name and model as this device, but another id and symbol. It is left out of the
    // sheet as well, so comparing ids alone would not be enough.
    const BlockedDevice twin{"OLD-ID", test::kThisDevice.deviceName, test::kThisDevice.modelName,
                             "laptopcomputer"};
    make({.blocked = {self, entry("B-1", "Tablet")}, .removed = {twin}});
    open();
    EXPECT_EQ(ids(sheet->removedRows()), QStringList{"B-1"});
    EXPECT_TRUE(sheet->permanentlyRemovedRows().isEmpty());
    EXPECT_TRUE(sheet->permanentlyRemovedSection()->isHidden());
    // Only the Tablet counts towards the height. The two left-out entries do not make their
    // sections appear.
    EXPECT_EQ(sheet->height(), 480);

    QTest::mouseClick(sheet->removedRows()[0]->deleteButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(sheet->findChild<ui::ConfirmationSheet*>());
    // Entries the sheet leaves out stay in the service's lists: deleting the Tablet moves that
    // entry alone and adds it behind the one already there.
    EXPECT_EQ(ids(service().blockedDevices()), QStringList{self.id});
    EXPECT_EQ(ids(service().permanentlyRemovedDevices()), QStringList({"OLD-ID", "B-1"}));
    EXPECT_EQ(ids(sheet->permanentlyRemovedRows()), QStringList{"B-1"});
    // The service still holds this device in the list, but no row is left to show, so the section
    // hides. The permanent section appears in its place and the height stays 480.
    EXPECT_TRUE(sheet->removedSection()->isHidden());
    EXPECT_EQ(sheet->height(), 480);
}

// Signed out, the switch is disabled and the sheet offers nothing else: monitoring cannot be
// switched on here without an account (the sign-in is in Settings' account card).
TEST_F(RemoteMonitorSheetTest, SignedOutTheSwitchIsDisabledAndNothingElseIsOffered) {
    make({.signedIn = false, .enabled = std::nullopt});
    open();
    EXPECT_FALSE(sheet->monitoringSwitch()->isEnabled());
    QStringList buttons;
    // findChildren() also returns nested and hidden buttons, so the list is narrowed to those
    // visible within the sheet. The switch is a button too and is left out by hand.
    for (auto* b : sheet->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(sheet.get()) && b != sheet->monitoringSwitch())
            buttons << b->text();
    EXPECT_EQ(buttons, QStringList{"Done"});
    QTest::mouseClick(sheet->monitoringSwitch(), Qt::LeftButton);
    // The click on the disabled switch must not write anything, not even a false: the key stays
    // missing, as for a user who never chose.
    EXPECT_FALSE(harness->defaults.contains(Service::kEnabledKey));
    EXPECT_FALSE(sheet->monitoringSwitch()->isChecked());
}

TEST_F(RemoteMonitorSheetTest, TwoHundredDevicesScrollInsideTheFixedSheetAndShrinkAway) {
    make({});
    QList<Listed> many;
    // The ids are padded to three digits, as in D-007. Odd devices were seen 5 seconds ago and
    // even ones two hours ago, so both states are in the long list.
    for (int i = 0; i < 200; ++i)
        many.append({QStringLiteral("D-%1").arg(i, 3, 10, QLatin1Char('0')),
                     QStringLiteral("Device %1").arg(i), QStringLiteral("Model"),
                     QStringLiteral("laptopcomputer"), i % 2 ? 5.0 : 7200.0});
    list(many);
    open();
    EXPECT_EQ(sheet->deviceRows().size(), 200);
    EXPECT_EQ(sheet->height(), 360);
    // The contents are taller than the visible part of the form, so the list scrolls while the
    // sheet keeps its height of 360.
    EXPECT_GT(sheet->form()->widget()->height(), sheet->form()->viewport()->height());

    // The other devices go quiet and drop out while the sheet is open.
    for (int i = 0; i < 200; ++i)
        harness->shared.remove(dr::kRegistryPrefix + many[i].id);
    service().refreshDevices();
    test::AppHarness::settle();
    EXPECT_TRUE(sheet->deviceRows().isEmpty());
    EXPECT_FALSE(sheet->emptyDevicesNotice()->isHidden());
}

// Opened from the REMOTE card's row, closed with "Done" or Return.
TEST_F(RemoteMonitorSheetTest, TheSettingsRowOpensItAndDoneOrReturnClosesIt) {
    make({});
    test::FakeUrlOpener opener;
    const SettingsView::Environment env = harness->settingsEnvironment(opener);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    // The window owns the view and is declared after the opener and the environment, so the view
    // is gone before they are.
    auto* view = new SettingsView(env, &window);
    window.resize(800, 900);
    window.show();
    QApplication::processEvents();
    // The second pass also shows that the row opens a new sheet after the first one was closed.
    for (const bool byReturn : {false, true}) {
        view->remoteRow()->click();
        QApplication::processEvents();
        EXPECT_TRUE(view->showRemoteMonitor());
        // A QPointer turns null when its object is destroyed, which is how the end of the loop can
        // tell a deleted sheet from a hidden one.
        QPointer<RemoteMonitorSheet> opened = window.findChild<RemoteMonitorSheet*>();
        ASSERT_FALSE(opened.isNull());
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(opened->windowModality(), Qt::WindowModal);
        EXPECT_EQ(opened->size(), QSize(420, 360));
        EXPECT_TRUE(opened->doneButton()->isDefault());
        if (byReturn)
            QTest::keyClick(opened.data(), Qt::Key_Return);
        else
            QTest::mouseClick(opened->doneButton(), Qt::LeftButton);
        test::AppHarness::settle();
        // Deletions requested with deleteLater() wait for the event loop, and processing events by
        // hand does not reliably run them, so they are sent explicitly before the pointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(view->showRemoteMonitor()) << byReturn;
        EXPECT_TRUE(opened.isNull()) << byReturn;
    }
}

TEST_F(RemoteMonitorSheetTest, ScreenshotsLightAndDark) {
    struct Scene {
        const char* name;
        Setup setup;
        QList<Listed> devices;
    };
    // Covers a recent device, one that is offline and has a long name, and another recent one. The
    // "removed" scene uses the first of them alone.
    const QList<Listed> two{
        {"D-1", "Studio Desk", "Precision 3660", "desktopcomputer", 5},
        {"D-2", "The Very Long Name Of A Machine In The Basement Server Room", "ThinkPad X1",
         "laptopcomputer", 3 * 3600},
        {"D-3", "Ada's Phone", "Pixel 8", "iphone", 20},
    };
    // Each scene is a stored setup plus the devices published on top of it. The two signed-out
    // scenes differ only in whether the switch was ever set.
    const Scene scenes[] = {
        {"signed-out", {.signedIn = false, .enabled = false}, {}},
        {"signed-out-new", {.signedIn = false, .enabled = std::nullopt}, {}},
        {"no-devices", {}, {}},
        {"devices", {}, two},
        {"removed",
         {.blocked = {entry("B-1", "Old Tablet"), entry("B-2", "Watch")},
          .removed = {entry("R-1", "Lost Phone")}},
         {two[0]}},
    };
    for (const Scene& scene : scenes) {
        make(scene.setup);
        if (!scene.devices.isEmpty())
            list(scene.devices);
        for (const bool dark : {false, true}) {
            // A local sheet per picture, not the fixture's. It is destroyed at the end of each
            // pass, before the next make() replaces the service and theme it was given.
            RemoteMonitorSheet shown(service(), &harness->services().theme);
            // The height follows the sheet's own lists: "removed" has entries in both and is drawn
            // at 580, the other scenes at 360.
            const QSize size(RemoteMonitorSheet::kWidth, shown.sheetHeight());
            const QImage image = test::renderWidget(shown, size, dark);
            const QString name = QStringLiteral("remote-monitor-sheet-%1-%2")
                                     .arg(QLatin1String(scene.name),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ASSERT_FALSE(test::saveScreenshot(image, name).isEmpty()) << scene.name;
            // The page colour fills the sheet's corner.
            EXPECT_EQ(image.pixelColor(2, size.height() - 2),
                      dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white))
                << scene.name;
        }
    }
}

}  // namespace
