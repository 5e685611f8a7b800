/*
 * Builds the whole application on top of a fake machine and test doubles, so that tests can drive
 * it without real hardware readings. A test may adjust the defaults and the machine through the
 * two constructor callbacks, then calls sampleOnce to start the monitor and let the results
 * arrive. The samplers read the shared FakeMachine, which links a test's changes to what the app
 * sees.
 */
#include "app/AppHarness.h"

#include <QCoreApplication>

#include "support/Fixtures.h"

namespace velnor::test {

using namespace velnor::engine;

// The figures agree with each other: the processor shares add up to 1, the four cores average the
// 0.15 of user plus system, and the used and free memory add up to the total. Keep that when
// changing one.
FakeMachine::FakeMachine() {
    cpu.user = 0.10;
    cpu.system = 0.05;
    cpu.nice = 0.0;
    cpu.idle = 0.85;
    cpu.perCore = {0.2, 0.1, 0.15, 0.15};
    memory = MemoryStats{17'179'869'184,
                         6'000'000'000,
                         2'000'000'000,
                         500'000'000,
                         8'679'869'184,
                         MemoryPressure::normal,
                         0,
                         2'000'000'000};
    disk.volumes = {DiskVolume{QStringLiteral("Root"), QStringLiteral("/"), 500'000'000'000,
                               300'000'000'000, 200'000'000'000, false, false}};
    network = NetworkStats{
        1'250'000,           80'000, 9'000'000'000, 700'000'000, QStringLiteral("wlan0"), true,
        ConnectionType::wifi};
    battery = BatteryStats{
        0.76, BatteryState::discharging, 214, std::nullopt, 312, 0.92, 9.8, std::nullopt};
    gpu = GPUStats{0.23, std::nullopt, std::nullopt};
}

// The lambdas share ownership of the machine and read it when called, so a later change shows in
// the next sample. The processor override is the exception: its value is copied here once.
Samplers FakeMachine::samplers(std::shared_ptr<FakeMachine> m) {
    Samplers s;
    s.cpu = [m] { return m->cpu; };
    s.memory = [m] { return m->memory; };
    s.network = [m] { return m->network; };
    s.battery = [m] { return m->battery; };
    s.gpu = [m] { return m->gpu; };
    s.disk = [m] { return m->disk; };
    s.processes = [m] { return ProcessTable{m->processes, m->processorCount}; };
    s.ports = [] { return PortPowerStats{{}, std::nullopt, true}; };
    // Whether there is a battery is answered at once, as the machine's battery source does.
    s.batteryInstalled = [m] { return m->battery.state != BatteryState::notInstalled; };
    if (m->onlineProcessors)
        s.onlineProcessors = [n = *m->onlineProcessors] { return n; };
    s.owner = m;
    return s;
}

AppHarness::AppHarness(const std::function<void(platform::MemoryUserDefaults&)>& prepare,
                       const std::function<void(FakeMachine&)>& build) {
    model.modelAvailability = {false, QStringLiteral("Not on this system.")};
    // Both callbacks run before the app is created, so that it already finds their changes when it
    // is constructed.
    if (prepare)
        prepare(defaults);
    if (build)
        build(*machine);
    app_ = std::make_unique<ui::VelnorApp>(ui::AppEnvironment{
        .defaults = defaults,
        .shared = shared,
        .notifier = notifier,
        .idleTime = idleTime,
        .model = model,
        .syncFolder = syncFolder,
        .folderChooser = folderChooser,
        .folderSharing = folderSharing,
        .records = records,
        .appearance = appearance,
        .samplers = FakeMachine::samplers(machine),
        .deviceRoot = fixture("laptop"),
        .clock = time,
        .scheduler = time,
        .worker = worker,
        .jitter = jitter,
        .remoteIdentity = [] { return kThisDevice; },
        .fullUserName = [] { return QStringLiteral("Test User"); },
        .sendUsageEvent = [this](const QString& path,
                                 const QJsonObject& body) { usageEvents.emplace_back(path, body); },
        .trayAllowed = false,
        .storageWalk = storageWalk.factory(),
        .trash = trash,
        .trayHost = &trayHost,
        .installedApps = &installedApps,
        .processSignaller = &processSignaller,
        .quitSignals = &quitSignals,
    });
}

AppHarness::~AppHarness() = default;

void AppHarness::sampleOnce() {
    app_->monitor().start();
    // Advancing by zero leaves the fake clock's reading unchanged.
    time.advance(std::chrono::milliseconds(0));
    settle();
}

// Handling one event may post another, so several passes are made. The count is fixed, and longer
// chains may need a further call.
void AppHarness::settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Uses the running app's own services, so a settings view built from this works on the same state
// as the app. The values are positional and must keep their order.
settings::SettingsView::Environment AppHarness::settingsEnvironment(platform::UrlOpener& opener) {
    ui::AppServices& s = services();
    return {s.remoteService, s.theme,    s.updateService, s.deviceInfo, defaults, time,    time,
            folderChooser,   syncFolder, folderSharing,   opener,       {},       nullptr, {}};
}

}  // namespace velnor::test
