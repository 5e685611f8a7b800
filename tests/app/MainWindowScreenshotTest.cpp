#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <cmath>

#include "app/AppHarness.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "insights/HistoryService.h"
#include "platform/gui/Appearance.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
#include "screens/processes/ProcessTableSupport.h"
#include "theme/components/AppStyle.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;

namespace {

// Renders the main window offscreen for every section, light and dark, at two sizes, with fixed
// figures, into PNG files under the build folder for people to look at.
TEST(MainWindowScreenshots, EverySectionLightAndDarkAtTwoSizes) {
    const QString folder = QStringLiteral(VELNOR_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));

    test::AppHarness harness([](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        // The Remote Monitor section signed in, with fixed devices.
        d.setValue(remote::RemoteMonitorService::kEnabledKey, true);
        d.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("icloud.u1"));
        d.setValue(remote::RemoteMonitorService::kDisplayNameKey, QStringLiteral("Ada Lovelace"));
    });
    applyAppStyle(*qApp);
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

    MainWindow* window = harness.app().mainWindow();
    ContentView* content = window->rootView()->contentView();
    ASSERT_TRUE(content);

    int written = 0;
    for (const bool dark : {false, true}) {
        platform::Appearance::instance().setDark(dark);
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
                const QImage image = window->grab().toImage();
                ASSERT_EQ(image.size(), size);
                const QString name =
                    QStringLiteral("%1/main-%2-%3-%4x%5.png")
                        .arg(folder, section.rawValue(),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(size.width())
                        .arg(size.height());
                ASSERT_TRUE(image.save(name)) << name.toStdString();
                ++written;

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
    platform::Appearance::instance().setDark(false);
    EXPECT_EQ(written, 56);
}

}  // namespace
