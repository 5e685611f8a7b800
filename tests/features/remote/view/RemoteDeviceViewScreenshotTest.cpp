/*
 * Renders the remote device screen, its tiles and its tile grid to PNG files in the build
 * directory, light and dark. For the whole screen, render turns a Scene into fake defaults,
 * records and registry entries, lets virtual time run so that the services settle, and then draws
 * a new view for each appearance. The gallery and grid tests need no services and feed tileRecord
 * and tileHistory straight to the widgets. The pictures are not compared with stored ones: the
 * checks cover saving them and, for the screen, one background pixel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QJsonObject>
#include <cmath>

#include "app/AppHarness.h"
#include "app/ScreenServices.h"
#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/model/RemoteTileRules.h"
#include "features/remote/view/RemoteDeviceView.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
#include "support/Screenshot.h"

using namespace std::chrono_literals;
using namespace velnor;
using remote::RemoteDevice;
using remote::RemoteDeviceView;
using Service = remote::RemoteMonitorService;
namespace dr = remote::devicerecord;

namespace {

// One registry entry to fake; age is the number of seconds between its last sighting and the
// harness's clock.
struct Listed {
    const char *id, *name, *model, *symbol;
    double age;
};

const Listed kMany[] = {
    {"M-1", "Studio Desk", "Precision 3660", "desktopcomputer", 1},
    {"M-2", "Ada's Phone", "Pixel 8", "iphone", 30},
    {"M-3", "The Very Long Name Of A Machine In The Basement Server Room Next To The Boiler",
     "ThinkPad X1 Carbon Gen 11", "laptopcomputer", 5},
    {"M-4", "Tablet", "", "ipad", 3 * 3600},
    {"M-5", "Watch", "Series 9", "applewatch", 40 * 60},
};

// Names from outside: 200 characters without a space, right-to-left scripts, emoji.
const QString kLongName = QStringLiteral("Workstation") + QString(189, QChar('W'));
const QString kHebrew =
    QString::fromUtf8("\u05de\u05d7\u05e9\u05d1 \u05d4\u05e2\u05d1\u05d5\u05d3\u05d4");
const QString kArabic =
    QString::fromUtf8("\u062d\u0627\u0633\u0648\u0628 \u0627\u0644\u0645\u0643\u062a\u0628");
const QString kEmoji = QString::fromUtf8("\U0001F5A5\uFE0F Studio \U0001F680\U0001F525");

// One state of the screen, with the fake data it needs, drawn light and dark.
struct Scene {
    // The scenes below name these members in designated initialisers, which C++ accepts only in
    // the order of declaration, so moving a member here can break them.
    const char* name;
    bool enabled = true;
    bool signedIn = true;
    int devices = 0;  // from kMany
    // Devices that are registered on top of the count above and then blocked, so 5 devices and 2
    // removed make 7 entries.
    int removed = 0;
    bool panelOpen = false;
    // The account check: none answered yet, available, or no account.
    enum class Account { checking, available, none } account = Account::available;
    bool publishError = false;
    bool published = false;
    QSize size = QSize(900, 820);
    bool badNames = false;  // the devices' names and models from kLongName, kHebrew, ...
};

// The order matters: the defaults are there when the harness is made, the account and error
// switches are set before time first moves, and the devices are registered before the list is
// refreshed and any of them is blocked.
void render(const Scene& scene, const QString& folder) {
    test::AppHarness harness([&](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        d.setValue(Service::kEnabledKey, scene.enabled);
        if (scene.signedIn) {
            d.setValue(Service::kUserIDKey, QStringLiteral("icloud.u1"));
            d.setValue(Service::kDisplayNameKey, QStringLiteral("Ada Lovelace"));
            d.setValue(Service::kEmailKey, QStringLiteral("ada@example.org"));
        }
    });
    if (scene.account == Scene::Account::checking)
        harness.records.hold = true;
    if (scene.account == Scene::Account::none)
        harness.records.status = platform::AccountStatus::NoAccount;
    if (scene.publishError)
        harness.records.errors.insert(QStringLiteral("saveRecord"),
                                      platform::recorderror::kReadWriteFailed);
    harness.time.advance(0ms);
    Service& service = harness.services().remoteService;
    // Seconds on the harness's own clock, not the real one, so each device's age is the same in
    // every run.
    const double now = double(harness.time.now().toMSecsSinceEpoch()) / 1000.0;
    const int total = scene.devices + scene.removed;
    const QString badNames[] = {kLongName, kHebrew, kArabic, kEmoji, kLongName};
    const QString badModels[] = {kEmoji, kArabic, kLongName, kHebrew, QString()};
    for (int i = 0; i < total; ++i) {
        // The table wraps around after five entries. The index in the id keeps repeats apart:
        // entry 5 uses the first row again but becomes M-1-5 beside M-1-0.
        const Listed& l = kMany[i % std::size(kMany)];
        const QString id = QStringLiteral("%1-%2").arg(l.id).arg(i);
        // Names and models are picked with the same index from lists in different orders, so a
        // device gets two unlike texts; the fifth has an empty model.
        const int bad = i % int(std::size(badNames));
        harness.shared.setExternally(
            dr::kRegistryPrefix + id,
            QJsonObject{{"deviceName", scene.badNames ? badNames[bad] : QString(l.name)},
                        {"modelName", scene.badNames ? badModels[bad] : QString(l.model)},
                        {"sfSymbol", l.symbol},
                        {"lastSeen", now - l.age}});
    }
    service.refreshDevices();
    // The list is asked for again in each round because blocking takes a device out of it. At
    // least as many devices as are to be removed must be listed, since last() needs a list that is
    // not empty.
    for (int i = 0; i < scene.removed; ++i)
        service.block(service.remoteDevices().last());
    // The error scene needs a provider as well, because without a publish there is no failing save
    // to show.
    if (scene.published || scene.publishError)
        service.setSnapshotProvider([] { return remote::StatsPayload{}; });
    // Scenes that publish get 9 s so that a publish can take place first; the others need only 1
    // s.
    harness.time.advance(scene.published || scene.publishError ? 9s : 1s);
    test::AppHarness::settle();

    for (const bool dark : {false, true}) {
        // A new view for each appearance over the same services, so both pictures show the same
        // data and neither inherits view state from the other.
        RemoteDeviceView view(ui::remoteDeviceEnvironmentOf(harness.services()));
        view.setShowDiagnostics(scene.panelOpen);
        const QImage image = test::renderWidget(view, scene.size, dark);
        const QString path = QStringLiteral("%1/remote-%2-%3.png")
                                 .arg(folder, QString::fromLatin1(scene.name),
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // A failed save leaves this function only; the test marks the failure and carries on with
        // the next scene.
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        // The screen's own background shows in the column's bottom-left corner.
        EXPECT_EQ(image.pixelColor(3, scene.size.height() - 3),
                  dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white))
            << scene.name;
    }
}

TEST(RemoteDeviceViewScreenshots, EveryStateLightAndDark) {
    // The macro is a string literal that the compiler joins with the folder name. mkpath also
    // succeeds when the folder is already there.
    const QString folder = QStringLiteral(VELNOR_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    using A = Scene::Account;
    const Scene scenes[] = {
        {.name = "off", .enabled = false},
        {.name = "off-before-sign-in", .enabled = false, .signedIn = false},
        {.name = "sign-in", .signedIn = false},
        {.name = "no-devices", .devices = 0},
        {.name = "one-device", .devices = 1, .published = true},
        {.name = "many-devices", .devices = 5, .published = true, .size = QSize(1100, 1000)},
        {.name = "many-devices-narrow", .devices = 5, .size = QSize(420, 1400)},
        // The list in a window of 1296 by 855 (the sidebar beside it), with names from outside.
        {.name = "bad-names-1296",
         .devices = 5,
         .removed = 2,
         .published = true,
         .size = QSize(1035, 855),
         .badNames = true},
        {.name = "one-removed", .devices = 2, .removed = 1, .size = QSize(900, 1000)},
        {.name = "three-removed-no-devices", .devices = 0, .removed = 3, .size = QSize(900, 1100)},
        {.name = "panel-checking", .devices = 1, .panelOpen = true, .account = A::checking},
        {.name = "panel-available", .devices = 1, .panelOpen = true, .published = true},
        {.name = "panel-unavailable", .devices = 1, .panelOpen = true, .account = A::none},
        {.name = "panel-long-error",
         .devices = 1,
         .panelOpen = true,
         .publishError = true,
         .size = QSize(460, 1100)},
    };
    for (const Scene& scene : scenes)
        render(scene, folder);
}

}  // namespace

namespace {

// A full record whose figures agree with each other: 8 of 16 GB is the 0.5 for memory, and 415 of
// 500 GB is the 0.83 for the disk. Shares are fractions of 1, not percentages.
remote::RemoteDeviceStats tileRecord() {
    remote::RemoteDeviceStats s;
    s.cpuPercent = 0.42;
    s.memoryPercent = 0.5;
    s.diskPercent = 0.83;
    s.batteryLevel = 0.8;
    s.isCharging = true;
    s.thermalState = QStringLiteral("Fair");
    s.downloadBytesPerSec = 2'000'000;
    s.uploadBytesPerSec = 500'000;
    s.gpuPercent = 0.3;
    s.memoryUsedBytes = 8'000'000'000;
    s.memoryTotalBytes = 16'000'000'000;
    s.diskUsedBytes = 415'000'000'000;
    s.diskTotalBytes = 500'000'000'000;
    s.systemPowerWatts = 12.44;
    return s;
}

// Fills the history to its capacity with smooth curves computed from the index alone, so the
// charts look the same in every run.
remote::RemoteDeviceHistory tileHistory() {
    remote::RemoteDeviceHistory h;
    for (int i = 0; i < remote::RemoteDeviceHistory::kCapacity; ++i) {
        // Swings between 0.2 and 0.8 and repeats about every 38 samples. The figures derived from
        // it stay in proportion: power runs from 9.2 to 12.8 W and download from 1.2 to 1.8 MB/s.
        const double wave = 0.5 + 0.3 * std::sin(i / 6.0);
        // Starting from the full record keeps the fields that are not overwritten below, such as
        // the byte totals and the thermal state.
        remote::RemoteDeviceStats s = tileRecord();
        s.cpuPercent = wave;
        s.memoryPercent = 0.45 + 0.05 * std::cos(i / 9.0);
        s.diskPercent = 0.83;
        s.batteryLevel = 0.62 + i * 0.003;
        s.gpuPercent = 0.3 * wave;
        s.downloadBytesPerSec = 1e6 * (1 + wave);
        // The wave is subtracted here, so upload falls while download rises and the two lines can
        // be told apart: 420 kB/s at the wave's low, 240 at its high.
        s.uploadBytesPerSec = 3e5 * (1.6 - wave);
        s.systemPowerWatts = 8 + 6 * wave;
        h.append(s);
    }
    return h;
}

QString shotPath(const QString& name, bool dark) {
    return QStringLiteral(VELNOR_BUILD_DIR "/screenshots/remote-%1-%2.png")
        .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

}  // namespace

// Every tile in every style its menu offers, then one style it does not offer (its fallback).
TEST(RemoteDeviceViewScreenshots, EveryTileInEveryStyle) {
    // Made here as well, so that this test can run on its own without the one that draws the
    // screen.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(VELNOR_BUILD_DIR "/screenshots")));
    using S = remote::TileStyleVariant;
    for (const bool dark : {false, true}) {
        QWidget gallery;
        gallery.setAutoFillBackground(true);
        QPalette palette = gallery.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white));
        gallery.setPalette(palette);
        auto* grid = new QGridLayout(&gallery);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(0);
        int row = 0;
        for (remote::RTileKey key : remote::kAllTileKeys) {
            QList<S> styles = remote::styleOptions(key);
            // One style more than the menu offers: bar for power, cores for every other tile. Each
            // row therefore ends with a fallback.
            styles.append(key == remote::RTileKey::power ? S::bar : S::cores);  // a fallback
            int column = 0;
            for (S style : styles) {
                auto* card = new ui::remotetiles::TileCard(key, nullptr);
                card->showRecord(tileRecord(), tileHistory(), style);
                // Network and power get wider cards than the rest; the fixed width also keeps the
                // grid's columns from stretching them.
                card->setFixedWidth(
                    key == remote::RTileKey::network || key == remote::RTileKey::power ? 440 : 300);
                // The layout gives the card to the gallery, which deletes it at the end of the
                // round. The alignment keeps the card at its own height in a row with taller ones.
                grid->addWidget(card, row, column++, Qt::AlignTop | Qt::AlignLeft);
            }
            ++row;
        }
        const QImage image = test::renderWidget(gallery, QSize(2250, 1960), dark);
        ASSERT_TRUE(image.save(shotPath(QStringLiteral("tiles-gallery"), dark)));
    }
}

// The grid on both sides of each slot threshold, and before the width is measured.
TEST(RemoteDeviceViewScreenshots, TileGridsAtEachSlotThreshold) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(VELNOR_BUILD_DIR "/screenshots")));
    const remote::RemoteDevice laptop{"L-1", "Work Laptop", "MacBook Pro", "laptopcomputer"};
    const struct {
        // The pairs 499 and 500, and 759 and 760, sit on both sides of a threshold. An unmeasured
        // width still needs something to be drawn at, hence the separate second number.
        double width;  // the content column; 0: not measured yet
        int drawn;     // the width the grid is drawn at
    } widths[] = {{0, 900}, {499, 499}, {500, 500}, {759, 759}, {760, 760}};
    for (const auto& w : widths) {
        for (const bool dark : {false, true}) {
            platform::MemoryUserDefaults defaults;
            defaults.setValue(remote::remotelayoutkeys::tileSizes, QStringLiteral("thermal=full"));
            remote::RemoteTileLayout layout(defaults, [&] { return std::optional(laptop); });
            // There is no page here to build the tile list from the first record, so the test does
            // it before the grid is made.
            layout.buildDisplayKeys(tileRecord());
            QWidget page;
            page.setAutoFillBackground(true);
            QPalette palette = page.palette();
            palette.setColor(QPalette::Window, dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white));
            page.setPalette(palette);
            auto* grid = new ui::RemoteTileGrid(layout, nullptr, &page);
            grid->setContainerWidth(w.width);
            grid->showRecord(tileRecord(), tileHistory());
            const QMargins m = grid->visualOverhang();
            // The grid's rectangle includes its overhang on both sides, so the margins are added
            // to leave exactly the drawn width for the content.
            const int outer = w.drawn + m.left() + m.right();
            grid->setGeometry(0, 0, outer, grid->heightForWidth(outer));
            // Laid out once shown, the cards know their heights: the picture takes them all.
            test::renderWidget(page, grid->size(), dark);
            // Asks for the height a second time, now that the first rendering has laid out the
            // cards; that first picture is thrown away.
            grid->setGeometry(0, 0, outer, grid->heightForWidth(outer));
            const QImage image = test::renderWidget(page, grid->size(), dark);
            ASSERT_TRUE(
                image.save(shotPath(QStringLiteral("tile-grid-%1").arg(int(w.width)), dark)));
        }
    }
}
