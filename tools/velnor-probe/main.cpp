// Developer probe: runs the sampling hub as the application does and prints one JSON line per
// pass with every record and the derived figures, after one line with the device facts and the
// app's identity, so the figures can be compared with top, free, df and ip. The insight loop
// runs too: a line with the latest insight or wellness reading whenever either changes. Not
// installed. With --apps it prints, once, this user's processes that the Apps filter lists, each
// with the desktop entry it matched, and stops.
//
//   velnor-probe [--root DIR] [--count N] [--apps]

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
#include "insights/InsightJson.h"
#include "insights/IntelligenceService.h"
#include "platform/AppIdentity.h"
#include "platform/Clock.h"
#include "platform/InstalledApps.h"
#include "platform/LanguageModel.h"
#include "platform/ProcessSource.h"
#include "screens/processes/model/ProcessListState.h"

using namespace velnor::engine;

namespace {

QJsonValue number(double v) {
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

QJsonValue stamp(const std::optional<QDateTime>& t) {
    return t ? QJsonValue(t->toString(Qt::ISODateWithMs)) : QJsonValue();
}

QJsonValue gpuKind(const std::optional<GPUKind>& kind) {
    if (!kind)
        return QJsonValue();
    return *kind == GPUKind::integrated ? QStringLiteral("integrated") : QStringLiteral("discrete");
}

QJsonObject deviceJson(const DeviceInfoService& service) {
    const DeviceInfo& d = service.info();
    QJsonArray kinds;
    for (const auto& kind : d.gpuKinds)
        kinds.append(gpuKind(kind));
    return {
        {"appIdentifier", velnor::platform::appIdentifier()},
        {"appVersion", velnor::platform::appVersion()},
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
        {"gpuKinds", kinds},
        {"gpuLabel", d.gpuLabel()},
        {"chassisType", d.chassisType ? QJsonValue(*d.chassisType) : QJsonValue()},
        {"isAppleSilicon", d.isAppleSilicon},
        {"bootTime", stamp(d.bootTime)},
        {"uptimeSeconds", number(service.uptimeSeconds())},
        {"serialNumber", d.serialNumber},
        {"hasNeuralEngine", d.hasNeuralEngine},
        {"symbolName", d.symbolName()},
    };
}

void printLine(const QJsonObject& line) {
    std::puts(QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

// One line per process of this user that the Apps filter lists, then quits.
void printApps(const QString& root, const velnor::platform::InstalledAppIndex& index) {
    auto source = velnor::platform::makeProcessSource(root);
    const uint32_t user = source->currentUser();
    for (const auto& entry : source->listProcesses()) {
        if (entry.uid != user)
            continue;
        ProcessRecord r;
        r.pid = entry.pid;
        r.name = entry.name;
        r.ownedByCurrentUser = true;
        r.executablePath = source->executablePath(entry.pid);
        r.sandboxAppID = source->sandboxAppID(entry.pid);
        if (!velnor::screens::passes(velnor::screens::ProcessFilter::windowed, r, &index))
            continue;
        QJsonObject line{
            {"pid", r.pid},
            {"name", r.name},
            {"executablePath", r.executablePath.value_or(QString())},
            {"sandboxAppID", r.sandboxAppID ? QJsonValue(*r.sandboxAppID) : QJsonValue()}};
        if (const auto* app = index.applicationFor(r.executablePath, r.sandboxAppID))
            line["entry"] =
                QJsonObject{{"id", app->id}, {"program", app->program}, {"icon", app->icon}};
        else
            line["entry"] = QJsonValue();
        printLine({{"app", line}});
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption rootOption("root", "Read /proc and /sys below DIR.", "DIR", "/");
    QCommandLineOption countOption("count", "Stop after N passes.", "N", "0");
    parser.addOption(rootOption);
    QCommandLineOption appsOption("apps", "Print this user's applications once and stop.");
    parser.addOption(countOption);
    parser.addOption(appsOption);
    parser.process(app);
    const QString root = parser.value(rootOption);
    const int count = parser.value(countOption).toInt();

    auto& clock = velnor::platform::systemClock();
    auto& worker = velnor::platform::threadPoolWorker();
    if (parser.isSet(appsOption)) {
        velnor::platform::DesktopEntryApps apps(velnor::platform::AppSearchPaths::fromEnvironment(),
                                                worker);
        QObject::connect(&apps, &velnor::platform::InstalledApps::ready, [&] {
            printApps(root, apps.index());
            QCoreApplication::quit();
        });
        return QCoreApplication::exec();
    }
    DeviceInfoService device(root, clock, worker);
    SystemMonitor monitor(Samplers::forMachine(root), clock, velnor::platform::systemScheduler(),
                          worker);
    // As if a screen showing processes were open.
    monitor.requestProcessData();
    velnor::insights::IntelligenceService intelligence(nullptr,
                                                       velnor::platform::systemLanguageModel(),
                                                       clock, velnor::platform::systemScheduler());
    QObject::connect(&intelligence, &velnor::insights::IntelligenceService::latestInsightChanged,
                     [&] {
                         if (const auto& insight = intelligence.latestInsight())
                             printLine({{"insight", velnor::insights::toJson(*insight)}});
                     });
    QObject::connect(&intelligence, &velnor::insights::IntelligenceService::wellnessChanged, [&] {
        if (const auto& reading = intelligence.wellness())
            printLine({{"wellness", velnor::insights::toJson(*reading)}});
    });
    intelligence.checkAvailability();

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
        printLine(line);
        if (count > 0 && ++printed >= count)
            QCoreApplication::quit();
    });
    monitor.start([&] { intelligence.run(monitor); });
    return app.exec();
}
