/*
 * Runs the remote device screen on a whole application in virtual time and checks what it shows
 * against the state of the service behind it. The fixture builds the application with chosen
 * settings, writes device entries into the shared store, opens the view and reads its widgets back
 * by object name. A test must call make before list, open or service, since these go through the
 * harness it creates. After a change the tests settle, often after advancing the clock, because
 * the screen catches up through queued work and timers rather than inside the call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/AppHarness.h"
#include "app/ScreenServices.h"
#include "features/remote/view/RemoteDeviceDetail.h"
#include "features/remote/view/RemoteDeviceView.h"
#include "features/remote/view/RemoteScreenWidgets.h"
#include "features/remote/view/StackLayouts.h"
#include "kit/ConfirmationSheet.h"
#include "kit/HardwareWidgets.h"
#include "kit/ScreenBar.h"
#include "kit/SettingsKit.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
#include "support/FolderStepDriver.h"
#include "support/Screenshot.h"
#include "theme/RelativeDate.h"

using namespace std::chrono_literals;
using namespace velnor;
using remote::BlockedDevice;
using remote::RemoteDevice;
using remote::RemoteDeviceView;
using remote::monitorscreen::ScreenState;
using Service = remote::RemoteMonitorService;
namespace dr = remote::devicerecord;

namespace {

// One registry entry as a test states it. The age is turned into an absolute time when list()
// runs, so passing the same value again later makes the device look freshly seen. Without an age
// the device was seen just now.
struct Listed {
    QString id, name, model, symbol;
    double age = 0;  // seconds since last seen
};

// The screen on the whole app in virtual time, with the settings a test chooses.
class RemoteDeviceViewTest : public ::testing::Test {
protected:
    // Can be called again within a test to start over with a fresh application. An empty enabled
    // leaves the setting unwritten, which is a different case from writing false. The extra
    // function runs last, so it can also override the settings made here.
    void make(std::optional<bool> enabled, bool signedIn,
              std::function<void(platform::MemoryUserDefaults&)> more = {}) {
        // The view goes first because it was built on the services of the old harness.
        view.reset();
        harness.reset();
        harness = std::make_unique<test::AppHarness>([&](platform::MemoryUserDefaults& d) {
            d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
            if (enabled)
                d.setValue(Service::kEnabledKey, *enabled);
            if (signedIn)
                d.setValue(Service::kUserIDKey, QStringLiteral("icloud.u1"));
            if (more)
                more(d);
        });
        // No time passes here; it gives work that is already due its turn before the test begins.
        harness->time.advance(0ms);
    }
    Service& service() { return harness->services().remoteService; }
    // Seconds since the epoch with the milliseconds as a fraction, the form in which lastSeen is
    // written to the registry.
    double nowSeconds() const { return double(harness->time.now().toMSecsSinceEpoch()) / 1000.0; }
    // Adds entries or overwrites those with the same id, and leaves all other entries as they are.
    // A test that lists D-1 and later D-2 therefore has both in the registry. The refresh makes
    // the service read the entries at once.
    void list(const QList<Listed>& devices) {
        for (const Listed& l : devices)
            harness->shared.setExternally(dr::kRegistryPrefix + l.id,
                                          QJsonObject{{"deviceName", l.name},
                                                      {"modelName", l.model},
                                                      {"sfSymbol", l.symbol},
                                                      {"lastSeen", nowSeconds() - l.age}});
        service().refreshDevices();
        test::AppHarness::settle();
    }
    // Replaces a view that is already open. The new view is built before the old one is destroyed,
    // so for a moment both exist on the same service. The reference returned ends with the next
    // open, make or view.reset.
    RemoteDeviceView& open(QSize size = QSize(900, 800)) {
        view =
            std::make_unique<RemoteDeviceView>(ui::remoteDeviceEnvironmentOf(harness->services()));
        view->resize(size);
        // Must be set before show(). The widget then counts as shown and gets its show events and
        // layout, but no window appears on the screen.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        settle();
        return *view;
    }
    // Handling Qt events can queue further work in the application, so the harness settles once
    // before them and once after.
    void settle() {
        test::AppHarness::settle();
        QApplication::processEvents();
        test::AppHarness::settle();
    }
    // Asks for visibility relative to the view, so a widget under a hidden section is left out
    // while hiding the view itself changes nothing. The result keeps the order of findChildren,
    // which is that of the object tree and not of positions on the screen.
    template <typename T = QWidget>
    QList<T*> visible(const QString& name) const {
        QList<T*> shown;
        for (T* w : view->findChildren<T*>(name))
            if (w->isVisibleTo(view.get()))
                shown.append(w);
        return shown;
    }
    // Records a failure unless exactly one such widget is visible, but lets the test go on: with
    // several the first is returned, with none a null pointer. Callers that use the result
    // directly depend on the widget being there.
    template <typename T = QWidget>
    T* one(const QString& name) const {
        const QList<T*> all = visible<T>(name);
        EXPECT_EQ(all.size(), 1) << name.toStdString();
        return all.value(0);
    }
    // The list's elements in order, by name.
    QStringList listElements() const {
        // Goes through the layout instead of the child objects, because the layout holds the order
        // in which the elements are stacked. Spacers have no widget and are skipped, as are hidden
        // elements. Without a content widget or a layout the result is empty.
        QStringList names;
        QWidget* list = view->currentContent();
        if (!list || !list->layout())
            return names;
        for (int i = 0; i < list->layout()->count(); ++i)
            if (QWidget* w = list->layout()->itemAt(i)->widget(); w && w->isVisibleTo(list))
                names << w->objectName();
        return names;
    }
    QStringList tileNames() const {
        QStringList names;
        for (auto* tile : visible<remote::DeviceTile>(QStringLiteral("deviceTile")))
            names << tile->nameText();
        return names;
    }
    QStringList tileStatuses() const {
        QStringList statuses;
        for (auto* tile : visible<remote::DeviceTile>(QStringLiteral("deviceTile")))
            statuses << tile->statusText();
        return statuses;
    }
    // Returns null when no visible tile stands for this id, so callers check the result before
    // they use it.
    remote::DeviceTile* tileOf(const QString& id) const {
        for (auto* tile : visible<remote::DeviceTile>("deviceTile"))
            if (tile->deviceID() == id)
                return tile;
        return nullptr;
    }
    QStringList texts(const QString& name) const {
        QStringList out;
        for (auto* line : visible<ui::hw::TextLine>(name))
            out << line->text();
        return out;
    }
    // The assertion leaves just this helper: on a null button the failure is recorded and the
    // calling test continues. The button may be gone on return, since settling carries out the
    // rebuild its click can queue.
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        button->click();
        settle();
    }
    // A confirmation open over the screen, if any.
    ui::ConfirmationSheet* openSheet() const {
        // Searches from the window and not from the view, so that a sheet attached to the
        // top-level window is found as well.
        for (auto* sheet : view->window()->findChildren<ui::ConfirmationSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // Declared before the view on purpose. Members are destroyed in reverse order, so the view
    // goes while the services it uses still exist.
    std::unique_ptr<test::AppHarness> harness;
    std::unique_ptr<RemoteDeviceView> view;
};

// --- States ------------------------------------------------------------------------------------

TEST_F(RemoteDeviceViewTest, StateFollowsTheSettingThenSignInThenSelection) {
    // One combination of setting, sign-in and selection, with the state and the name of the
    // content widget it must lead to.
    struct Case {
        std::optional<bool> enabled;
        bool signedIn;
        bool select;
        ScreenState state;
        const char* content;
    };
    // Each row settles one question of precedence. A setting never written counts as off, and off
    // wins even when the user is signed in and a device is selected. A missing sign-in comes next,
    // and the selection decides between list and detail after both.
    const Case cases[] = {
        {std::nullopt, true, false, ScreenState::monitoringOff, "monitoringOffCard"},
        {false, true, true, ScreenState::monitoringOff, "monitoringOffCard"},
        {true, false, false, ScreenState::signIn, "signInCard"},
        {true, true, false, ScreenState::deviceList, "deviceList"},
        {true, true, true, ScreenState::deviceDetail, "deviceDetail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        make(c.enabled, c.signedIn);
        list({{"D-1", "Studio", "Mac Studio", "macstudio"}});
        // Selected before the view exists, so its first content has to come from the state the
        // service already holds and not from a change signal.
        if (c.select)
            service().select(service().remoteDevices().value(0));
        open();
        EXPECT_EQ(view->state(), c.state);
        ASSERT_TRUE(view->currentContent());
        EXPECT_EQ(view->currentContent()->objectName(), c.content);
        EXPECT_EQ(view->screenBar()->title(), "Remote Monitor");
        EXPECT_EQ(view->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        view.reset();
    }
}

TEST_F(RemoteDeviceViewTest, OffStateIgnoresTheServiceAndSettingIsReadAtTheNextRebuild) {
    make(false, true);
    list({{"D-1", "Studio", "Mac Studio", "macstudio"}});
    open();
    ASSERT_EQ(view->state(), ScreenState::monitoringOff);
    // The card has no button and no action: monitoring is turned on in Settings.
    EXPECT_TRUE(view->currentContent()->findChildren<QAbstractButton*>().isEmpty());
    // Turned on elsewhere: the unbound setting shows nothing until something rebuilds the
    // content, and service changes do not rebuild the off card.
    harness->defaults.setValue(Service::kEnabledKey, true);
    list({{"D-2", "Desk", "Tower", "desktopcomputer"}});
    // By now the setting, the device list and the sign-in have all changed, and the card must
    // still stand.
    service().signOut();
    settle();
    EXPECT_EQ(view->state(), ScreenState::monitoringOff);
    // Coming into view again reads it afresh.
    view->hide();
    view->show();
    settle();
    // The sign-in card and not the list: the sign-out took effect in the service while the off
    // card stayed up, and the fresh reading finds monitoring on with nobody signed in.
    EXPECT_EQ(view->state(), ScreenState::signIn);

    // Switched off while a device is selected: the off card at the next rebuild, the selection
    // stays in the service.
    make(true, true);
    list({{"D-1", "Studio", "Mac Studio", "macstudio"}});
    open();
    harness->defaults.setValue(Service::kEnabledKey, false);
    // The selection is what causes the rebuild here. The setting written one line above goes
    // unnoticed until then, and the rebuild reads it as off, which outranks the device just
    // selected.
    service().select(service().remoteDevices().value(0));
    settle();
    EXPECT_EQ(view->state(), ScreenState::monitoringOff);
    EXPECT_TRUE(service().selectedDevice().has_value());
}

TEST_F(RemoteDeviceViewTest, EachAppearanceRefreshesAndPublishesOnce) {
    make(true, true);
    int publishes = 0;
    // A provider is needed for publishNow to do anything; count its calls.
    service().setSnapshotProvider([&] {
        ++publishes;
        return remote::StatsPayload{};
    });
    settle();
    harness->time.advance(1s);
    // Taken after a virtual second has passed, so that publishes caused by setting the provider
    // and by starting up are not counted as the view's.
    const int before = publishes;
    const int fetchesBefore = int(harness->records.calls.size());
    open();
    harness->time.advance(100ms);
    settle();
    EXPECT_EQ(publishes, before + 1);
    for (int i = 0; i < 2; ++i) {
        view->hide();
        view->show();
        harness->time.advance(100ms);
        settle();
    }
    // One for opening the view and one for each of the two times it was hidden and shown again,
    // three in all.
    EXPECT_EQ(publishes, before + 3);
    // Checks just that appearing causes record calls at all; how many one refresh takes is left
    // open.
    EXPECT_GT(int(harness->records.calls.size()), fetchesBefore);
}

TEST_F(RemoteDeviceViewTest, SignInRunsTheFolderStepThenSignsInAndTheListAppears) {
    make(true, false);
    open();
    ASSERT_EQ(view->state(), ScreenState::signIn);
    auto* button = one<settings::KitButton>("signInButton");
    click(button);
    click(button);  // two presses: two steps, two attempts
    ASSERT_EQ(test::folderSteps(view.get()).size(), 2);
    EXPECT_EQ(view->state(), ScreenState::signIn);  // no progress, no error on the card
    // Cancels the first of the two steps. The second stays open and is the one that is completed
    // below, which shows that the steps do not depend on each other.
    test::folderSteps(view.get())[0]->cancelButton()->click();
    harness->time.advance(1s);
    settle();
    EXPECT_FALSE(service().isSignedIn());
    const QString folder = QDir::tempPath() + "/velnor-remote-view-test";
    // Succeeds also when the folder is already there, so an earlier run does not get in the way.
    QDir().mkpath(folder);
    ASSERT_TRUE(test::signInThroughFolderStep(view.get(), harness->folderChooser, folder));
    // Sign-in runs on the virtual clock after the folder is chosen, so time has to pass before the
    // service reports it.
    harness->time.advance(6s);
    settle();
    EXPECT_TRUE(service().isSignedIn());
    EXPECT_EQ(view->state(), ScreenState::deviceList);
}

TEST_F(RemoteDeviceViewTest, AFolderAnswerAfterTheViewClosedSignsNothingIn) {
    make(true, false);
    open();
    click(one<settings::KitButton>("signInButton"));
    test::folderSteps(view.get())[0]->chooseButton()->click();
    // The order matters: the folder chooser is already waiting when the view goes, and the answer
    // comes afterwards. An answer that still reached the destroyed view would use freed memory or
    // sign the user in.
    view.reset();
    harness->folderChooser.accept(QDir::tempPath());
    harness->time.advance(6s);
    test::AppHarness::settle();
    EXPECT_FALSE(service().isSignedIn());
}

TEST_F(RemoteDeviceViewTest, ContainerWidthIsThePaddedColumnAndFollowsResizes) {
    make(true, true);
    // Built by hand instead of with open(), because the width has to be read before the first
    // layout and the signal connected before the view is shown.
    view = std::make_unique<RemoteDeviceView>(ui::remoteDeviceEnvironmentOf(harness->services()));
    EXPECT_EQ(view->containerWidth(), 0);
    QList<double> seen;
    QObject::connect(view.get(), &RemoteDeviceView::containerWidthChanged,
                     [&](double w) { seen << w; });
    view->resize(700, 600);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    settle();
    const int bar = view->scrollArea()->verticalScrollBar()->width();
    // The scroll bar is always shown and so always takes its width, and 32 pixels more go to the
    // padding. With a bar of 14 pixels, a view 700 wide leaves 654 and one 701 wide leaves 655, so
    // a single pixel must come through.
    EXPECT_EQ(view->containerWidth(), 700 - bar - 32);
    view->resize(701, 600);
    settle();
    EXPECT_EQ(view->containerWidth(), 701 - bar - 32);  // every change, no threshold
    EXPECT_EQ(seen.last(), 701 - bar - 32);
}

// --- Device list -------------------------------------------------------------------------------

TEST_F(RemoteDeviceViewTest, ListElementsOrderCountAndTiles) {
    // The name is stored with two blanks before it and one after, and the header must show it
    // without them.
    make(true, true, [](platform::MemoryUserDefaults& d) {
        d.setValue(Service::kDisplayNameKey, QStringLiteral("  Ada Lovelace "));
    });
    open();
    // With no other device the empty-state card stands where the devices section would be. The
    // other three elements are there in both cases.
    EXPECT_EQ(listElements(),
              QStringList({"listHeader", "emptyState", "thisDeviceRow", "diagnosticsPanel"}));
    EXPECT_EQ(texts("headerTitle"), QStringList{"Ada Lovelace"});
    EXPECT_EQ(texts("headerSubtitle"), QStringList{"Watching devices in your sync folder"});

    // Newest first, as the service keeps them; one online, one seen ten minutes ago.
    list({{"D-1", "Old Laptop", "ThinkPad", "laptopcomputer", 600},
          {"D-2", "Phone", "Pixel", "iphone", 5}});
    EXPECT_EQ(listElements(),
              QStringList({"listHeader", "devicesSection", "thisDeviceRow", "diagnosticsPanel"}));
    EXPECT_EQ(one<ui::hw::CapsuleText>("deviceCount")->text(), "2");
    QStringList expectedOrder;
    // The expected order is read from the service, so the tiles are held to the order it keeps.
    // The check of the first name then pins that order itself: seen 5 seconds ago comes before
    // seen 600 seconds ago.
    for (const RemoteDevice& d : service().remoteDevices())
        expectedOrder << d.name;
    EXPECT_EQ(tileNames(), expectedOrder);
    EXPECT_EQ(expectedOrder.first(), "Phone");
    EXPECT_EQ(tileStatuses(), QStringList({"Online", "10 minutes ago"}));
}

TEST_F(RemoteDeviceViewTest, TileClickSelectsAndMenuRemovesWithoutDeletingInsideTheHandler) {
    make(true, true);
    list({{"D-1", "Studio", "Mac Studio", "macstudio"},
          {"D-2", "Desk", "Tower", "desktopcomputer"}});
    open();
    QStringList opened;
    QObject::connect(view.get(), &RemoteDeviceView::deviceOpened,
                     [&](const QString& id) { opened << id; });

    // Remove Device: the tile survives its own handler, goes with the queued rebuild.
    auto tiles = visible<remote::DeviceTile>("deviceTile");
    ASSERT_EQ(tiles.size(), 2);
    // A guarded pointer turns null when the tile is destroyed, which lets the test tell a tile
    // that is still alive after the handler from one removed by the rebuild.
    QPointer<remote::DeviceTile> first = tiles.first();
    const QString firstID = first->deviceID();
    // Made without a parent, so this pointer owns the menu. It has to live until the action has
    // been triggered, since the action belongs to it.
    std::unique_ptr<QMenu> menu(first->makeMenu(nullptr));
    QAction* remove = menu->findChild<QAction*>("removeDevice");
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), "Remove Device");
    remove->trigger();
    EXPECT_TRUE(first);  // still alive right after the handler
    settle();
    EXPECT_FALSE(first);
    EXPECT_EQ(service().blockedDevices().size(), 1);
    EXPECT_EQ(service().blockedDevices().first().id, firstID);
    EXPECT_EQ(listElements(), QStringList({"listHeader", "devicesSection", "removedDevicesSection",
                                           "thisDeviceRow", "diagnosticsPanel"}));
    EXPECT_EQ(one<ui::hw::CapsuleText>("deviceCount")->text(), "1");

    // A click selects and opens the device page; its back control returns to the list.
    auto* tile = one<remote::DeviceTile>("deviceTile");
    const QString secondID = tile->deviceID();
    // The card fills just part of the tile widget, which also leaves room for the shadow, so the
    // click is aimed at the centre of the card.
    const QPoint centre = tile->tileRect().center().toPoint();
    QTest::mouseClick(tile, Qt::LeftButton, {}, centre);
    settle();
    EXPECT_EQ(opened, QStringList{secondID});
    ASSERT_TRUE(service().selectedDevice());
    EXPECT_EQ(service().selectedDevice()->id, secondID);
    EXPECT_EQ(view->state(), ScreenState::deviceDetail);
    auto* page = one<ui::RemoteDeviceDetail>("deviceDetail");
    EXPECT_EQ(page->device().id, secondID);
    click(page->backControl());
    EXPECT_FALSE(service().selectedDevice());
    EXPECT_EQ(view->state(), ScreenState::deviceList);

    // Removing the only device: the empty-state card and the removed devices, together.
    tile = one<remote::DeviceTile>("deviceTile");
    // The temporary pointer keeps the menu alive to the end of the whole statement, which is long
    // enough for the action to be triggered.
    std::unique_ptr<QMenu>(tile->makeMenu(nullptr))->findChild<QAction*>("removeDevice")->trigger();
    settle();
    EXPECT_EQ(listElements(), QStringList({"listHeader", "emptyState", "removedDevicesSection",
                                           "thisDeviceRow", "diagnosticsPanel"}));
    EXPECT_EQ(visible("howToAddSteps").size(), 1);
    EXPECT_EQ(visible("removedDeviceRow").size(), 2);

    // One added back: the devices section returns above the removed devices.
    click(visible("removedDeviceRow").first()->findChild<QAbstractButton*>("addBack"));
    harness->time.advance(1s);
    settle();
    EXPECT_EQ(listElements(), QStringList({"listHeader", "devicesSection", "removedDevicesSection",
                                           "thisDeviceRow", "diagnosticsPanel"}));
}

// The devices are listed once and the view is opened at two widths on the same service, so the
// width alone accounts for the different number of columns.
TEST_F(RemoteDeviceViewTest, GridColumnsFollowTheWidth) {
    make(true, true);
    QList<Listed> devices;
    for (int i = 0; i < 6; ++i)
        devices.append(
            {QString("D-%1").arg(i), QString("Device %1").arg(i), "M", "laptopcomputer"});
    list(devices);
    for (const auto& [width, columns] : {std::pair{330, 1}, std::pair{900, 4}}) {
        open(QSize(width, 900));
        // Counts columns as distinct left edges. Six tiles in one column share a single edge; in
        // four columns they fill a row of four and a row of two, which gives four edges.
        QSet<int> lefts;
        for (auto* tile : visible<remote::DeviceTile>("deviceTile")) {
            // The card's rectangle is relative to its tile. Adding the tile's position puts all
            // cards into the coordinates of the grid, where their edges can be compared.
            const QRectF card = tile->tileRect().translated(tile->pos());
            lefts.insert(int(card.left()));
            EXPECT_NEAR(card.width(), card.height(), 1);  // square
            // A narrow view may shrink the cards to 100 pixels, a wide one keeps them at 170 or
            // more. The upper limit of 200 holds for both.
            EXPECT_GE(card.width(), width < 400 ? 100 : 170);
            EXPECT_LE(card.width(), 200);
        }
        EXPECT_EQ(lefts.size(), columns) << width;
    }
}

// --- Removed devices ---------------------------------------------------------------------------

TEST_F(RemoteDeviceViewTest, RemovedDevicesRowsDividersAndActions) {
    make(true, true);
    list({{"D-1", "Studio", "Mac Studio", "macstudio"},
          {"D-2", "Desk", "Tower", "desktopcomputer"},
          {"D-3", "Tab", "Galaxy Tab", "ipad"}});
    // The loop runs over its own copy, because each block takes a device out of the list the
    // service holds.
    for (const RemoteDevice& d : QList<RemoteDevice>(service().remoteDevices()))
        service().block(d);
    open();
    ASSERT_EQ(service().blockedDevices().size(), 3);
    EXPECT_EQ(visible("removedDeviceRow").size(), 3);
    // There is one divider fewer than rows: three rows have two, two rows have one, and a single
    // row has none. The counts further down follow the same rule.
    EXPECT_EQ(visible("removedDivider").size(), 2);
    // Dividers sit under the first and second rows only.
    const auto rows = visible("removedDeviceRow");
    EXPECT_TRUE(rows[0]->findChild<QWidget*>("removedDivider"));
    EXPECT_TRUE(rows[1]->findChild<QWidget*>("removedDivider"));
    EXPECT_FALSE(rows[2]->findChild<QWidget*>("removedDivider"));

    // Add Back: the row leaves; the device returns to the list with the refresh.
    const QString firstID = service().blockedDevices().first().id;
    click(rows[0]->findChild<QAbstractButton*>("addBack"));
    harness->time.advance(1s);
    settle();
    EXPECT_EQ(service().blockedDevices().size(), 2);
    EXPECT_EQ(visible("removedDeviceRow").size(), 2);
    EXPECT_EQ(visible("removedDivider").size(), 1);
    EXPECT_EQ(tileNames().size(), 1);

    // Delete acts at once, without a confirmation: gone for good, and it stays out of the list
    // at the next refresh.
    const QString deletedID = service().blockedDevices().first().id;
    // The rows are looked up again here, since the list read earlier still contains the row that
    // Add Back took away.
    click(visible("removedDeviceRow")[0]->findChild<QAbstractButton*>("delete"));
    EXPECT_FALSE(openSheet());
    service().refreshDevices();
    settle();
    EXPECT_EQ(service().permanentlyRemovedDevices().size(), 1);
    EXPECT_EQ(service().permanentlyRemovedDevices().first().id, deletedID);
    // Of three removed devices one was added back and one deleted for good, which leaves one row
    // and, beside it, one tile.
    EXPECT_EQ(visible("removedDeviceRow").size(), 1);
    EXPECT_EQ(visible("removedDivider").size(), 0);
    EXPECT_EQ(tileNames().size(), 1);

    // The last one by either action takes the heading and the card with it.
    click(one("removedDeviceRow")->findChild<QAbstractButton*>("delete"));
    EXPECT_FALSE(openSheet());
    EXPECT_TRUE(visible("removedDevicesSection").isEmpty());
    // The header, the devices section, this device's row and the diagnostics panel. The device
    // added back earlier keeps the devices section in place of the empty-state card.
    EXPECT_EQ(listElements().size(), 4);
}

// The shared list of removed devices as another computer wrote it.
QString blockedList(const QList<BlockedDevice>& entries) {
    // Goes through the application's own encoder, so the stored text has the form the service
    // reads. Malformed lists are written out by hand in the cases instead.
    return QString::fromUtf8(remote::encodeBlockedDevices(entries));
}

TEST_F(RemoteDeviceViewTest, ThisDeviceNeverShowsAmongItsOwnRemovedDevices) {
    const BlockedDevice self{test::kThisDevice.deviceID, test::kThisDevice.deviceName,
                             test::kThisDevice.modelName, test::kThisDevice.sfSymbol};
    // This machine under an earlier identifier: the same name and model.
    const BlockedDevice twin{"OLD-ID", test::kThisDevice.deviceName, test::kThisDevice.modelName,
                             "laptopcomputer"};
    const BlockedDevice other{"D-9", "Desk", "Tower", "desktopcomputer"};
    QList<BlockedDevice> thousands;
    for (int i = 0; i < 3000; ++i)
        thousands.append({QString("X-%1").arg(i), QString("Box %1").arg(i), "Tower", "pc"});
    // Put in the middle, so that a check of just the first or last entry would miss it. The list
    // then holds 3001 entries, of which 3000 may be shown.
    thousands.insert(1500, self);
    struct Case {
        const char* what;
        QString stored;
        QStringList rows;  // the names shown
        int rowCount;
    };
    // The entry without a symbol names a device that would otherwise be listed, as the case before
    // it shows, yet it gives no row. Text that cannot be parsed counts as an empty list and must
    // leave the rest of the screen working.
    const Case cases[] = {
        {"this device only", blockedList({self}), {}, 0},
        {"this device, its twin and another", blockedList({self, twin, other}), {"Desk"}, 1},
        {"an entry without a symbol", R"([{"id":"D-9","name":"Desk","modelName":"Tower"}])", {}, 0},
        {"not JSON", "[{", {}, 0},
        {"thousands, this device among them", blockedList(thousands), {}, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(true, true);
        harness->shared.setExternally(Service::kSharedBlockedKey, c.stored);
        // Writing the value is not enough here: the change is also reported for this key, as
        // happens when another computer has written it.
        harness->shared.deliverExternalChange({Service::kSharedBlockedKey});
        harness->time.advance(0ms);
        // Another machine with this device's name and model is taken for this device: not
        // listed, like the removed entries that name it.
        list({{"D-1", "Studio", "Mac Studio", "macstudio"},
              {"TWIN-ID", test::kThisDevice.deviceName, test::kThisDevice.modelName,
               "laptopcomputer"}});
        open();
        EXPECT_EQ(view->state(), ScreenState::deviceList);
        EXPECT_EQ(visible("removedDeviceRow").size(), c.rowCount);
        // An empty list of names means that they are not compared. The case with thousands relies
        // on its row count alone, and the cases without rows are settled by a count of zero.
        if (!c.rows.isEmpty()) {
            EXPECT_EQ(texts("removedName"), c.rows);
        }
        EXPECT_FALSE(texts("removedName").contains(test::kThisDevice.deviceName));
        // This device goes on sharing and lists its other device, which it can remove.
        EXPECT_EQ(tileNames(), QStringList{"Studio"});
        EXPECT_TRUE(service().isSignedIn());
        std::unique_ptr<QMenu>(one<remote::DeviceTile>("deviceTile")->makeMenu(nullptr))
            ->findChild<QAction*>("removeDevice")
            ->trigger();
        settle();
        EXPECT_TRUE(tileNames().isEmpty());
        // Removing must work on top of any stored list, including one that could not be read: 0
        // rows become 1, and 3000 become 3001.
        EXPECT_EQ(visible("removedDeviceRow").size(), c.rowCount + 1);
        EXPECT_TRUE(texts("removedName").contains("Studio"));
        view.reset();
    }
}

TEST_F(RemoteDeviceViewTest, StatusesAreRetimedWhileShownAndNothingRunsWhileHidden) {
    make(true, true);
    // Neither device writes again from here on.
    list({{"D-1", "Studio", "Mac Studio", "macstudio", 100},
          {"D-2", "Desk", "Tower", "desktopcomputer", 150}});
    open();
    ASSERT_EQ(tileNames(), QStringList({"Studio", "Desk"}));
    // An age of 100 seconds is still within the online window. The other device, at 150 seconds,
    // is past it and shows whole minutes rounded down.
    EXPECT_EQ(tileStatuses(), QStringList({"Online", "2 minutes ago"}));

    // Past the online window, and a minute on: the times move without a change of the list.
    const QList<RemoteDevice> before = service().remoteDevices();
    // The ages become 130 and 180 seconds. The first device drops out of the online window and
    // reads 2 minutes, the second reaches exactly 3.
    harness->time.advance(30s);
    settle();
    EXPECT_EQ(tileStatuses(), QStringList({"2 minutes ago", "3 minutes ago"}));
    harness->time.advance(60s);
    settle();
    EXPECT_EQ(tileStatuses(), QStringList({"3 minutes ago", "4 minutes ago"}));
    // The service's record is equal to the copy taken earlier, so the new texts come from the
    // view's own re-timing and not from new data.
    EXPECT_EQ(service().remoteDevices().value(1), before.value(1));

    // Hidden: the re-timing stops at once and nothing is written; shown again, it is current.
    const size_t shownTasks = harness->time.pendingTasks();
    view->hide();
    // Exactly one task fewer: the view's re-timing is gone as soon as it is hidden, while the
    // tasks of the services stay scheduled.
    EXPECT_EQ(harness->time.pendingTasks(), shownTasks - 1);
    harness->time.advance(120s);
    settle();
    QStringList hiddenStatuses;
    for (auto* tile : view->findChildren<remote::DeviceTile*>("deviceTile"))
        hiddenStatuses << tile->statusText();
    EXPECT_EQ(hiddenStatuses, QStringList({"3 minutes ago", "4 minutes ago"}));
    view->show();
    settle();
    // The two hidden minutes count in full: the ages are now 310 and 360 seconds. The texts are
    // right as soon as the view is shown, without waiting for the next tick.
    EXPECT_EQ(tileStatuses(), QStringList({"5 minutes ago", "6 minutes ago"}));
    // A further minute shows that the re-timing was started again and that the correct texts above
    // were not a single update.
    harness->time.advance(60s);
    settle();
    EXPECT_EQ(tileStatuses(), QStringList({"6 minutes ago", "7 minutes ago"}));
}

// A poll's proof keeps a tile "Online" for the window of elapsed time, however the system time is
// set meanwhile.
TEST_F(RemoteDeviceViewTest, APollsProofKeepsATileOnlineForTheWindowWhateverTheWallClockDoes) {
    // The wall clock is set back an hour in one pass and forward an hour in the other, since a
    // proof measured by it would last too long in the first and lapse at once in the second.
    for (const std::chrono::milliseconds shift :
         {std::chrono::milliseconds(-1h), std::chrono::milliseconds(1h)}) {
        SCOPED_TRACE(shift.count());
        make(true, true);
        // Last seen 130 s ago: offline by its registry entry alone.
        const QList<Listed> studio{{"D-1", "Studio", "Mac Studio", "macstudio", 130}};
        list(studio);
        harness->records.zones.insert(dr::kZone);
        platform::Record record(dr::kRecordType, "D-1");
        // Stamped with the present time, so the record is fresh while the registry entry for the
        // same device is 130 seconds old. The tile can turn online through the record alone.
        remote::writeStatsFields(record, {"D-1", "Studio", "Mac Studio", "macstudio"},
                                 remote::StatsPayload{}, nowSeconds());
        harness->records.records.insert(dr::kZone + "/D-1", record);
        open();
        ASSERT_EQ(tileStatuses(), QStringList{"2 minutes ago"});
        // A poll finds its fresh record; back on the list, no further proofs.
        service().select(service().remoteDevices().value(0));
        harness->time.advance(0ms);
        service().select(std::nullopt);
        settle();
        ASSERT_EQ(tileStatuses(), QStringList{"Online"});

        // Moves the wall clock without letting time elapse, so no timer comes due through it.
        harness->time.shiftWall(shift);
        // The entry is still 130 s old by the wall clock as it now stands.
        list(studio);
        // The proof is now 110 seconds old and still holds, although the registry entry has
        // reached an age of 240 seconds. With the next 20 seconds the proof is 130 seconds old and
        // no longer counts.
        harness->time.advance(110s);
        settle();
        EXPECT_EQ(tileStatuses(), QStringList{"Online"});
        harness->time.advance(20s);
        settle();
        EXPECT_NE(tileStatuses(), QStringList{"Online"});
        view.reset();
    }
}

// --- Refreshes ---------------------------------------------------------------------------------

// Counts the widgets made anywhere in the application while it lives: each one joins a parent.
class WidgetBirths final : public QObject {
public:
    // A filter on the application object sees the events of all objects in its thread, so widgets
    // are counted wherever they are made and not just inside the view.
    WidgetBirths() { qApp->installEventFilter(this); }
    ~WidgetBirths() override { qApp->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event can arrive while the child is still being constructed, so it is asked for
        // nothing beyond whether it is a widget. A widget moved to another parent is counted as
        // well; one that never gets a parent is not.
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++count_;
        // The base class lets the event through, so counting does not change how the application
        // behaves.
        return QObject::eventFilter(watched, event);
    }

private:
    int count_ = 0;
};

TEST_F(RemoteDeviceViewTest, TenRefreshesUpdateTheListInPlaceAndMakeNoWidget) {
    make(true, true);
    service().setSnapshotProvider([] { return remote::StatsPayload{}; });
    const auto devices = [](int round) {
        // Two devices publish again each round; the third was last seen ten minutes before
        // the first round and stays so.
        return QList<Listed>{
            {"D-1", "Studio", "Mac Studio", "macstudio", 3},
            {"D-2", "Phone", "Pixel", "iphone", 3},
            {"D-3", "Old Laptop", "ThinkPad", "laptopcomputer", 600.0 + 12 * round}};
    };
    list(devices(0));
    open(QSize(1035, 855));
    view->setShowDiagnostics(true);
    settle();
    QList<QPointer<remote::DeviceTile>> tiles;
    for (auto* tile : visible<remote::DeviceTile>("deviceTile"))
        tiles << tile;
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tileStatuses(), QStringList({"Online", "Online", "10 minutes ago"}));

    // Starts counting after the tiles and the diagnostics panel exist, so that just the refreshes
    // are measured.
    WidgetBirths births;
    for (int round = 1; round <= 10; ++round) {
        harness->time.advance(12s);
        list(devices(round));
        settle();
    }
    EXPECT_EQ(births.count(), 0);
    // The same tiles in the same order, their texts brought up to date.
    QList<QPointer<remote::DeviceTile>> after;
    for (auto* tile : visible<remote::DeviceTile>("deviceTile"))
        after << tile;
    // Compares the objects and not their contents. A tile that had been replaced would have left a
    // null pointer in the first list.
    EXPECT_EQ(after, tiles);
    EXPECT_EQ(tileStatuses(), QStringList({"Online", "Online", "12 minutes ago"}));
    ASSERT_TRUE(service().cloud().lastPublishedAt());
    // The fourth value belongs to Last Published. The expected text comes from the same function
    // and the same clock, so the comparison does not depend on when the publish happened.
    EXPECT_EQ(texts("diagnosticsValue").value(3),
              theme::relativeDateText(*service().cloud().lastPublishedAt(), harness->time));
}

TEST_F(RemoteDeviceViewTest, RefreshKeepsAnOpenMenuAndRemoveDeviceStillRemoves) {
    make(true, true);
    const auto devices = [](double age) {
        return QList<Listed>{{"D-1", "Studio", "Mac Studio", "macstudio", age},
                             {"D-2", "Desk", "Tower", "desktopcomputer", age}};
    };
    list(devices(5));
    open();
    remote::DeviceTile* tile = tileOf("D-1");
    ASSERT_TRUE(tile);
    QPointer<remote::DeviceTile> kept(tile);
    // The menu takes a position on the screen, so the centre of the card is converted from the
    // tile's own coordinates.
    tile->openMenu(tile->mapToGlobal(tile->tileRect().center().toPoint()));
    QPointer<QMenu> menu = tile->openMenuWidget();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->isVisible());

    // Refreshes while the menu is open, each with newer records, and the device list refreshed
    // on its own loop: the tile and its menu stay.
    for (int round = 0; round < 10; ++round) {
        harness->time.advance(2s);
        list(devices(1));
        settle();
        ASSERT_TRUE(kept) << round;
        ASSERT_TRUE(menu) << round;
        EXPECT_TRUE(menu->isVisible()) << round;
        EXPECT_TRUE(kept->isMenuOpen()) << round;
    }

    // "Remove Device", chosen as a user chooses it: the menu closes, the device is removed and
    // its tile goes.
    QAction* remove = menu->findChild<QAction*>("removeDevice");
    ASSERT_TRUE(remove);
    // A real click inside the menu instead of triggering the action, because closing the menu is
    // part of what is tested. The click goes to the place the menu gives for the action.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    settle();
    EXPECT_FALSE(menu);
    ASSERT_EQ(service().blockedDevices().size(), 1);
    EXPECT_EQ(service().blockedDevices().first().id, "D-1");
    EXPECT_FALSE(kept);
    EXPECT_EQ(tileNames(), QStringList{"Desk"});
}

TEST_F(RemoteDeviceViewTest, ATileWhoseMenuIsOpenStaysUntilTheMenuCloses) {
    make(true, true);
    list({{"D-1", "Studio", "Mac Studio", "macstudio", 5},
          {"D-2", "Desk", "Tower", "desktopcomputer", 5}});
    open();
    remote::DeviceTile* tile = tileOf("D-2");
    ASSERT_TRUE(tile);
    QPointer<remote::DeviceTile> kept(tile);
    tile->openMenu(tile->mapToGlobal(tile->tileRect().center().toPoint()));
    QPointer<QMenu> menu = tile->openMenuWidget();
    ASSERT_TRUE(menu && menu->isVisible());

    // The device leaves the registry while its menu is open.
    harness->shared.setExternally(dr::kRegistryPrefix + "D-2", QJsonValue::Undefined);
    service().refreshDevices();
    settle();
    ASSERT_EQ(service().remoteDevices().size(), 1);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(menu && menu->isVisible());
    // The count follows the service at once and already says 1, while the tile with the open menu
    // is still on the screen.
    EXPECT_EQ(one<ui::hw::CapsuleText>("deviceCount")->text(), "1");

    menu->close();
    // Closing the menu releases the tile, but its removal is queued work, so it is gone after
    // settling.
    settle();
    EXPECT_FALSE(kept);
    EXPECT_EQ(tileNames(), QStringList{"Studio"});
}

// Two other computers with one name and one model are one device, also while the menu of its
// tile is open and the two go on writing in turn: one tile, in its place, its menu open, acting
// on the one that wrote last.
TEST_F(RemoteDeviceViewTest, TwinsWritingInTurnKeepOneTileUnderAnOpenMenu) {
    make(true, true);
    // The twin is the newer of the two and takes the first place. Each later write has age 0 and
    // keeps it there, so the tile has no reason to move.
    list({{"DESK", "Desk", "Tower", "desktopcomputer", 1}, {"TWIN-1", "Twin", "Model T", "pc", 0}});
    open();
    remote::DeviceTile* tile = tileOf("TWIN-1");
    ASSERT_TRUE(tile);
    QPointer<remote::DeviceTile> kept(tile);
    const QRect place = tile->geometry();
    tile->openMenu(tile->mapToGlobal(tile->tileRect().center().toPoint()));
    QPointer<QMenu> menu = tile->openMenuWidget();
    ASSERT_TRUE(menu && menu->isVisible());

    int writes = 0;
    // Writes as the two twins alternately and returns the id used. The first call writes as
    // TWIN-2, so each write comes from the twin that did not write last, beginning with the entry
    // listed above.
    const auto write = [&] {
        const QString id = writes++ % 2 ? QStringLiteral("TWIN-1") : QStringLiteral("TWIN-2");
        harness->time.advance(2s);
        list({{id, "Twin", "Model T", "pc", 0}});
        settle();
        return id;
    };
    for (int round = 0; round < 8; ++round) {
        const QString last = write();
        SCOPED_TRACE(testing::Message() << "after " << last.toStdString());
        EXPECT_EQ(tileNames(), QStringList({"Twin", "Desk"}));
        EXPECT_EQ(one<ui::hw::CapsuleText>("deviceCount")->text(), "2");
        ASSERT_TRUE(kept);
        // The tile must take over the new id while its menu is open, since the menu's action works
        // on whatever device the tile stands for at that moment.
        EXPECT_EQ(kept->deviceID(), last);
        EXPECT_EQ(kept->geometry(), place);
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isVisible());
    }

    // "Remove Device" removes the device as the twin that wrote last; neither twin comes back.
    const QString last = write();
    QAction* remove = menu->findChild<QAction*>("removeDevice");
    ASSERT_TRUE(remove);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    settle();
    ASSERT_EQ(service().blockedDevices().size(), 1);
    // After eight rounds the ninth write is by TWIN-2, so that id is the one removed, although the
    // menu was opened while the tile stood for TWIN-1.
    EXPECT_EQ(service().blockedDevices().first().id, last);
    EXPECT_FALSE(kept);
    // Two rounds give each twin one write. The first comes from TWIN-1, whose id was not the one
    // removed, so it has to be kept out by its name and model.
    for (int round = 0; round < 2; ++round) {
        write();
        EXPECT_EQ(tileNames(), QStringList{"Desk"});
    }
}

// The tiles' shadows show whole around them, also at the grid's left and bottom edges.
TEST_F(RemoteDeviceViewTest, DeviceTilesShowTheirWholeShadow) {
    make(true, true);
    list({{"D-1", "Studio", "Mac Studio", "macstudio", 5},
          {"D-2", "Desk", "Tower", "desktopcomputer", 5}});
    for (const bool dark : {false, true}) {
        open(QSize(1035, 855));
        const QImage image = test::renderWidget(*view, QSize(1035, 855), dark);
        // The background the shadow is measured against. In the dark theme its lightness is about
        // 22 of 255, so the shadow has to be darker still to be noticed.
        const QColor page = dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white);
        for (auto* tile : visible<remote::DeviceTile>("deviceTile")) {
            // The picture is of the whole view, so the card's rectangle is converted from the
            // tile's coordinates to the view's.
            const QRect card =
                tile->tileRect().toRect().translated(tile->mapTo(view.get(), QPoint(0, 0)));
            // Samples one pixel just outside the card on the left, and the next check one below
            // it. A shadow cut off at the edge of the tile or the grid would show the plain page
            // colour there.
            EXPECT_LT(image.pixelColor(card.left() - 3, card.center().y()).lightness(),
                      page.lightness())
                << "left " << dark;
            EXPECT_LT(image.pixelColor(card.center().x(), card.bottom() + 4).lightness(),
                      page.lightness())
                << "below " << dark;
        }
    }
}

// --- This device and diagnostics ---------------------------------------------------------------

TEST_F(RemoteDeviceViewTest, ThisDeviceRowAndDiagnosticsPanel) {
    make(true, true);
    open();
    EXPECT_EQ(texts("thisDeviceText"), QStringList{"Waiting to publish this device's stats…"});
    EXPECT_TRUE(visible("diagnosticsContent").isEmpty());  // closed when the view is made

    click(one<QAbstractButton>("diagnosticsToggle"));
    EXPECT_TRUE(view->showDiagnostics());
    QStringList labels = texts("diagnosticsLabel");
    EXPECT_EQ(labels, QStringList({"Velnor Sync", "Container", "This Device", "Last Published"}));
    QStringList values = texts("diagnosticsValue");
    // Stops the test if a value is missing, because the lines below read the values by position,
    // in the order of the labels.
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[1], "(default)");
    EXPECT_EQ(values[2], test::kThisDevice.deviceName);
    EXPECT_EQ(values[3], "Not yet — waiting for first cycle");
    // Four rows, the button and the hint: six elements.
    QWidget* content = one("diagnosticsContent");
    EXPECT_EQ(content->layout()->count(), 6);
    EXPECT_EQ(one<ui::hw::TextLine>("diagnosticsHint")->text(),
              "If devices still don't appear, make sure both are signed into the same sync "
              "folder and both have Remote Monitoring enabled in Settings.");

    // A failed publish shows the seventh element; a refresh's discovery clears it.
    harness->records.errors.insert(QStringLiteral("saveRecord"), 4);
    service().setSnapshotProvider([] { return remote::StatsPayload{}; });
    // Gives the publish up to ten virtual seconds and stops as soon as an error appears, so the
    // test does not depend on the exact publishing schedule.
    for (int i = 0; i < 10 && !service().cloud().lastError(); ++i) {
        harness->time.advance(1s);
        settle();
    }
    if (service().cloud().lastError()) {
        EXPECT_EQ(one("diagnosticsContent")->layout()->count(), 7);
        EXPECT_EQ(texts("diagnosticsLabel").last(), "Last Error");
        click(one<QAbstractButton>("refreshDevicesNow"));
        harness->time.advance(1s);
        settle();
        EXPECT_FALSE(service().cloud().lastError());
        EXPECT_EQ(one("diagnosticsContent")->layout()->count(), 6);
    } else {
        // Without an error the checks above would be skipped unnoticed, so this reports it as a
        // failure and still lets the rest of the test run.
        ADD_FAILURE() << "no publish error to show";
    }

    // The panel's state survives a trip to a device page and back, and a new view starts closed.
    list({{"D-1", "Studio", "Mac Studio", "macstudio"}});
    service().select(service().remoteDevices().value(0));
    settle();
    ASSERT_EQ(view->state(), ScreenState::deviceDetail);
    service().select(std::nullopt);
    settle();
    EXPECT_TRUE(view->showDiagnostics());
    EXPECT_FALSE(visible("diagnosticsContent").isEmpty());
    // Opens a second view on the same service. That it starts closed shows that the open panel is
    // remembered by the view and not by the service or the settings.
    open();
    EXPECT_FALSE(view->showDiagnostics());
}

TEST_F(RemoteDeviceViewTest, AfterAPublishTheRowTurnsGreenWithTheRelativeTime) {
    make(true, true);
    service().setSnapshotProvider([] { return remote::StatsPayload{}; });
    open();
    view->setShowDiagnostics(true);
    harness->time.advance(5s);
    settle();
    ASSERT_TRUE(service().cloud().lastPublishedAt());
    // Worked out at the moment of the check with the application's clock, so the row and the panel
    // must show the same text as each other and as the current time demands.
    const QString when =
        theme::relativeDateText(*service().cloud().lastPublishedAt(), harness->time);
    EXPECT_EQ(texts("thisDeviceText"), QStringList{"This device is sharing · last sent " + when});
    EXPECT_EQ(texts("diagnosticsValue").value(0), "Available");
    EXPECT_EQ(texts("diagnosticsValue").value(3), when);
}

// --- Text from outside -------------------------------------------------------------------------

TEST_F(RemoteDeviceViewTest, HostileTextsShowAsSingleLinesAndOddTimesDoNotBreakTheTile) {
    // Far wider than any tile. The full name must still be kept as the tile's text, whatever part
    // of it can be drawn.
    const QString huge = QString(10'000, QChar('W'));
    struct Case {
        RemoteDevice device;
        QString shownName;
    };
    // Together the rows cover an overlong name with an empty model, markup with a line break and
    // an unknown symbol, and a direction-changing character with an invalid date. Markup is shown
    // as typed and the line break becomes a blank, while the direction character stays in the
    // text.
    const Case cases[] = {
        {{"X-1", huge, "", "laptopcomputer", false, remote::distantPast()}, huge},
        {{"X-2", "<b>Bold</b>\nline", "<a href='x'>m</a>", "no.such.symbol", false,
          remote::distantFuture()},
         "<b>Bold</b> line"},
        {{"X-3", QString("a") + QChar(0x202E) + "b", "M", "iphone", true, QDateTime()},
         QString("a") + QChar(0x202E) + "b"},
    };
    // No view is opened in this test; the application is needed for the clock against which the
    // relative dates are worked out.
    make(true, true);
    for (const Case& c : cases) {
        remote::DeviceTile tile(
            c.device, ui::hw::Tint::primary(),
            remote::monitorscreen::tileStatus(
                c.device.isOnline, c.device.lastSeen,
                [&](const QDateTime& d) { return theme::relativeDateText(d, harness->time); }),
            nullptr);
        EXPECT_EQ(tile.nameText(), c.shownName);
        // Drawing the tile is the real check here, since that is where odd text, a missing symbol
        // or an extreme date would cause trouble.
        const QImage image = test::renderWidget(tile, QSize(228, 228), false);
        EXPECT_FALSE(image.isNull());
    }
    // Far past and far future read as relative texts, the future in its own form.
    const QString past = theme::relativeDateText(remote::distantPast(), harness->time);
    const QString future = theme::relativeDateText(remote::distantFuture(), harness->time);
    EXPECT_TRUE(past.endsWith("ago")) << past.toStdString();
    EXPECT_TRUE(future.startsWith("in ")) << future.toStdString();
}

}  // namespace
