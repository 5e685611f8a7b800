/*
 * Works out which rows the sidebar lists, in what order, and the small value and colour at the end
 * of each, with no state kept beyond constants built once. A stored order passes through
 * parseOrder into orderedResources; navigableSections puts the fixed rows around such a list, and
 * neighbour steps through the result. A drop goes through dropped into moved, and joinOrder turns
 * a list back into the text form that parseOrder reads. For the values, notReadSections yields the
 * list that trailingValue checks before it formats a reading.
 */
#include "app/model/SidebarModel.h"

#include <algorithm>
#include <cmath>

#include "engine/SystemMonitor.h"
#include "platform/NumberText.h"
#include "theme/Formatters.h"
#include "theme/ThemeService.h"

namespace velnor::ui::sidebar {

namespace {

const theme::ColorPair& warningRed() {
    // Both halves hold the same colour, so the warning looks alike in the light and the dark
    // appearance. The static is built on the first call and then lives on, which keeps the
    // returned reference valid.
    static const theme::ColorPair c(theme::Color::fromRgb255(197, 56, 78),
                                    theme::Color::fromRgb255(197, 56, 78));
    return c;
}

const theme::ColorPair& warningOrange() {
    static const theme::ColorPair c(theme::Color::fromRgb255(255, 159, 10),
                                    theme::Color::fromRgb255(255, 159, 10));
    return c;
}

const theme::ColorPair& warningDeepOrange() {
    static const theme::ColorPair c(theme::Color::fromRgb255(255, 107, 53),
                                    theme::Color::fromRgb255(255, 107, 53));
    return c;
}

// The first volume's used fraction, or nothing without a volume or with a total of 0.
std::optional<double> diskFraction(const engine::DiskStats& disk) {
    const engine::DiskVolume* first = disk.primary();
    if (!first || first->totalBytes == 0)
        return std::nullopt;
    // Casting before the division keeps the fraction: 450 of 500 bytes gives 0.9, where integer
    // division would give 0.
    return static_cast<double>(first->usedBytes) / static_cast<double>(first->totalBytes);
}

}  // namespace

const QList<Section>& resourceDefaults() {
    // This list is both the fallback order and the test for what counts as a resource, so a
    // section added here also passes isResourceSection and is appended by parseOrder.
    static const QList<Section> defaults{Section::cpu,          Section::memory, Section::gpu,
                                         Section::neuralEngine, Section::disk,   Section::network,
                                         Section::energy,       Section::battery};
    return defaults;
}

bool isResourceSection(Section section) {
    return resourceDefaults().contains(section);
}

QList<Section> parseOrder(const QString& stored) {
    QList<Section> order;
    if (!stored.isEmpty()) {
        for (const QString& piece : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const std::optional<Section> s = Section::fromRawValue(piece);
            // An unknown name leaves `s` empty, so it is tested before being read. A stored Disk,
            // CPU, Disk leaves Disk, CPU at this point.
            if (s && isResourceSection(*s) && !order.contains(*s))
                order.append(*s);
        }
    }
    // The result holds each default exactly once: Disk, CPU grows to Disk, CPU, Memory, GPU,
    // Neural Engine, Network, Energy, Battery. An empty text gives the defaults unchanged.
    for (Section s : resourceDefaults())
        if (!order.contains(s))
            order.append(s);
    return order;
}

QList<Section> orderedResources(const QString& stored, bool hasNeuralEngine,
                                engine::BatteryState batteryState) {
    // Rows are hidden after parsing and the stored text stays untouched, so a battery that turns
    // up later returns at its stored place.
    QList<Section> order = parseOrder(stored);
    if (!hasNeuralEngine)
        order.removeAll(Section::neuralEngine);
    if (batteryState == engine::BatteryState::notInstalled)
        order.removeAll(Section::battery);
    return order;
}

QList<Section> navigableSections(const QList<Section>& orderedResources) {
    QList<Section> list;
    // Room for Dashboard in front and the four fixed rows behind.
    list.reserve(orderedResources.size() + 5);
    list.append(Section::dashboard);
    list.append(orderedResources);
    list.append(
        {Section::processes, Section::deviceInfo, Section::insights, Section::remoteDevice});
    return list;
}

std::optional<Section> neighbour(const QList<Section>& navigable, std::optional<Section> selection,
                                 int step) {
    if (!selection)
        return std::nullopt;
    const qsizetype at = navigable.indexOf(*selection);
    if (at < 0)
        return std::nullopt;
    // The index is signed, so a step back from 0 gives -1 and the range test catches it. The ends
    // do not wrap round.
    const qsizetype next = at + step;
    if (next < 0 || next >= navigable.size())
        return std::nullopt;
    return navigable.at(next);
}

QList<Section> moved(const QList<Section>& list, const QSet<int>& fromOffsets, int toOffset) {
    QList<Section> moving;
    QList<Section> staying;
    // Counts the staying entries in front of `toOffset`, which turns an offset into the full list
    // into one into `staying`. Moving offset 0 of A, B, C, D to offset 3 leaves B, C, D with
    // insertAt 2, so the result is B, C, A, D. An offset past the end appends, and entries of
    // `fromOffsets` outside the list match nothing.
    int insertAt = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (fromOffsets.contains(i)) {
            moving.append(list.at(i));
        } else {
            if (i < toOffset)
                ++insertAt;
            staying.append(list.at(i));
        }
    }
    QList<Section> result = staying.mid(0, insertAt);
    result.append(moving);
    result.append(staying.mid(insertAt));
    return result;
}

// A default missing from `sections` comes back behind the listed ones when parseOrder reads this
// text.
QString joinOrder(const QList<Section>& sections) {
    QStringList raw;
    raw.reserve(sections.size());
    for (Section s : sections)
        raw.append(s.rawValue());
    return raw.join(QLatin1Char(','));
}

std::optional<QList<Section>> dropped(const QStringList& items, Section target,
                                      const QList<Section>& shown) {
    if (items.isEmpty())
        return std::nullopt;
    const std::optional<Section> dragged = Section::fromRawValue(items.first());
    if (!dragged)
        return std::nullopt;
    const qsizetype from = shown.indexOf(*dragged);
    const qsizetype to = shown.indexOf(target);
    if (from < 0 || to < 0 || from == to)
        return std::nullopt;
    // The target's index before removal serves as the offset: A dropped on C in A, B, C gives B,
    // A, C. A row dropped on the one directly below it is already in place, so the list comes back
    // unchanged rather than empty.
    return moved(shown, {int(from)}, int(to));
}

theme::ColorPair diskColor(const engine::DiskStats& disk, const theme::ThemeService& theme) {
    const std::optional<double> f = diskFraction(disk);
    // The higher limit is tested first, since a fraction above it also passes the lower one. Both
    // comparisons are strict: 0.9 exactly is still orange. Without a fraction both are skipped and
    // the theme colour applies.
    if (f && *f > 0.9)
        return warningRed();
    if (f && *f > 0.75)
        return warningOrange();
    return theme.color(QStringLiteral("disk"));
}

theme::ColorPair batteryColor(const engine::BatteryStats& battery,
                              const theme::ThemeService& theme) {
    // Only charging lifts the warnings; every other state goes through the limits. They run from
    // the lowest up because a level of 0.05 would pass all three tests, and a level of exactly 0.1
    // is already deep orange.
    if (battery.state != engine::BatteryState::charging) {
        if (battery.level < 0.1)
            return warningRed();
        if (battery.level < 0.2)
            return warningDeepOrange();
        if (battery.level < 0.4)
            return warningOrange();
    }
    return theme.color(QStringLiteral("battery"));
}

QList<Section> notReadSections(const engine::SystemMonitor& monitor) {
    using R = engine::SystemMonitor::Record;
    QList<Section> list;
    const auto add = [&](R record, std::initializer_list<Section> sections) {
        if (!monitor.isRead(record))
            list.append(sections);
    };
    // The Energy row waits for the CPU record too, so one unread record can hold back two rows.
    add(R::cpu, {Section::cpu, Section::energy});
    add(R::memory, {Section::memory});
    add(R::disk, {Section::disk});
    add(R::network, {Section::network});
    add(R::battery, {Section::battery});
    add(R::gpu, {Section::gpu});
    return list;
}

std::optional<TrailingValue> trailingValue(Section section, const Readings& r,
                                           const theme::ThemeService& theme,
                                           theme::ByteUnits units) {
    // Tested before any reading is looked at, so a record still waiting for its first read does
    // not show up as a real figure.
    if (r.notRead.contains(section))
        return std::nullopt;
    switch (section) {
        case Section::cpu: {
            // User 0.20, system 0.05 and nice 0.01 give a busy share of 0.26.
            const double busy = r.cpu.user + r.cpu.system + r.cpu.nice;
            return TrailingValue{theme::formatPercent(busy, 0), theme.color(QStringLiteral("cpu")),
                                 busy};
        }
        case Section::memory:
            return TrailingValue{theme::formatPercent(r.memory.usedFraction(), 0),
                                 theme.color(QStringLiteral("memory")), r.memory.usedFraction()};
        case Section::disk:
            if (r.disk.volumes.empty())
                return std::nullopt;
            // A volume with a total of 0 has no fraction; it shows as 0 in the theme colour
            // instead of losing its value, unlike an empty volume list.
            return TrailingValue{theme::formatPercent(diskFraction(r.disk).value_or(0.0), 0),
                                 diskColor(r.disk, theme), diskFraction(r.disk).value_or(0.0)};
        case Section::network:
            if (!r.network.isConnected)
                return std::nullopt;
            return TrailingValue{theme::formatRate(r.network.downloadBytesPerSec, units),
                                 theme.color(QStringLiteral("network")),
                                 r.network.downloadBytesPerSec};
        case Section::battery:
            if (r.battery.state == engine::BatteryState::notInstalled)
                return std::nullopt;
            return TrailingValue{theme::formatPercent(r.battery.level, 0),
                                 batteryColor(r.battery, theme), r.battery.level};
        case Section::gpu:
            if (!r.gpu.utilization)
                return std::nullopt;
            return TrailingValue{theme::formatPercent(*r.gpu.utilization, 0),
                                 theme.color(QStringLiteral("gpu")), *r.gpu.utilization};
        case Section::energy:
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // values; the second test refuses infinity.
            if (!(r.estimatedPowerWatts > 0) || !std::isfinite(r.estimatedPowerWatts))
                return std::nullopt;
            return TrailingValue{platform::formatFixed(r.estimatedPowerWatts, 1) + QLatin1Char('W'),
                                 theme.color(QStringLiteral("energy")), r.estimatedPowerWatts};
        case Section::remoteDevice:
            if (!r.remoteMonitoringEnabled || !r.remoteSignedIn || r.remoteDeviceCount <= 0)
                return std::nullopt;
            return TrailingValue{QString::number(r.remoteDeviceCount),
                                 theme.color(QStringLiteral("network")),
                                 double(r.remoteDeviceCount)};
        // These sections have no value. They are listed instead of caught by a default label, so a
        // compiler that warns about unhandled cases can point out a new section.
        case Section::dashboard:
        case Section::neuralEngine:
        case Section::processes:
        case Section::deviceInfo:
        case Section::insights:
        case Section::settings:
            break;
    }
    return std::nullopt;
}

}  // namespace velnor::ui::sidebar
