#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <optional>

#include "engine/Stats.h"
#include "theme/Color.h"
#include "theme/Formatters.h"
#include "zones/Section.h"

namespace velnor::theme {
class ThemeService;
}
namespace velnor::engine {
class SystemMonitor;
}

// The sidebar's rules, free of widgets: which resource rows show in which order, the keyboard
// order, reordering by list moves and drops, and the live values at the end of the rows.
namespace velnor::ui::sidebar {

// The resource rows when nothing is stored: CPU, Memory, GPU, Neural Engine, Disk, Network,
// Energy, Battery.
const QList<Section>& resourceDefaults();
bool isResourceSection(Section section);

// The stored order read as sections: the pieces between commas (empty pieces skipped, nothing
// trimmed) that name a resource section, each at its first occurrence, then every other default
// resource in default order. Anything else in the text is ignored.
QList<Section> parseOrder(const QString& stored);

// The resource rows as shown: the parsed order less Neural Engine on a machine without one and
// less Battery while the battery is not installed.
QList<Section> orderedResources(const QString& stored, bool hasNeuralEngine,
                                engine::BatteryState batteryState);

// Dashboard, the resource rows, Processes, Device Info, Insights, Remote Monitor. Not Settings.
QList<Section> navigableSections(const QList<Section>& orderedResources);

// The neighbour of `selection` in the keyboard order (`step` +1 for the next, -1 for the
// previous); nothing when there is no selection, it is not in the order, or the end is reached.
std::optional<Section> neighbour(const QList<Section>& navigable, std::optional<Section> selection,
                                 int step);

// The usual list move: the entries at `fromOffsets` land in front of the entry that was at
// `toOffset` (counted before removal; the size means the end), in their original order.
QList<Section> moved(const QList<Section>& list, const QSet<int>& fromOffsets, int toOffset);

// Raw values joined by "," with no blanks.
QString joinOrder(const QList<Section>& sections);

// The order after dropping plain-text `items` on the resource row `target`: the first item must
// be the raw value of a shown row other than the target; further items are ignored. The dragged
// row ends directly above the target. Nothing when the drop is refused.
std::optional<QList<Section>> dropped(const QStringList& items, Section target,
                                      const QList<Section>& shown);

// What the live values are worked out from, read at the moment of drawing.
struct Readings {
    const engine::CPUStats& cpu;
    const engine::MemoryStats& memory;
    const engine::DiskStats& disk;
    const engine::NetworkStats& network;
    const engine::BatteryStats& battery;
    const engine::GPUStats& gpu;
    double estimatedPowerWatts = 0;
    bool remoteMonitoringEnabled = false;
    bool remoteSignedIn = false;
    qsizetype remoteDeviceCount = 0;
    // The rows whose records have not been read yet (SystemMonitor::isRead): they show no value.
    QList<Section> notRead = {};
};

// The resource rows whose records `monitor` has not read yet.
QList<Section> notReadSections(const engine::SystemMonitor& monitor);

struct TrailingValue {
    QString text;
    theme::ColorPair color;
    // The number written out in `text`, so the figure rolls up or down. What is shown is the
    // text: two values with the same text and colour are the same.
    double figure = 0;
    bool operator==(const TrailingValue& other) const {
        return text == other.text && color == other.color;
    }
};

// The small value at the end of a row, or nothing for rows without one or when the value cannot
// be formed (not read yet, no volume, offline, no battery, no graphics load, no power estimate,
// remote monitoring off or without devices).
std::optional<TrailingValue> trailingValue(Section section, const Readings& readings,
                                           const theme::ThemeService& theme,
                                           theme::ByteUnits units);

// Red above 90 % used, orange above 75 %, else the theme's disk colour.
theme::ColorPair diskColor(const engine::DiskStats& disk, const theme::ThemeService& theme);
// While not charging: red below 10 %, deep orange below 20 %, orange below 40 %; else the
// theme's battery colour.
theme::ColorPair batteryColor(const engine::BatteryStats& battery,
                              const theme::ThemeService& theme);

}  // namespace velnor::ui::sidebar
