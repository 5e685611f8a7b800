// Developer probe: runs the sampling hub as the application does and prints one JSON line per
// pass with every record and the derived figures, after one line with the device facts and the
// app's identity, so the figures can be compared with top, free, df and ip. Each line also carries
// what the tray panel would show: its visible rows with their severities, the header status and
// the headline. The insight loop runs too: a line with the latest insight or wellness reading
// whenever either changes. Not installed. With --apps it prints, once, this user's processes that
// the Apps filter lists, each with the desktop entry it matched, and stops. With the first pass
// it prints this device's identity as remote monitoring publishes it, with the registry entry
// and the stats record a publish would write. With --icons it prints, once, where the icon of
// each running executable comes from (an image file, a name in the icon theme, or none) and
// stops; only this flag makes a GUI application (on the offscreen platform).
//
//   velnor-probe [--root DIR] [--count N] [--menubar-order TEXT] [--menubar-hidden TEXT]
//   velnor-probe --apps
//   velnor-probe --icons
//   velnor-probe --scan-home [--home DIR]   walks the home folder (or DIR) as the storage
//                                           analyser does and prints its snapshots
//   velnor-probe --insights [--settings FILE]  prints the Insights screen's score, grade, label
//                                           and narrative for each range of the stored history
//                                           (the app's settings file, or FILE), with this
//                                           machine's live disk, battery and uptime

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/DeviceInfoService.h"
#include "engine/StatsJson.h"
#include "engine/SystemMonitor.h"
#include "features/insights/model/InsightsScore.h"
#include "features/processes/model/ProcessListState.h"
#include "features/tray/model/MenuBarModel.h"
#include "insights/HistoryService.h"
#include "insights/InsightJson.h"
#include "insights/IntelligenceService.h"
#include "platform/AppIdentity.h"
#include "platform/Clock.h"
#include "platform/FolderReader.h"
#include "platform/HomeFolder.h"
#include "platform/InstalledApps.h"
#include "platform/KeyValueStore.h"
#include "platform/LanguageModel.h"
#include "platform/MountedVolumes.h"
#include "platform/ProcessSource.h"
#include "platform/ThreadPriority.h"
#include "platform/UserDefaults.h"
#include "platform/gui/AppIconSource.h"
#include "remote/DeviceRecord.h"
#include "remote/StatsPayload.h"
#include "remote/ThisDevice.h"
#include "storage/HomeWalk.h"
#include "storage/SnapshotStream.h"
#include "theme/ThemeService.h"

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
        {"title", d.title},
        {"cpuBrand", d.cpuBrand},
        {"cpuArchitecture", d.cpuArchitecture},
        {"physicalCores", static_cast<qint64>(d.physicalCores)},
        {"logicalCores", static_cast<qint64>(d.logicalCores)},
        {"performanceCores", static_cast<qint64>(d.performanceCores)},
        {"efficiencyCores", static_cast<qint64>(d.efficiencyCores)},
        {"memoryGB", number(d.memoryGB)},
        {"memoryBytes", static_cast<qint64>(d.memoryBytes)},
        {"memoryInstalled", d.memoryInstalled},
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
        {"neuralEngineGeneration", d.neuralEngineGeneration},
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

// A stored record's fields, each under its key with its kind.
QJsonObject recordJson(const velnor::platform::Record& record) {
    QJsonObject fields;
    for (const auto& [key, value] : record.fields()) {
        QJsonObject typed;
        if (const auto* text = std::get_if<QString>(&value))
            typed["string"] = *text;
        else if (const auto* number = std::get_if<double>(&value))
            typed["double"] = *number;
        else if (const auto* integer = std::get_if<qint64>(&value))
            typed["int64"] = QString::number(*integer);
        else if (const auto* date = std::get_if<velnor::platform::Record::Date>(&value))
            typed["date"] = date->secondsSince1970;
        fields[key] = typed;
    }
    return QJsonObject{
        {"recordType", record.type()}, {"recordName", record.name()}, {"fields", fields}};
}

void printLine(const QJsonObject& line) {
    std::puts(QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

// Prints every snapshot of one walk, then the ten largest files, every bucket and the time taken.
int scanHome(const QByteArray& home) {
    velnor::storage::WalkOptions options;
    options.home = home;
    options.clock = std::make_shared<velnor::platform::SystemClock>();
    options.folders = velnor::platform::makeFolderReader();
    options.mounts = velnor::platform::makeMountedVolumes(QStringLiteral("/"));
    options.priority = velnor::platform::makeThreadPriority();
    const auto& clock = velnor::platform::systemClock();
    const double start = clock.monotonicSeconds();
    auto stream = velnor::storage::startHomeWalk(options);
    stream->read(
        [&](velnor::storage::ScanSnapshot s) {
            QJsonObject line{{"examined", s.examined}, {"totalSize", s.totalSize}};
            if (!s.isComplete) {
                printLine({{"progress", line}});
                return;
            }
            std::stable_sort(s.found.begin(), s.found.end(),
                             [](const auto& a, const auto& b) { return a.size > b.size; });
            QJsonArray largest;
            for (size_t i = 0; i < s.found.size() && i < 10; ++i)
                largest.append(
                    QJsonObject{{"path", s.found[i].url.toLocalFile()}, {"size", s.found[i].size}});
            QJsonArray buckets;
            for (auto it = s.cacheBuckets.cbegin(); it != s.cacheBuckets.cend(); ++it)
                buckets.append(QJsonObject{{"path", it.key()},
                                           {"display", it->display},
                                           {"size", it->size},
                                           {"count", it->count}});
            line["foundCount"] = static_cast<qint64>(s.found.size());
            line["largest"] = largest;
            line["buckets"] = buckets;
            line["seconds"] = clock.monotonicSeconds() - start;
            printLine({{"complete", line}});
        },
        [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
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

// One line per range: what the Insights screen's score card would show now.
void printInsights(const velnor::insights::HistoryService& history, const SystemMonitor& monitor,
                   const DeviceInfoService& device) {
    namespace screens = velnor::screens;
    const double now =
        velnor::platform::secondsSinceReferenceDate(velnor::platform::systemClock().now());
    const auto live =
        screens::LiveHealth::from(monitor.disk(), monitor.battery(), device.uptimeSeconds());
    for (screens::TimeRange range : screens::kAllTimeRanges) {
        const auto selection = screens::selectSamples(history.samples(), range, now);
        const auto hero = screens::scoreHero(selection, live);
        printLine({{"range", screens::rawValue(range)},
                   {"samples", static_cast<qint64>(selection.range.size())},
                   {"previousSamples", static_cast<qint64>(selection.previous.size())},
                   {"score", number(hero.score)},
                   {"shown", hero.number},
                   {"grade", hero.grade},
                   {"label", hero.label},
                   {"narrative", hero.narrative},
                   {"change", hero.chipVisible ? QJsonValue(hero.chipText) : QJsonValue()}});
    }
}

// One line per running executable (per sandbox id and executable together): its icon's file or
// theme name, or "none".
void printIcons(const QString& root, const velnor::platform::InstalledAppIndex& index) {
    using velnor::platform::AppIconOrigin;
    velnor::platform::ensureIconThemeFallback();
    auto source = velnor::platform::makeProcessSource(root);
    QSet<QString> seen;
    for (const auto& entry : source->listProcesses()) {
        const auto path = source->executablePath(entry.pid);
        if (!path)
            continue;
        const auto sandbox = source->sandboxAppID(entry.pid);
        const QString key = sandbox ? *sandbox + QChar(u'\0') + *path : *path;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        QJsonObject line{{"executablePath", *path},
                         {"sandboxAppID", sandbox ? QJsonValue(*sandbox) : QJsonValue()}};
        const auto* app = index.applicationFor(path, sandbox);
        const AppIconOrigin origin = app ? velnor::platform::appIconOrigin(*app) : AppIconOrigin();
        switch (origin.kind) {
            case AppIconOrigin::Kind::file:
                line["icon"] = QJsonObject{{"file", origin.value}};
                break;
            case AppIconOrigin::Kind::theme:
                line["icon"] = QJsonObject{{"theme", origin.value}};
                break;
            case AppIconOrigin::Kind::none:
                line["icon"] = QStringLiteral("none");
                break;
        }
        if (origin.kind != AppIconOrigin::Kind::none &&
            velnor::platform::loadAppIcon(origin, 48).isNull())
            line["unreadable"] = true;
        printLine({{"icon", line}});
    }
}

bool asksForIcons(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--icons") == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Icon themes need a GUI application; every other mode runs without one.
    const bool icons = asksForIcons(argc, argv);
    if (icons)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(icons ? new QGuiApplication(argc, argv)
                                                        : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption rootOption("root", "Read /proc and /sys below DIR.", "DIR", "/");
    QCommandLineOption countOption("count", "Stop after N passes.", "N", "0");
    QCommandLineOption scanOption("scan-home",
                                  "Walk the home folder as the storage analyser does.");
    QCommandLineOption homeOption("home", "Walk DIR in place of the home folder.", "DIR");
    parser.addOption(rootOption);
    QCommandLineOption appsOption("apps", "Print this user's applications once and stop.");
    QCommandLineOption iconsOption("icons",
                                   "Print where each running program's icon comes from and stop.");
    parser.addOption(countOption);
    parser.addOption(scanOption);
    parser.addOption(homeOption);
    QCommandLineOption orderOption("menubar-order", "The tray panel's stored row order.", "TEXT",
                                   "");
    QCommandLineOption hiddenOption("menubar-hidden", "The tray panel's stored hidden rows.",
                                    "TEXT", "battery");
    parser.addOption(orderOption);
    parser.addOption(hiddenOption);
    parser.addOption(appsOption);
    QCommandLineOption insightsOption("insights",
                                      "Print the Insights score of each range of the stored "
                                      "history and stop.");
    QCommandLineOption settingsOption("settings", "Read the settings file FILE.", "FILE");
    parser.addOption(insightsOption);
    parser.addOption(settingsOption);
    parser.addOption(iconsOption);
    parser.process(app);
    if (parser.isSet(scanOption))
        return scanHome(parser.isSet(homeOption) ? QFile::encodeName(parser.value(homeOption))
                                                 : velnor::platform::homeFolder());
    const QString root = parser.value(rootOption);
    const int count = parser.value(countOption).toInt();

    auto& clock = velnor::platform::systemClock();
    auto& worker = velnor::platform::threadPoolWorker();
    if (parser.isSet(appsOption) || parser.isSet(iconsOption)) {
        velnor::platform::DesktopEntryApps apps(velnor::platform::AppSearchPaths::fromEnvironment(),
                                                worker);
        QObject::connect(&apps, &velnor::platform::InstalledApps::ready, [&] {
            if (icons)
                printIcons(root, apps.index());
            else
                printApps(root, apps.index());
            QCoreApplication::quit();
        });
        return QCoreApplication::exec();
    }
    DeviceInfoService device(root, clock, worker);
    SystemMonitor monitor(Samplers::forMachine(root, clock, velnor::platform::systemScheduler()),
                          clock, velnor::platform::systemScheduler(), worker);
    if (parser.isSet(insightsOption)) {
        velnor::platform::SettingsUserDefaults stored(parser.value(settingsOption));
        velnor::platform::NoIdleTime noIdle;
        velnor::insights::HistoryService history(stored, noIdle, clock,
                                                 velnor::platform::systemScheduler());
        history.load();
        // The disk is read with the first pass and the boot time with the device facts.
        device.refresh([&] {
            monitor.start([&] {
                printInsights(history, monitor, device);
                QCoreApplication::quit();
            });
        });
        return QCoreApplication::exec();
    }
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(velnor::ui::menubarkeys::itemOrder, parser.value(orderOption));
    defaults.setValue(velnor::ui::menubarkeys::hiddenItems, parser.value(hiddenOption));
    NoSharedStore shared;
    velnor::theme::ThemeService theme(defaults, shared, clock, velnor::platform::systemScheduler());
    const velnor::ui::MenuBarModel menuBar(monitor, defaults, theme, clock);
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

    // This device as remote monitoring names it: the identifier stored by the app (the app's
    // settings are only read), the host's name, the model and the symbol.
    velnor::platform::MemoryUserDefaults identityDefaults;
    {
        const velnor::platform::SettingsUserDefaults appSettings;
        const QString stored = appSettings.stringValue(QStringLiteral("velnor.deviceID"));
        if (!stored.isEmpty())
            identityDefaults.setValue(QStringLiteral("velnor.deviceID"), stored);
    }
    const velnor::remote::DeviceIdentity identity =
        velnor::remote::thisdevice::read(identityDefaults, root);

    int printed = 0;
    QObject::connect(&monitor, &SystemMonitor::passFinished, [&] {
        if (printed == 0) {
            // The record and registry entry a publish would write now.
            const double now = double(clock.now().toMSecsSinceEpoch()) / 1000.0;
            velnor::platform::Record record(velnor::remote::devicerecord::kRecordType,
                                            identity.deviceID);
            velnor::remote::writeStatsFields(
                record, identity,
                velnor::remote::makeStatsPayload(monitor.cpu(), monitor.memory(), monitor.disk(),
                                                 monitor.network(), monitor.battery(),
                                                 monitor.gpu(), monitor.estimatedPowerWatts()),
                now);
            printLine({{"remote",
                        QJsonObject{{"deviceID", identity.deviceID},
                                    {"deviceName", identity.deviceName},
                                    {"modelName", identity.modelName},
                                    {"sfSymbol", identity.sfSymbol},
                                    {"registryKey", velnor::remote::devicerecord::kRegistryPrefix +
                                                        identity.deviceID},
                                    {"registryEntry", velnor::remote::registryEntry(identity, now)},
                                    {"record", recordJson(record)}}}});
        }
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
        // How long the load has been high, in seconds; null while it is not.
        if (const auto& since = monitor.cpuOverThresholdSince())
            line["secondsOverThreshold"] =
                std::chrono::duration<double>(clock.monotonic() - *since).count();
        else
            line["secondsOverThreshold"] = QJsonValue::Null;
        line["estimatedPowerWatts"] = number(monitor.estimatedPowerWatts());
        line["isPowerMeasured"] = monitor.isPowerMeasured();
        line["historyLength"] = monitor.cpuHistory().size();
        line["menuBar"] = menuBarJson(menuBar);
        printLine(line);
        if (count > 0 && ++printed >= count)
            QCoreApplication::quit();
    });
    monitor.start([&] { intelligence.run(monitor); });
    return app.exec();
}
