#pragma once

#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/VelnorApp.h"
#include "engine/SystemMonitor.h"
#include "features/settings/view/SettingsView.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeFolderSharing.h"
#include "support/FakeIdleTime.h"
#include "support/FakeInstalledApps.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeNotifier.h"
#include "support/FakeProcessSignaller.h"
#include "support/FakeQuitSignals.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/FakeTrash.h"
#include "support/FakeTrayHostWatch.h"
#include "support/HeldWorker.h"
#include "support/ScriptedWalk.h"
#include "support/VirtualTime.h"

namespace velnor::test {

// The figures the fake samplers hand to the hub: a laptop at light load.
struct FakeMachine {
    engine::CPUStats cpu;
    engine::MemoryStats memory;
    engine::DiskStats disk;
    engine::NetworkStats network;
    engine::BatteryStats battery;
    engine::GPUStats gpu;
    // Empty unless a test lists processes.
    std::vector<engine::ProcessRecord> processes;
    // The processors the process shares are divided by.
    int processorCount = 8;
    // The online processors the machine tells at once, before any pass; absent: it does not.
    std::optional<size_t> onlineProcessors;

    FakeMachine();
    static engine::Samplers samplers(std::shared_ptr<FakeMachine> machine);
};

// The worker the app hands its blocking calls to: they run at once, as on virtual time, unless a
// test holds them (the pool still busy while the window paints its first frame) until it lets
// them go.
class HoldableWorker final : public platform::Worker {
public:
    explicit HoldableWorker(platform::Worker& inner) : inner_(inner) {}
    void run(std::function<void()> work, QObject* context, std::function<void()> done) override {
        if (holding)
            held_.run(std::move(work), context, std::move(done));
        else
            inner_.run(std::move(work), context, std::move(done));
    }
    // Runs what was held, in order, and everything after it at once.
    void release() {
        holding = false;
        held_.releaseAll();
    }

    bool holding = false;

private:
    platform::Worker& inner_;
    HeldWorker held_;
};

// The identity the harness's device publishes under.
inline const remote::DeviceIdentity kThisDevice{
    QStringLiteral("0A1B2C3D-0000-4000-8000-00000000A001"), QStringLiteral("Test Laptop"),
    QStringLiteral("ThinkPad X1 Carbon Gen 11"), QStringLiteral("laptopcomputer")};

// The whole application on fakes and virtual time: no tray, no network, no desktop services.
class AppHarness {
public:
    // `prepare` fills the settings and `build` sets the fake machine up before the application
    // is created.
    explicit AppHarness(const std::function<void(platform::MemoryUserDefaults&)>& prepare = {},
                        const std::function<void(FakeMachine&)>& build = {});
    ~AppHarness();

    ui::VelnorApp& app() { return *app_; }
    ui::AppServices& services() { return app_->services(); }
    // Starts sampling and runs the first pass.
    void sampleOnce();
    // Runs queued calls (row rebuilds, the device-facts request).
    static void settle();
    // The settings screen's environment on this application, opening links with `opener`:
    // empty prompts, no notifications and no usage events until a test sets them.
    settings::SettingsView::Environment settingsEnvironment(platform::UrlOpener& opener);

    VirtualTime time;
    HoldableWorker worker{time};
    platform::MemoryUserDefaults defaults;
    FakeKeyValueStore shared;
    FakeNotifier notifier;
    FakeIdleTime idleTime;
    FakeLanguageModel model;
    platform::SyncFolder syncFolder{defaults, QStringLiteral("/nonexistent/velnor-sync")};
    FakeFolderChooser folderChooser;
    FakeFolderSharing folderSharing;
    FakeRecordStore records;
    // Light, with motion, until a test switches it.
    platform::Appearance appearance;
    FakeRandomSource jitter;
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::vector<std::pair<QString, QJsonObject>> usageEvents;
    ScriptedWalk storageWalk;
    FakeTrash trash;
    // No tray host until a test starts one.
    FakeTrayHostWatch trayHost;
    // No installed applications until a test finishes the index; signals are only recorded.
    FakeInstalledApps installedApps;
    FakeProcessSignaller processSignaller;
    // Polite signals from the system, none until a test sends one.
    FakeQuitSignals quitSignals;

private:
    std::unique_ptr<ui::VelnorApp> app_;
};

}  // namespace velnor::test
