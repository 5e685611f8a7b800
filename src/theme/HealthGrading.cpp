/*
 * Grades the machine's condition from one set of readings and puts it into values, levels,
 * sentences and colours. HealthInputs::from gathers the readings from the monitor, and the
 * HealthGrading methods work on that set alone. The value and level methods feed two outputs:
 * metrics() for the three rings, and gradedSignals() for the one-line summary(). Records not read
 * yet must not look like problems, so metrics() neutralises them and gradedSignals() leaves them
 * out.
 */
#include "theme/HealthGrading.h"

#include <algorithm>

#include "engine/SystemMonitor.h"
#include "platform/Clock.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::theme {

using engine::BatteryState;
using engine::MemoryPressure;
using engine::ThermalLevel;

namespace {

// A fraction clamped to 0...1; not-a-number counts as 0.
double clamp01(double v) {
    if (!(v > 0))
        return 0;
    return v < 1 ? v : 1;
}

// The least the load ring shows at each thermal state.
double thermalFloor(ThermalLevel state) {
    switch (state) {
        case ThermalLevel::nominal:
            return 0;
        case ThermalLevel::fair:
            return 0.3;
        case ThermalLevel::serious:
            return 0.65;
        case ThermalLevel::critical:
            return 0.9;
    }
    // Reached only by a value outside the named states; it then sets no floor.
    return 0;
}

// Coarser than thermalFloor: a fair state already lifts the ring to 0.3 but is still graded
// nominal.
HealthLevel thermalLevel(ThermalLevel state) {
    switch (state) {
        case ThermalLevel::critical:
            return HealthLevel::warn;
        case ThermalLevel::serious:
            return HealthLevel::watch;
        case ThermalLevel::fair:
        case ThermalLevel::nominal:
            return HealthLevel::nominal;
    }
    return HealthLevel::nominal;
}

// Above `warnAbove` warns, above `watchAbove` watches.
HealthLevel gradeAbove(double v, double watchAbove, double warnAbove) {
    // The higher limit is tested first, and both comparisons are strict: with limits 0.85 and
    // 0.95, a value of exactly 0.95 is a watch.
    if (v > warnAbove)
        return HealthLevel::warn;
    if (v > watchAbove)
        return HealthLevel::watch;
    return HealthLevel::nominal;
}

// Below `warnBelow` warns, below `watchBelow` watches.
HealthLevel gradeBelow(double v, double watchBelow, double warnBelow) {
    if (v < warnBelow)
        return HealthLevel::warn;
    if (v < watchBelow)
        return HealthLevel::watch;
    return HealthLevel::nominal;
}

}  // namespace

// Either cause is enough by itself: critical pressure warns at any used fraction, and 0.96 used
// warns at any pressure. Urgent pressure without a high fraction is only a watch.
HealthLevel memoryHealthLevel(MemoryPressure pressure, double usedFraction) {
    if (pressure == MemoryPressure::critical || usedFraction > 0.95)
        return HealthLevel::warn;
    if (usedFraction > 0.85 || pressure == MemoryPressure::warning ||
        pressure == MemoryPressure::urgent)
        return HealthLevel::watch;
    return HealthLevel::nominal;
}

HealthInputs HealthInputs::from(const engine::SystemMonitor& hub, const platform::Clock& clock) {
    HealthInputs in;
    in.smoothedCPU = hub.smoothedCPU();
    // Left unset while the monitor reports no start of a high load; cpuLevel() then grades by heat
    // alone.
    if (const auto& at = hub.cpuOverThresholdSince())
        in.secondsOverThreshold = std::chrono::duration<double>(clock.monotonic() - *at).count();
    in.thermalState = hub.cpu().thermalState;
    in.memory = hub.memory();
    if (const engine::DiskVolume* v = hub.disk().primary())
        in.firstVolume = Volume{v->totalBytes, v->usedBytes};
    in.battery = hub.battery();
    in.gpuUtilization = hub.gpu().utilization;
    in.networkConnected = hub.network().isConnected;
    in.processes = hub.processes();
    in.processorCount = hub.processorCount();
    in.measured = hub.cpu().coversInterval;
    using R = engine::SystemMonitor::Record;
    // Filled by position, so this order has to match the order in which the flags are declared.
    in.read = {hub.isRead(R::cpu), hub.isRead(R::memory), hub.isRead(R::disk),
               hub.isRead(R::network), hub.isRead(R::battery)};
    return in;
}

double HealthGrading::usedMemory() const {
    return in_.memory.usedFraction();
}

// Zero stands for both an empty volume and no usable volume. The check on totalBytes also keeps
// the division defined.
double HealthGrading::usedStorage() const {
    if (!in_.firstVolume || in_.firstVolume->totalBytes == 0)
        return 0;
    return double(in_.firstVolume->usedBytes) / double(in_.firstVolume->totalBytes);
}

// The ring shows whichever is higher, the load or the heat floor: a load of 0.2 in a fair thermal
// state shows 0.3, and a load of 0.5 there shows 0.5.
double HealthGrading::cpuValue() const {
    return std::max(clamp01(in_.smoothedCPU), thermalFloor(in_.thermalState));
}

HealthLevel HealthGrading::cpuLevel() const {
    HealthLevel load = HealthLevel::nominal;
    // A high load counts only once it has lasted longer than kSustainedLoadSeconds. One elapsed
    // time serves both limits, so a load that has stood at 0.8 long enough and then rises to 0.95
    // is graded warn without a wait of its own.
    if (in_.secondsOverThreshold) {
        const double elapsed = *in_.secondsOverThreshold;
        if (in_.smoothedCPU > 0.9 && elapsed > kSustainedLoadSeconds)
            load = HealthLevel::warn;
        else if (in_.smoothedCPU > 0.75 && elapsed > kSustainedLoadSeconds)
            load = HealthLevel::watch;
    }
    // Heat is graded without any waiting time, and the more serious of the two grades wins.
    return worse(load, thermalLevel(in_.thermalState));
}

double HealthGrading::memoryValue() const {
    return clamp01(usedMemory());
}

HealthLevel HealthGrading::memoryLevel() const {
    return memoryHealthLevel(in_.memory.pressure, usedMemory());
}

// Without a battery this is the used share of the storage, since metrics() gives the third ring to
// storage then. healthPercent is handled as a fraction, 0.8 for 80 percent, and the charge level
// stands in when there is no health reading.
double HealthGrading::batteryValue() const {
    if (!hasBattery())
        return clamp01(usedStorage());
    return clamp01(in_.battery.healthPercent.value_or(in_.battery.level));
}

HealthLevel HealthGrading::batteryLevel() const {
    const engine::BatteryStats& b = in_.battery;
    if (!hasBattery() || !in_.read.battery)
        return HealthLevel::nominal;
    // A health reading settles the grade, and the charge is not looked at: health 0.9 with a
    // charge of 0.05 is nominal.
    if (b.healthPercent)
        return gradeBelow(*b.healthPercent, 0.8, 0.6);
    // A low charge is no concern while it is rising. When not charging, a level of 0.15 is a watch
    // and 0.05 a warning.
    if (b.state == BatteryState::charging)
        return HealthLevel::nominal;
    return gradeBelow(b.level, 0.2, 0.1);
}

HealthLevel HealthGrading::storageLevel() const {
    if (!in_.firstVolume || in_.firstVolume->totalBytes == 0)
        return HealthLevel::nominal;
    return gradeAbove(usedStorage(), 0.85, 0.95);
}

// No utilization reading gives no grade at all, which keeps the GPU out of gradedSignals(); it has
// no read flag of its own.
std::optional<HealthLevel> HealthGrading::gpuLevel() const {
    if (!in_.gpuUtilization)
        return std::nullopt;
    return gradeAbove(*in_.gpuUtilization, 0.85, 0.95);
}

// Always returns three metrics in a fixed order: load, memory, then battery or storage. The flags
// below are assigned by index and depend on that order. Without a theme the metrics keep their
// default colour.
std::vector<HealthMetric> HealthGrading::metrics(const ThemeService* theme) const {
    std::vector<HealthMetric> out;
    out.reserve(3);
    out.push_back({QStringLiteral("load"),
                   QStringLiteral("System Load"),
                   cpuValue(),
                   QStringLiteral("cpu"),
                   {},
                   cpuLevel(),
                   MetricDirection::higherIsWorse});
    out.push_back({QStringLiteral("memory"),
                   QStringLiteral("Memory Load"),
                   memoryValue(),
                   QStringLiteral("memory"),
                   {},
                   memoryLevel(),
                   MetricDirection::higherIsWorse});
    if (hasBattery())
        out.push_back({QStringLiteral("battery"),
                       QStringLiteral("Battery Health"),
                       batteryValue(),
                       QStringLiteral("battery"),
                       {},
                       batteryLevel(),
                       MetricDirection::higherIsBetter});
    else
        out.push_back({QStringLiteral("storage"),
                       QStringLiteral("Storage"),
                       batteryValue(),
                       QStringLiteral("disk"),
                       {},
                       storageLevel(),
                       MetricDirection::higherIsWorse});
    out[0].read = in_.read.cpu;
    out[1].read = in_.read.memory;
    out[2].read = hasBattery() ? in_.read.battery : in_.read.disk;
    // An unread record may still hold default numbers, so its metric is reset to an empty, nominal
    // ring; the cleared flag also makes wellnessColor() choose grey.
    for (HealthMetric& m : out) {
        if (!m.read) {
            m.value = 0;
            m.level = HealthLevel::nominal;
        }
    }
    if (theme) {
        for (HealthMetric& m : out)
            m.color = theme->color(m.colorKey);
    }
    return out;
}

// Covers more than the rings do: a machine with a battery can report battery and storage here,
// while metrics() shows only one of them. The ids are the keys that headline(), watchHeadline()
// and detail() look up, so they have to stay the same in all four.
std::vector<HealthSignal> HealthGrading::gradedSignals() const {
    std::vector<HealthSignal> out;
    out.reserve(6);
    if (in_.read.cpu)
        out.push_back({QStringLiteral("load"), cpuLevel()});
    if (in_.read.memory)
        out.push_back({QStringLiteral("memory"), memoryLevel()});
    if (hasBattery() && in_.read.battery)
        out.push_back({QStringLiteral("battery"), batteryLevel()});
    if (in_.read.disk)
        out.push_back({QStringLiteral("storage"), storageLevel()});
    if (const auto gpu = gpuLevel())
        out.push_back({QStringLiteral("gpu"), *gpu});
    // Being offline is at most a watch, and a working connection adds no signal.
    if (in_.read.network && !in_.networkConnected)
        out.push_back({QStringLiteral("network"), HealthLevel::watch});
    return out;
}

// The wording for a warning; watchHeadline() holds the milder one for a watch. An unknown id gets
// the general sentence at the end.
QString HealthGrading::headline(const QString& id) {
    if (id == QLatin1String("load"))
        return QStringLiteral("Heavy system load.");
    if (id == QLatin1String("memory"))
        return QStringLiteral("Memory is under pressure.");
    if (id == QLatin1String("battery"))
        return QStringLiteral("Battery is critically low.");
    if (id == QLatin1String("storage"))
        return QStringLiteral("Storage is nearly full.");
    if (id == QLatin1String("gpu"))
        return QStringLiteral("GPU is maxed out.");
    if (id == QLatin1String("network"))
        return QStringLiteral("Network is offline.");
    return QStringLiteral("Something needs attention.");
}

// Explains a watch, naming the process behind it when one stands out, and otherwise falls back to
// watchHeadline(). With 8 processors, a front process at 0.25 of the machine keeps 2 of them busy,
// more than 1.5, and is named; at 0.125 it is not. The first entry of the list is taken as the
// busiest.
QString HealthGrading::detail(const QString& id) const {
    if (id == QLatin1String("load")) {
        // cpuPercent is a share of the whole machine: times the processor count it is the
        // number of processors' worth of time the busiest process takes.
        if (!in_.processes.empty() && in_.processes.front().cpuPercent * in_.processorCount > 1.5)
            return in_.processes.front().name + QStringLiteral(" is driving the CPU.");
        return watchHeadline(id);
    }
    if (id == QLatin1String("memory")) {
        const engine::ProcessRecord* largest = nullptr;
        for (const engine::ProcessRecord& p : in_.processes) {
            if (!largest || p.physFootprintBytes > largest->physFootprintBytes)
                largest = &p;  // strictly larger: on a tie the earlier one stays
        }
        // The 1.0 keeps the division defined when the total is unknown. With 16 GB in total, a
        // process holding 3 GB has a share of 0.1875 and is named; one holding 2 GB, at 0.125, is
        // not.
        const double total = in_.memory.totalBytes == 0 ? 1.0 : double(in_.memory.totalBytes);
        if (largest && double(largest->physFootprintBytes) / total > 0.15)
            return QStringLiteral("Memory is tight \u2014 ") + largest->name +
                   QStringLiteral(" is using a lot.");
    }
    return watchHeadline(id);
}

QString HealthGrading::watchHeadline(const QString& id) {
    if (id == QLatin1String("load"))
        return QStringLiteral("Sustained system load.");
    if (id == QLatin1String("memory"))
        return QStringLiteral("Memory is getting tight.");
    if (id == QLatin1String("battery"))
        return QStringLiteral("Battery is running low.");
    if (id == QLatin1String("storage"))
        return QStringLiteral("Storage is filling up.");
    if (id == QLatin1String("gpu"))
        return QStringLiteral("Sustained GPU activity.");
    if (id == QLatin1String("network"))
        return QStringLiteral("Network is offline.");
    return QStringLiteral("Something to keep an eye on.");
}

QString HealthGrading::batteryHeadline(HealthLevel level) const {
    // With a health reading the grade comes from the health alone: a full battery on its
    // charger can be graded down, and its charge is not the problem then.
    const bool byHealth = in_.battery.healthPercent.has_value();
    // Any level other than warn gets the watch wording; summary() calls this with warn and watch
    // only.
    if (level == HealthLevel::warn)
        return byHealth ? QStringLiteral("Battery health is poor.")
                        : headline(QStringLiteral("battery"));
    return byHealth ? QStringLiteral("Battery health is declining.")
                    : watchHeadline(QStringLiteral("battery"));
}

QString HealthGrading::waitingHeadline() {
    return QStringLiteral("Reading your device's wellness\u2026");
}

// Warnings come before watches, whatever their numbers: one warning beside three watches yields
// the warning's sentence alone. More than one signal at the deciding level gives a general
// sentence instead of a choice between them.
QString HealthGrading::summary() const {
    if (!in_.measured)
        return waitingHeadline();
    const std::vector<HealthSignal> all = gradedSignals();
    // These point into `all`, which therefore has to stay unchanged until the sentence is chosen.
    const HealthSignal* firstWarn = nullptr;
    const HealthSignal* firstWatch = nullptr;
    int warns = 0;
    int watches = 0;
    for (const HealthSignal& s : all) {
        if (s.level == HealthLevel::warn) {
            if (!firstWarn)
                firstWarn = &s;
            ++warns;
        } else if (s.level == HealthLevel::watch) {
            if (!firstWatch)
                firstWatch = &s;
            ++watches;
        }
    }
    if (warns > 1)
        return QStringLiteral("Multiple areas need attention.");
    const QString battery = QStringLiteral("battery");
    if (warns == 1)
        return firstWarn->id == battery ? batteryHeadline(HealthLevel::warn)
                                        : headline(firstWarn->id);
    if (watches > 1)
        return QStringLiteral("A few areas to watch.");
    if (watches == 1)
        return firstWatch->id == battery ? batteryHeadline(HealthLevel::watch)
                                         : detail(firstWatch->id);
    // Also the answer when the list of signals is empty.
    return QStringLiteral("All clear.");
}

// The reading state is looked at first, then the level, and the value last. An unread metric is
// the same grey in both appearances, and a warn or watch colour does not vary with the value.
ColorPair wellnessColor(const HealthMetric& metric, const ThemePalette& palette) {
    if (!metric.read)
        return ColorPair(Color::fromRgb255(142, 142, 147), Color::fromRgb255(142, 142, 147));
    switch (metric.level) {
        case HealthLevel::warn:
            return redColor();
        case HealthLevel::watch:
            return amberColor();
        case HealthLevel::nominal:
            break;
    }
    // A high battery value is good while a high load is bad, so a nominal battery gets a fixed
    // green instead of a place on the load scale.
    if (metric.id == QLatin1String("battery"))
        return batteryGreenColor();
    return palette.loadColor(metric.value);
}

}  // namespace velnor::theme
