// The Settings screen: building it when the section opens (budget 30 ms), the update card's
// work for one download progress report, its repaint included (budget 2 ms), and the remote
// monitor sheet opening over 200 listed devices, first picture included (budget 50 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonObject>

#include "bench_app.h"
#include "engine/DeviceInfoService.h"
#include "features/settings/view/RemoteMonitorSheet.h"
#include "features/settings/view/SettingsView.h"
#include "features/settings/view/UpdateCard.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
#include "remote_rig.h"
#include "support/FakeDesktopServices.h"
#include "update/UpdateService.h"

namespace {

using namespace velnor;

// An update on offer (automatic checks off) and the laptop fixture's device facts.
struct Rig : bench::RemoteRig {
    // Both settings go to the base, which is constructed before this body runs, so they are handed
    // over before the update service is made on the same defaults.
    Rig()
        : RemoteRig({{update::UpdateService::kAutoCheckKey, false},
                     {QStringLiteral("velnor.server.url"),
                      QStringLiteral("https://updates.example.org")}}) {
        device = std::make_unique<engine::DeviceInfoService>(
            QStringLiteral(VELNOR_FIXTURES_DIR "/laptop"), time, time);
        device->refresh();
        updates = std::make_unique<update::UpdateService>(defaults, time, time);
        update::UpdateInfo offer;
        offer.version = QStringLiteral("9.0.0");
        offer.sizeBytes = 52'000'000;
        offer.notes = QStringLiteral("**Faster** start-up.");
        updates->setAvailable(offer);
        // Delivers what the set-up queued, so that it doesn't land in the first timed iteration.
        QApplication::processEvents();
    }
    settings::SettingsView::Environment environment() {
        // Filled by position, so the order must follow the fields of SettingsView::Environment. It
        // dereferences device and updates, which exist only once the constructor has run.
        return {*remote, *theme,     *updates,      *device, defaults, time,    time,
                chooser, syncFolder, folderSharing, opener,  {},       nullptr, {}};
    }

    test::FakeUrlOpener opener;
    // Declared in the derived struct, so both services are destroyed before the base's clock and
    // defaults they were built with.
    std::unique_ptr<engine::DeviceInfoService> device;
    std::unique_ptr<update::UpdateService> updates;
};

void BM_SettingsScreenOpen(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Settings");
        return;
    }
    Rig rig;
    for (auto _ : state) {
        // The view is local to the loop body, so its destruction is timed along with its
        // construction, layout and painting.
        settings::SettingsView view(rig.environment());
        // Lets show() run the usual layout and show events without a window appearing on the
        // desktop.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(900, 700);
        view.show();
        QApplication::processEvents();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_SettingsScreenOpen)->Unit(benchmark::kMillisecond);

void BM_SettingsDownloadProgressReport(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Settings");
        return;
    }
    Rig rig;
    // Set before the card is built, so the card starts out in the downloading phase and the loop
    // measures progress reports alone.
    rig.updates->setPhase(update::UpdatePhase::downloading(0));
    settings::UpdateCard card(*rig.updates, *rig.theme, &rig.opener);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(640, 160);
    card.show();
    QApplication::processEvents();
    // Allocated once outside the loop, so the timing holds the painting but not the image's
    // allocation.
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        // Steps through 0.001, 0.002 up to 0.999 and then wraps to 0, so each report differs from
        // the one before and progress never reaches 1.
        i = (i + 1) % 1000;
        rig.updates->reportDownloadProgress(i / 1000.0);
        QApplication::processEvents();
        card.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_SettingsDownloadProgressReport)->Unit(benchmark::kMicrosecond);

void BM_SettingsRemoteSheetOpenTwoHundredDevices(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Settings");
        return;
    }
    Rig rig;
    rig.defaults.setValue(remote::RemoteMonitorService::kEnabledKey, true);
    // Seconds on the rig's virtual clock, not the machine's, so the ages given below don't depend
    // on when the benchmark runs.
    const double now = double(rig.time.now().toMSecsSinceEpoch()) / 1000.0;
    // Every third device, starting with 0, was last seen two hours ago and the others five seconds
    // ago: 67 old and 133 recent, so the list mixes both.
    for (int i = 0; i < 200; ++i) {
        rig.shared.setExternally(
            remote::devicerecord::kRegistryPrefix + QStringLiteral("D-%1").arg(i),
            QJsonObject{{"deviceName", QStringLiteral("Device number %1").arg(i)},
                        {"modelName", QStringLiteral("ThinkPad X1 Carbon Gen 11")},
                        {"sfSymbol", QStringLiteral("laptopcomputer")},
                        {"lastSeen", now - (i % 3 ? 5 : 7200)}});
    }
    rig.remote->refreshDevices();
    // Old devices must be listed too for the count to reach 200; a shorter list would make the
    // sheet look cheaper to open than it is.
    if (rig.remote->remoteDevices().size() != 200) {
        state.SkipWithError("the devices were not listed");
        return;
    }
    for (auto _ : state) {
        settings::RemoteMonitorSheet sheet(*rig.remote, rig.theme.get());
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.show();
        QApplication::processEvents();
        // Taken after show() and the event pass, because the sheet is given no size here and
        // settles its own.
        QImage image(sheet.size(), QImage::Format_ARGB32_Premultiplied);
        sheet.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_SettingsRemoteSheetOpenTwoHundredDevices)->Unit(benchmark::kMillisecond);

}  // namespace
