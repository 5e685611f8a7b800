#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "app/AppHarness.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "engine/SystemMonitor.h"
#include "features/processes/view/ProcessTableSupport.h"
#include "insights/HistoryService.h"
#include "kit/AppStyle.h"
#include "platform/gui/Appearance.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
#include "remote/StatsPayload.h"
#include "support/CardBackdrops.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;

namespace {

// The settings every screenshot starts from: the welcome done, the Remote Monitor signed in.
void prepareDefaults(platform::MemoryUserDefaults& d) {
    d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
    d.setValue(remote::RemoteMonitorService::kEnabledKey, true);
    d.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("icloud.u1"));
    d.setValue(remote::RemoteMonitorService::kDisplayNameKey, QStringLiteral("Ada Lovelace"));
}

// The main window on screen with fixed figures: a few passes of the fake machine, a fixed
// process list, three days of history and two other devices.
void showWithFixedFigures(test::AppHarness& harness) {
    applyAppStyle(*qApp);
    followAppearance(*qApp, harness.appearance);
    // A fixed sample for the screens that list processes.
    harness.machine->processes = test::desktopSample();
    harness.app().showMainWindow();
    harness.time.advance(0ms);
    harness.time.advance(3s);  // a few passes for live values
    test::AppHarness::settle();
    // A fixed three-day history for the Insights section (its insight comes from the rules).
    {
        std::vector<insights::HistoryService::Sample> samples;
        const double now = platform::secondsSinceReferenceDate(harness.time.now());
        for (int i = 3 * 288 - 1; i >= 0; --i) {
            const double phase = std::sin(i * 2 * M_PI / 288.0);
            samples.push_back({QUuid::createUuid(), now - i * 300.0 - 10, 0.35 + 0.25 * phase,
                               0.55 + 0.15 * phase, 0, 0,
                               i % 3 ? std::optional<double>(20) : std::nullopt});
        }
        harness.defaults.setValue(insights::HistoryService::kStorageKey,
                                  *insights::HistoryService::encode(samples));
        harness.services().history.load();
    }

    {
        const double now = double(harness.time.now().toMSecsSinceEpoch()) / 1000.0;
        const struct {
            const char *id, *name, *model, *symbol;
            double age;
        } devices[] = {{"R-1", "Studio Desk", "Precision 3660", "desktopcomputer", 2},
                       {"R-2", "Ada's Phone", "Pixel 8", "iphone", 900}};
        for (const auto& d : devices)
            harness.shared.setExternally(remote::devicerecord::kRegistryPrefix + d.id,
                                         QJsonObject{{"deviceName", d.name},
                                                     {"modelName", d.model},
                                                     {"sfSymbol", d.symbol},
                                                     {"lastSeen", now - d.age}});
        harness.services().remoteService.refreshDevices();
    }
}

// "<folder>/<kind>-<section>-<light|dark>-<width>x<height>.png".
QString shotPath(const QString& folder, const QString& kind, Section section, bool dark,
                 QSize size) {
    return QStringLiteral("%1/%2-%3-%4-%5x%6.png")
        .arg(folder, kind, section.rawValue(),
             dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(size.width())
        .arg(size.height());
}

// Renders the main window offscreen for every section, light and dark, at two sizes, with fixed
// figures, into PNG files under the build folder for people to look at.
TEST(MainWindowScreenshots, EverySectionLightAndDarkAtTwoSizes) {
    const QString folder = QStringLiteral(VELNOR_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));

    test::AppHarness harness(prepareDefaults);
    showWithFixedFigures(harness);

    MainWindow* window = harness.app().mainWindow();
    ContentView* content = window->rootView()->contentView();
    ASSERT_TRUE(content);

    int written = 0;
    for (const bool dark : {false, true}) {
        harness.appearance.setDark(dark);
        for (const QSize size : {QSize(1100, 880), QSize(800, 600)}) {
            window->resize(size);
            for (Section section : Section::allCases()) {
                if (section == Section::settings)
                    content->openSettings();
                else
                    content->setSelection(section);
                test::AppHarness::settle();
                if (section == Section::processes) {
                    // The screen's claim on process data takes effect with the next pass.
                    harness.time.advance(1s);
                    test::AppHarness::settle();
                }
                // Figures that roll to new values on the frame clock end their roll first.
                test::settleAnimations(*window);
                const QImage image = window->grab().toImage();
                ASSERT_EQ(image.size(), size);
                const QString name = shotPath(folder, QStringLiteral("main"), section, dark, size);
                ASSERT_TRUE(image.save(name)) << name.toStdString();
                ++written;
                // The texts and gauges that paint their card's fill under themselves draw what
                // they draw over the card without it: nothing lent covers anything else.
                {
                    test::CardFillTakenOff takenOff(*window);
                    EXPECT_TRUE(window->grab().toImage() == image)
                        << name.toStdString() << ": " << takenOff.count() << " views";
                    if (section == Section::dashboard || section == Section::cpu) {
                        EXPECT_GT(takenOff.count(), 10) << name.toStdString();
                    }
                }

                // The detail column's background follows the appearance (the dashboard's
                // tiles cover its corner).
                if (section == Section::dashboard)
                    continue;
                // Detail screens scroll: a scroll bar may cover the corner, so they are
                // sampled beside their title, on the screen's own background.
                const bool detailScreen =
                    QList<Section>{Section::cpu,  Section::memory,   Section::network,
                                   Section::gpu,  Section::battery,  Section::energy,
                                   Section::disk, Section::settings, Section::remoteDevice}
                        .contains(section);
                const QColor corner = detailScreen
                                          ? image.pixelColor(size.width() - 30, 30)
                                          : image.pixelColor(size.width() - 3, size.height() - 3);
                EXPECT_EQ(corner, dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white));
            }
        }
    }
    // The Remote Monitor section on a device's page: its tiles, with a few polls of history.
    {
        content->setSelection(Section::remoteDevice);
        test::AppHarness::settle();
        remote::RemoteMonitorService& service = harness.services().remoteService;
        const remote::RemoteDevice device = service.remoteDevices().value(0);
        ASSERT_EQ(device.id, "R-1");
        harness.records.zones.insert(remote::devicerecord::kZone);
        service.select(device);
        for (int poll = 0; poll < 12; ++poll) {
            remote::StatsPayload p;
            p.cpuPercent = 0.35 + 0.2 * std::sin(poll / 2.0);
            p.memoryPercent = 0.62;
            p.diskPercent = 0.71;
            p.batteryLevel = 1;
            p.thermalState = QStringLiteral("Normal");
            p.downloadBytesPerSec = 1.2e6 + 4e5 * std::cos(poll / 2.0);
            p.uploadBytesPerSec = 2.5e5;
            p.gpuPercent = 0.18;
            p.memoryUsedBytes = 20'000'000'000;
            p.memoryTotalBytes = 32'000'000'000;
            p.diskUsedBytes = 710'000'000'000;
            p.diskTotalBytes = 1'000'000'000'000;
            p.systemPowerWatts = 38 + 4 * std::sin(poll / 3.0);
            platform::Record record(remote::devicerecord::kRecordType, device.id);
            const double now = double(harness.time.now().toMSecsSinceEpoch()) / 1000.0;
            remote::writeStatsFields(
                record, {device.id, device.name, device.modelName, device.sfSymbol}, p, now);
            harness.records.records.insert(remote::devicerecord::kZone + '/' + device.id, record);
            harness.time.advance(2s);
        }
        test::AppHarness::settle();
        ASSERT_TRUE(service.selectedDeviceStats());
        for (const bool dark : {false, true}) {
            harness.appearance.setDark(dark);
            for (const QSize size : {QSize(1100, 880), QSize(800, 600)}) {
                window->resize(size);
                test::AppHarness::settle();
                // Figures that roll to new values on the frame clock end their roll first.
                test::settleAnimations(*window);
                const QImage image = window->grab().toImage();
                const QString name =
                    QStringLiteral("%1/main-remoteDevice-detail-%2-%3x%4.png")
                        .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(size.width())
                        .arg(size.height());
                ASSERT_TRUE(image.save(name)) << name.toStdString();
                ++written;
            }
        }
    }

    harness.appearance.setDark(false);
    EXPECT_EQ(written, 60);
}

// The resource screens opened before the first sample, light and dark: their figures read "—"
// and their state words "Sampling…", with no state of the machine shown.
TEST(MainWindowScreenshots, ResourceScreensBeforeTheFirstSample) {
    const QString folder = QStringLiteral(VELNOR_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));

    test::AppHarness harness(prepareDefaults);
    applyAppStyle(*qApp);
    followAppearance(*qApp, harness.appearance);
    // A window of the app's services that, unlike the app's own, starts no sampling when shown.
    MainWindow owned(harness.services());
    MainWindow* window = &owned;
    window->present();
    ContentView* content = window->rootView()->contentView();
    ASSERT_TRUE(content);

    const QList<Section> sections{Section::cpu,     Section::memory,    Section::disk,
                                  Section::network, Section::gpu,       Section::battery,
                                  Section::energy,  Section::deviceInfo};
    int written = 0;
    for (const bool dark : {false, true}) {
        harness.appearance.setDark(dark);
        for (const QSize size : {QSize(1100, 880), QSize(800, 600)}) {
            window->resize(size);
            for (Section section : sections) {
                content->setSelection(section);
                test::AppHarness::settle();
                test::settleAnimations(*window);
                ASSERT_FALSE(harness.services().monitor.isRead(engine::SystemMonitor::Record::cpu));
                const QImage image = window->grab().toImage();
                const QString name =
                    shotPath(folder, QStringLiteral("before-first-sample"), section, dark, size);
                ASSERT_TRUE(image.save(name)) << name.toStdString();
                ++written;
            }
        }
    }
    harness.appearance.setDark(false);
    EXPECT_EQ(written, 2 * 2 * sections.size());
}

// The screens whose colours and layout depend most on the palette and the window's size, at the
// sizes people use most (a laptop's full screen, a half screen, the least the window allows),
// light and dark, under a blue, an orange and a custom dark palette. The Device Info screen is
// also taken scrolled, with its title's hairline.
TEST(MainWindowScreenshots, PaletteScreensAtThreeSizes) {
    const QString folder = QStringLiteral(VELNOR_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));

    test::AppHarness harness(prepareDefaults);
    showWithFixedFigures(harness);
    theme::ThemeService& theme = harness.services().theme;
    const theme::ThemePalette custom =
        theme.addCustomTheme(QStringLiteral("Harbour"), theme::Color::fromHex(0x14213D));

    MainWindow* window = harness.app().mainWindow();
    ContentView* content = window->rootView()->contentView();
    ASSERT_TRUE(content);

    const QList<Section> sections{Section::dashboard, Section::insights,   Section::gpu,
                                  Section::processes, Section::deviceInfo, Section::settings};
    const struct {
        const char* name;
        theme::ThemePalette palette;
        bool everySize;
    } palettes[] = {{"tide", theme::ThemePalette::tide(), true},
                    {"solstice", theme::ThemePalette::solstice(), false},
                    {"custom", custom, false}};
    int written = 0;
    for (const auto& p : palettes) {
        theme.selectPreset(p.palette);
        for (const bool dark : {false, true}) {
            harness.appearance.setDark(dark);
            for (const QSize size : {QSize(1296, 855), QSize(960, 640), QSize(640, 540)}) {
                if (!p.everySize && size != QSize(1296, 855))
                    continue;
                window->resize(size);
                for (Section section : sections) {
                    if (section == Section::settings)
                        content->openSettings();
                    else
                        content->setSelection(section);
                    test::AppHarness::settle();
                    if (section == Section::processes) {
                        harness.time.advance(1s);
                        test::AppHarness::settle();
                    }
                    test::settleAnimations(*window);
                    const auto save = [&](const QString& suffix) {
                        const QImage image = window->grab().toImage();
                        ASSERT_EQ(image.size(), size);
                        const QString name =
                            QStringLiteral("%1/palette-%2-%3%4-%5-%6x%7.png")
                                .arg(folder, QString::fromLatin1(p.name), section.rawValue(),
                                     suffix,
                                     dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                .arg(size.width())
                                .arg(size.height());
                        ASSERT_TRUE(image.save(name)) << name.toStdString();
                        ++written;
                    };
                    save({});
                    if (section == Section::deviceInfo) {
                        // The screen's own scroll area: the one shown that can scroll.
                        QScrollArea* shown = nullptr;
                        for (QScrollArea* area : window->findChildren<QScrollArea*>())
                            if (area->isVisible() && area->window() == window &&
                                area->verticalScrollBar()->maximum() > 0)
                                shown = area;
                        if (shown) {
                            shown->verticalScrollBar()->setValue(120);
                            test::settleAnimations(*window);
                            save(QStringLiteral("-scrolled"));
                            shown->verticalScrollBar()->setValue(0);
                        }
                    }
                }
            }
        }
    }
    theme.selectPreset(theme::ThemePalette::tide());
    harness.appearance.setDark(false);
    EXPECT_GE(written, 2 * 3 * 6 + 2 * 2 * 6);
}

}  // namespace
