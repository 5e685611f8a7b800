// Developer probe: runs the sampling hub as the application does and prints one JSON line per
// pass with every record and the derived figures, after one line with the device facts, so the
// figures can be compared with top, free, df and ip. Each line also carries what the tray panel
// would show: its visible rows with their severities, the header status and the headline. Not
// installed.
//
//   velnor-probe [--root DIR] [--count N] [--menubar-order TEXT] [--menubar-hidden TEXT]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

#include "engine/DeviceInfoService.h"
#include "engine/StatsJson.h"
#include "engine/SystemMonitor.h"
#include "menubar/MenuBarModel.h"
#include "platform/Clock.h"
#include "platform/KeyValueStore.h"
#include "platform/UserDefaults.h"
#include "theme/ThemeService.h"

using namespace velnor::engine;

namespace {

QJsonValue number(double v) {
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

QJsonValue stamp(const std::optional<QDateTime>& t) {
    return t ? QJsonValue(t->toString(Qt::ISODateWithMs)) : QJsonValue();
}

QJsonObject deviceJson(const DeviceInfoService& service) {
    const DeviceInfo& d = service.info();
    return {
        {"modelIdentifier", d.modelIdentifier},
        {"modelName", d.modelName},
        {"cpuBrand", d.cpuBrand},
        {"cpuArchitecture", d.cpuArchitecture},
        {"physicalCores", static_cast<qint64>(d.physicalCores)},
        {"logicalCores", static_cast<qint64>(d.logicalCores)},
        {"performanceCores", static_cast<qint64>(d.performanceCores)},
        {"efficiencyCores", static_cast<qint64>(d.efficiencyCores)},
        {"memoryGB", number(d.memoryGB)},
        {"memoryLabel", d.memoryLabel()},
        {"macOSVersion", d.macOSVersion},
        {"gpuNames", QJsonArray::fromStringList(d.gpuNames)},
        {"gpuLabel", d.gpuLabel()},
        {"isAppleSilicon", d.isAppleSilicon},
        {"bootTime", stamp(d.bootTime)},
        {"uptimeSeconds", number(service.uptimeSeconds())},
        {"serialNumber", d.serialNumber},
        {"hasNeuralEngine", d.hasNeuralEngine},
        {"symbolName", d.symbolName()},
    };
}

// No shared store: the probe grades with the default palette.
class NoSharedStore final : public velnor::platform::KeyValueStore {
public:
    QJsonValue value(const QString&) const override { return QJsonValue::Undefined; }
    void setValue(const QString&, const QJsonValue&) override {}
    void remove(const QString&) override {}
    QStringList keys() const override { return {}; }
    bool synchronize() override { return true; }
};

QString statusWord(velnor::theme::HealthStatus status) {
    switch (status) {
        case velnor::theme::HealthStatus::healthy:
            return QStringLiteral("healthy");
        case velnor::theme::HealthStatus::watch:
            return QStringLiteral("watch");
        case velnor::theme::HealthStatus::issue:
            return QStringLiteral("issue");
    }
    return {};
}

QJsonObject menuBarJson(const velnor::ui::MenuBarModel& model) {
    const velnor::ui::MenuBarJudgement judgement = model.judge();
    QJsonArray rows;
    const auto items =
        judgement.visibleItems(velnor::ui::MenuBarItem::orderedItems(model.orderRaw()),
                               velnor::ui::MenuBarItem::hiddenItems(model.hiddenRaw()));
    for (velnor::ui::MenuBarItem item : items)
        rows.append(QJsonObject{{"item", item.rawValue()}, {"severity", judgement.severity(item)}});
    return {
        {"items", rows},
        {"headerStatus", statusWord(judgement.headerStatus())},
        {"headline", judgement.healthHeadline()},
    };
}

void printLine(const QJsonObject& line) {
    std::puts(QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption rootOption("root", "Read /proc and /sys below DIR.", "DIR", "/");
    QCommandLineOption countOption("count", "Stop after N passes.", "N", "0");
    parser.addOption(rootOption);
    parser.addOption(countOption);
    QCommandLineOption orderOption("menubar-order", "The tray panel's stored row order.", "TEXT",
                                   "");
    QCommandLineOption hiddenOption("menubar-hidden", "The tray panel's stored hidden rows.",
                                    "TEXT", "battery");
    parser.addOption(orderOption);
    parser.addOption(hiddenOption);
    parser.process(app);
    const QString root = parser.value(rootOption);
    const int count = parser.value(countOption).toInt();

    auto& clock = velnor::platform::systemClock();
    auto& worker = velnor::platform::threadPoolWorker();
    DeviceInfoService device(root, clock, worker);
    SystemMonitor monitor(Samplers::forMachine(root), clock, velnor::platform::systemScheduler(),
                          worker);
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(velnor::ui::menubarkeys::itemOrder, parser.value(orderOption));
    defaults.setValue(velnor::ui::menubarkeys::hiddenItems, parser.value(hiddenOption));
    NoSharedStore shared;
    velnor::theme::ThemeService theme(defaults, shared, clock);
    const velnor::ui::MenuBarModel menuBar(monitor, defaults, theme, clock);
    // As if a screen showing processes were open.
    monitor.requestProcessData();

    device.refresh([&] { printLine({{"device", deviceJson(device)}}); });

    int printed = 0;
    QObject::connect(&monitor, &SystemMonitor::passFinished, [&] {
        QJsonObject line;
        line["lastSampledAt"] = stamp(monitor.lastSampledAt());
        line["cpu"] = toJson(monitor.cpu());
        line["memory"] = toJson(monitor.memory());
        line["disk"] = toJson(monitor.disk());
        line["network"] = toJson(monitor.network());
        line["battery"] = toJson(monitor.battery());
        line["gpu"] = toJson(monitor.gpu());
        line["neuralEngine"] = toJson(monitor.neuralEngine());
        line["ports"] = toJson(monitor.ports());
        const auto& list = monitor.processes();
        QJsonArray top;
        for (size_t i = 0; i < list.size() && i < 10; ++i)
            top.append(toJson(list[i]));
        line["processes"] = top;
        line["processCount"] = static_cast<qint64>(list.size());
        line["smoothedCPU"] = number(monitor.smoothedCPU());
        line["cpuOverThresholdSince"] = stamp(monitor.cpuOverThresholdSince());
        line["estimatedPowerWatts"] = number(monitor.estimatedPowerWatts());
        line["isPowerMeasured"] = monitor.isPowerMeasured();
        line["historyLength"] = monitor.cpuHistory().size();
        line["menuBar"] = menuBarJson(menuBar);
        printLine(line);
        if (count > 0 && ++printed >= count)
            QCoreApplication::quit();
    });
    monitor.start();
    return app.exec();
}
