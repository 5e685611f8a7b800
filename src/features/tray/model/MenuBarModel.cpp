/*
 * Takes the hub's figures into one snapshot and grades that, so the rows, rings, header and
 * headline of one judgement describe the same moment. A row's severity runs from 0 to 3 and picks
 * its tint, while the header and the headline use limits of their own and can differ from the
 * rows. The model keeps only references and makes a new judgement for each question, so code that
 * needs several matching answers should call judge() once and keep the result.
 */
#include "features/tray/model/MenuBarModel.h"

#include "engine/SystemMonitor.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

using engine::BatteryState;
using engine::MemoryPressure;
using engine::ThermalLevel;
using theme::HealthLevel;
using theme::HealthStatus;

namespace {

// The number serves directly as a severity, so the enum's values have to rise from calm to
// critical within 0 to 3.
int thermalNumber(ThermalLevel state) {
    return static_cast<int>(state);
}

}  // namespace

MenuBarFigures MenuBarFigures::from(const engine::SystemMonitor& hub,
                                    const platform::Clock& clock) {
    MenuBarFigures f;
    // The panel names no process: the table is left out of its grading.
    f.health = theme::HealthInputs::from(hub, clock);
    f.health.processes = {};
    f.busy = hub.cpu().busyFraction();
    f.watts = hub.estimatedPowerWatts();
    return f;
}

// Members are built in the order the class declares them, so figures_ is filled before grading_
// reads its health part. Declaring grading_ first would grade a member not yet built.
MenuBarJudgement::MenuBarJudgement(MenuBarFigures figures, const theme::ThemeService& theme)
    : figures_(std::move(figures)), theme_(theme), grading_(figures_.health) {}

bool MenuBarJudgement::isRead(MenuBarItem item) const {
    const theme::HealthInputs::Read& read = figures_.health.read;
    switch (item) {
        case MenuBarItem::wellness:
            return true;
        case MenuBarItem::cpu:
        // The energy and thermal rows have no read flag of their own and go by the processor's.
        case MenuBarItem::energy:
        case MenuBarItem::thermal:
            return read.cpu;
        case MenuBarItem::memory:
            return read.memory;
        case MenuBarItem::disk:
            return read.disk;
        case MenuBarItem::network:
            return read.network;
        case MenuBarItem::battery:
            return read.battery;
        case MenuBarItem::gpu:
            return true;  // shown only once it has a figure
    }
    // The switch has no default, which lets the compiler warn about a newly added case; this line
    // answers for values outside the enum.
    return true;
}

bool MenuBarJudgement::hasData(MenuBarItem item) const {
    const theme::HealthInputs& in = figures_.health;
    switch (item) {
        case MenuBarItem::battery:
            return in.battery.state != BatteryState::notInstalled;
        case MenuBarItem::disk:
            // A missing volume removes the row only after the disk has been read. Until then the
            // row stays and shows its placeholders.
            return in.firstVolume.has_value() || !in.read.disk;
        case MenuBarItem::gpu:
            return in.gpuUtilization.has_value();
        default:
            return true;
    }
}

QList<MenuBarItem> MenuBarJudgement::visibleItems(const QList<MenuBarItem>& order,
                                                  const QSet<MenuBarItem>& hidden) const {
    QList<MenuBarItem> visible;
    visible.reserve(order.size());
    for (MenuBarItem item : order)
        if (!hidden.contains(item) && hasData(item))
            visible.append(item);
    return visible;
}

int MenuBarJudgement::severity(MenuBarItem item) const {
    const theme::HealthInputs& in = figures_.health;
    const ThermalLevel thermal = in.thermalState;
    // A record not read yet must not be judged: a connection flag that is still false, for
    // example, would give the network row a 3.
    if (!isRead(item))
        return 0;
    switch (item) {
        case MenuBarItem::wellness:
            return 0;
        case MenuBarItem::cpu: {
            const double busy = figures_.busy;
            // Heat can lift the row above its load: serious heat at 0.1 busy gives 2. The limits
            // are strict, so without critical heat a busy share of exactly 0.95 also gives 2.
            if (thermal == ThermalLevel::critical || busy > 0.95)
                return 3;
            if (thermal == ThermalLevel::serious || busy > 0.75)
                return 2;
            return busy > 0.5 ? 1 : 0;
        }
        case MenuBarItem::memory: {
            const MemoryPressure pressure = in.memory.pressure;
            const double used = grading_.usedMemory();
            if (pressure == MemoryPressure::critical || used > 0.95)
                return 3;
            if (pressure == MemoryPressure::urgent || used > 0.85)
                return 2;
            if (pressure == MemoryPressure::warning || used > 0.65)
                return 1;
            return 0;
        }
        case MenuBarItem::gpu: {
            // Above 0.4 the load alone decides, so 0.5 gives 1 even in critical heat. Heat counts
            // only at or below that limit.
            const double u = in.gpuUtilization.value_or(0);
            if (u > 0.9)
                return 3;
            if (u > 0.7)
                return 2;
            if (u > 0.4)
                return 1;
            // An idle graphics row takes the machine's heat.
            return thermalNumber(thermal);
        }
        case MenuBarItem::disk: {
            if (!in.firstVolume || in.firstVolume->totalBytes == 0)
                return 0;
            const double fill = grading_.usedStorage();
            if (fill > 0.95)
                return 3;
            // The disk and the battery have no step 1: a fill of 0.8 is still calm and 0.81 is
            // already 2.
            return fill > 0.8 ? 2 : 0;
        }
        case MenuBarItem::network:
            return in.networkConnected ? 0 : 3;
        case MenuBarItem::battery: {
            if (in.battery.state == BatteryState::notInstalled)
                return 0;
            // Only the charge counts here, so a level of 0.05 gives 3 even while the battery is
            // charging.
            if (in.battery.level < 0.1)
                return 3;
            return in.battery.level < 0.2 ? 2 : 0;
        }
        case MenuBarItem::energy: {
            const double w = figures_.watts;
            if (w > 40)
                return 3;
            if (w > 20)
                return 2;
            return w > 10 ? 1 : 0;
        }
        case MenuBarItem::thermal:
            return thermalNumber(thermal);
    }
    return 0;
}

theme::ColorPair MenuBarJudgement::rowTint(MenuBarItem item) const {
    const int s = severity(item);
    if (item == MenuBarItem::battery && s < 2)
        return theme_.color(QStringLiteral("battery"));
    // The cast needs ColorLevel's values to follow the severity scale from 0 to 3.
    return theme_.levelColor(static_cast<theme::ColorLevel>(s));
}

HealthStatus MenuBarJudgement::headerStatus() const {
    const theme::HealthInputs& in = figures_.health;
    // The critical cases come first so that they win over the watch limits below. Unlike the
    // headline, this does not ask isMeasured(); that check is left to the caller.
    if (in.memory.pressure == MemoryPressure::critical || in.thermalState == ThermalLevel::critical)
        return HealthStatus::issue;
    // The memory share counts only when the total is known, so a record with a total of 0 cannot
    // raise the status through it.
    if (figures_.busy > 0.85 || (in.memory.totalBytes != 0 && grading_.usedMemory() > 0.9) ||
        in.thermalState == ThermalLevel::serious)
        return HealthStatus::watch;
    return HealthStatus::healthy;
}

QString MenuBarJudgement::healthHeadline() const {
    using G = theme::HealthGrading;
    if (!isMeasured())
        return G::waitingHeadline();
    const bool battery = grading_.hasBattery();
    const bool connected = figures_.health.networkConnected;
    // In the order the first warn and the first watch are looked for.
    struct Area {
        const char* id;
        HealthLevel level;
    };
    // Without a battery its entry is nominal, so it is never counted whatever batteryLevel() would
    // return.
    const std::array<Area, 4> areas{{
        {"load", loadLevel()},
        {"memory", memoryLevel()},
        {"battery", battery ? batteryLevel() : HealthLevel::nominal},
        {"storage", diskLevel()},
    }};
    int warns = 0;
    // A lost connection counts as a watch but has no entry in the areas. Offline with storage at
    // watch makes 2 and gives the general sentence; offline alone makes 1, the search for a
    // watched area finds nothing, and the network's sentence is used.
    int watches = connected ? 0 : 1;
    for (const Area& a : areas) {
        warns += a.level == HealthLevel::warn;
        watches += a.level == HealthLevel::watch;
    }
    const auto first = [&](HealthLevel level) -> const Area* {
        for (const Area& a : areas)
            if (a.level == level)
                return &a;
        return nullptr;
    };
    const auto text = [&](const Area& a, HealthLevel level) {
        const QString id = QString::fromLatin1(a.id);
        if (id == QLatin1String("battery"))
            return grading_.batteryHeadline(level);
        return level == HealthLevel::warn ? G::headline(id) : G::watchHeadline(id);
    };
    // Warnings are settled before watches: one warning beside three watches names just the warned
    // area.
    if (warns > 1)
        return QStringLiteral("Multiple areas need attention.");
    if (warns == 1) {
        const Area* a = first(HealthLevel::warn);
        return a ? text(*a, HealthLevel::warn) : QStringLiteral("Something needs attention.");
    }
    if (watches > 1)
        return QStringLiteral("A few areas to watch.");
    if (watches == 1) {
        if (const Area* a = first(HealthLevel::watch))
            return text(*a, HealthLevel::watch);
        return connected ? QStringLiteral("Something to keep an eye on.")
                         : G::watchHeadline(QStringLiteral("network"));
    }
    return QStringLiteral("All clear.");
}

theme::ColorPair MenuBarJudgement::ringColor(HealthLevel level, bool isBattery,
                                             double value) const {
    // Memory and storage are passed as "load" too, so isBattery is the only thing about the area
    // that reaches wellnessColor(); level and value do the rest.
    theme::HealthMetric metric;
    metric.id = isBattery ? QStringLiteral("battery") : QStringLiteral("load");
    metric.level = level;
    metric.value = value;
    return theme::wellnessColor(metric, theme_.activePalette());
}

std::array<MenuBarRing, 3> MenuBarJudgement::rings() const {
    const bool battery = grading_.hasBattery();
    // The third ring's level and battery flag must switch on the same test, because its value
    // falls back to the first volume's fill when there is no battery.
    std::array<MenuBarRing, 3> r{{
        {56, loadValue(), loadLevel(), false, {}},
        {40, memoryValue(), memoryLevel(), false, {}},
        {24, thirdRingValue(), battery ? batteryLevel() : diskLevel(), battery, {}},
    }};
    // A ring whose figure has not been read yet is drawn in the grading's neutral colour.
    const std::vector<theme::HealthMetric> metrics = grading_.metrics();
    // Rings and metrics are matched by position, so metrics() has to return at least three entries
    // in the rings' order. Another order would colour a ring by the read flag of a different area.
    for (size_t i = 0; i < r.size(); ++i)
        r[i].color = metrics[i].read ? ringColor(r[i].level, r[i].isBattery, r[i].value)
                                     : theme::wellnessColor(metrics[i], theme_.activePalette());
    return r;
}

MenuBarModel::MenuBarModel(const engine::SystemMonitor& hub, const platform::UserDefaults& defaults,
                           const theme::ThemeService& theme, const platform::Clock& clock)
    : hub_(hub), defaults_(defaults), theme_(theme), clock_(clock) {}

QString MenuBarModel::orderRaw() const {
    return defaults_.stringValue(menubarkeys::itemOrder, menubarkeys::defaultItemOrder);
}

QString MenuBarModel::hiddenRaw() const {
    return defaults_.stringValue(menubarkeys::hiddenItems, menubarkeys::defaultHiddenItems);
}

MenuBarJudgement MenuBarModel::judge() const {
    // The judgement owns its figures but refers to the theme, so it must not outlive the theme
    // service.
    return MenuBarJudgement(MenuBarFigures::from(hub_, clock_), theme_);
}

QList<MenuBarItem> MenuBarModel::visibleItems() const {
    // The user's choice and the available data both apply: a battery row that is not hidden still
    // drops out when no battery is installed.
    return judge().visibleItems(MenuBarItem::orderedItems(orderRaw()),
                                MenuBarItem::hiddenItems(hiddenRaw()));
}

}  // namespace velnor::ui
