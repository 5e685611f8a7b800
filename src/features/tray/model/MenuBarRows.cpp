/*
 * Turns judged figures into finished row content: the fields for one item are filled first, then
 * replaced by placeholders if its record has not been read. Most numbers come from the judgement's
 * snapshot, but the processor split, the free space, the network record and the power source are
 * read from the hub. The caller should therefore pass a judgement made from the same hub at about
 * the same moment, or a row can mix two readings.
 */
#include "features/tray/model/MenuBarRows.h"

#include <cmath>

#include <algorithm>

#include "engine/SystemMonitor.h"
#include "platform/NumberText.h"
#include "theme/Formatters.h"

namespace velnor::ui {

using engine::BatteryState;
using engine::ConnectionType;

namespace {

double clamp01(double v) {
    // The negated test also catches a value that is not a number, since comparing it gives false.
    // Written as v <= 0, it would slip through to std::min and come back unchanged.
    if (!(v > 0))
        return 0;
    return std::min(v, 1.0);
}

}  // namespace

MenuBarRowContent notReadRowContent(MenuBarItem item, const MenuBarRowContent& heading) {
    // Starts blank rather than as a copy of the heading, so no number of the empty record gets
    // through: the bar stays 0 and the figure stays not a number.
    MenuBarRowContent c;
    c.tint = heading.tint;
    c.symbol = heading.symbol;
    c.title = heading.title;
    switch (item) {
        case MenuBarItem::battery:
            // Not the empty battery's low step: nothing is known of its charge yet.
            c.symbol = QStringLiteral("battery.100");
            break;
        case MenuBarItem::network:
            // Not the empty record's offline mark: nothing is known of the connection yet. The
            // section's own symbol stands, as it does in the sidebar.
            c.symbol = item.section().systemImage();
            c.value = tiles::kSampling;
            c.downloadRate = tiles::kNotRead;
            c.uploadRate = tiles::kNotRead;
            // Leaves before the shared lines at the end, which would overwrite the connection text
            // and add a detail line the network row does not have.
            return c;
        case MenuBarItem::thermal:
            c.value = tiles::kNotRead;
            return c;
        case MenuBarItem::wellness:
        case MenuBarItem::cpu:
        case MenuBarItem::memory:
        case MenuBarItem::gpu:
        case MenuBarItem::disk:
        case MenuBarItem::energy:
            break;
    }
    c.value = tiles::kNotRead;
    c.detail = tiles::kSampling;
    return c;
}

QString capitalisedRaw(const QString& raw) {
    if (raw.isEmpty())
        return raw;
    // Capitals inside the word are lost as well: "fullCharge" becomes "Fullcharge".
    return raw.left(1).toUpper() + raw.mid(1).toLower();
}

QString batterySymbol(const engine::BatteryStats& battery) {
    // Charging is tested first and wins at any level. Below, each limit belongs to the higher
    // step: 0.2 gives battery.50, 0.5 gives battery.75 and 0.8 gives battery.100.
    if (battery.state == BatteryState::charging)
        return QStringLiteral("battery.100.bolt");
    if (battery.level < 0.2)
        return QStringLiteral("battery.25");
    if (battery.level < 0.5)
        return QStringLiteral("battery.50");
    if (battery.level < 0.8)
        return QStringLiteral("battery.75");
    return QStringLiteral("battery.100");
}

QString batteryDetail(const engine::BatteryStats& battery) {
    // The tests ask whether a time is present, not whether it is above zero, so 0 minutes is still
    // shown. If both times are present, the time to empty wins.
    if (battery.timeToEmptyMinutes)
        return theme::formatMinutes(*battery.timeToEmptyMinutes) + QStringLiteral(" remaining");
    if (battery.timeToFullMinutes)
        return theme::formatMinutes(*battery.timeToFullMinutes) + QStringLiteral(" to full");
    return capitalisedRaw(engine::toRaw(battery.state));
}

QString energyDetail(const engine::BatteryStats& battery, bool powerMeasured) {
    // Unlike in batteryDetail(), a time to full counts only in the charging state; otherwise the
    // adapter is looked at next.
    if (battery.state == BatteryState::charging && battery.timeToFullMinutes)
        return theme::formatMinutes(*battery.timeToFullMinutes) + QStringLiteral(" to full");
    // A rating of 0 is treated like no adapter and falls through to the last line.
    if (battery.adapterWatts && *battery.adapterWatts > 0)
        return QStringLiteral("Adapter ") + platform::formatFixed(*battery.adapterWatts, 0) +
               QStringLiteral(" W");
    return powerMeasured ? QStringLiteral("Measured") : QStringLiteral("Estimated");
}

QString wattsText(double watts) {
    return platform::formatFixed(watts, 1) + QStringLiteral(" W");
}

bool MenuBarRowContent::operator==(const MenuBarRowContent& other) const {
    // A value that is not a number never equals itself, so a plain comparison would make each
    // word-only row look changed every time. The rates are compared exactly, so rows with
    // identical texts can still differ.
    const bool sameFigure =
        figure == other.figure || (std::isnan(figure) && std::isnan(other.figure));
    return symbol == other.symbol && title == other.title && value == other.value &&
           bar == other.bar && detail == other.detail && connected == other.connected &&
           downloadRate == other.downloadRate && uploadRate == other.uploadRate && sameFigure &&
           download == other.download && upload == other.upload && tint == other.tint;
}

MenuBarRowContent menuBarRowContent(MenuBarItem item, const MenuBarJudgement& judgement,
                                    const engine::SystemMonitor& hub, theme::ByteUnits units) {
    MenuBarRowContent c;
    c.tint = judgement.rowTint(item);
    const MenuBarFigures& f = judgement.figures();
    switch (item) {
        case MenuBarItem::wellness:
            break;
        case MenuBarItem::cpu: {
            const engine::CPUStats& cpu = hub.cpu();
            c.symbol = QStringLiteral("cpu");
            c.title = QStringLiteral("CPU");
            c.value = theme::formatPercent(f.busy, 0);
            // The figure keeps the number as it is while the bar is limited: 1.02 stays 1.02 here
            // but fills the bar to 1.
            c.figure = f.busy;
            c.bar = clamp01(f.busy);
            // Nice time is part of the busy share but not of this line, so the two parts can add
            // up to less than the value.
            c.detail = QStringLiteral("User ") + theme::formatPercent(cpu.user, 1) +
                       QStringLiteral(" \u00B7 System ") + theme::formatPercent(cpu.system, 1);
            break;
        }
        case MenuBarItem::memory: {
            const engine::MemoryStats& m = f.health.memory;
            const double used = judgement.grading().usedMemory();
            c.symbol = QStringLiteral("memorychip");
            c.title = QStringLiteral("Memory");
            c.value = theme::formatPercent(used, 0);
            c.figure = used;
            c.bar = clamp01(used);
            c.detail = theme::formatBytes(quint64(m.usedBytes()), units) + QStringLiteral(" of ") +
                       theme::formatBytes(quint64(m.totalBytes), units);
            break;
        }
        case MenuBarItem::gpu: {
            // A missing reading counts as 0, though visibleItems() leaves the row out in that
            // case. The detail stays empty, so this row has no detail line.
            const double u = f.health.gpuUtilization.value_or(0);
            c.symbol = QStringLiteral("display");
            c.title = QStringLiteral("GPU");
            c.value = theme::formatPercent(u, 0);
            c.figure = u;
            c.bar = clamp01(u);
            break;
        }
        case MenuBarItem::disk: {
            const double fill = judgement.grading().usedStorage();
            c.symbol = QStringLiteral("internaldrive");
            c.title = QStringLiteral("Disk");
            c.value = theme::formatPercent(fill, 0);
            c.figure = fill;
            c.bar = clamp01(fill);
            // The fill comes from the snapshot's grading, the free space from the hub's primary
            // volume; without one the line reports 0 bytes.
            const engine::DiskVolume* v = hub.disk().primary();
            c.detail =
                theme::formatBytes(quint64(v ? v->freeBytes : 0), units) + QStringLiteral(" free");
            break;
        }
        case MenuBarItem::battery: {
            const engine::BatteryStats& b = f.health.battery;
            c.symbol = batterySymbol(b);
            c.title = QStringLiteral("Battery");
            c.value = theme::formatPercent(b.level, 0);
            c.figure = b.level;
            c.bar = clamp01(b.level);
            c.detail = batteryDetail(b);
            break;
        }
        case MenuBarItem::energy:
            c.symbol = QStringLiteral("bolt.fill");
            c.title = QStringLiteral("Energy");
            c.value = wattsText(f.watts);
            c.figure = f.watts;
            // The bar is full at 50 W: 20 W fills 0.4 of it, and the critical tint begins above 40
            // W, at 0.8.
            c.bar = clamp01(f.watts / 50);
            c.detail = energyDetail(f.health.battery, hub.isPowerMeasured());
            break;
        case MenuBarItem::network: {
            // The tint follows the snapshot's connection flag, while the fields here follow the
            // hub's record. The figure is left unset because the value is a word; the raw rates go
            // along with their texts instead.
            const engine::NetworkStats& n = hub.network();
            c.symbol = connectionSymbol(n.connectionType);
            c.title = QStringLiteral("Network");
            c.value = capitalisedRaw(engine::toRaw(n.connectionType));
            c.connected = n.isConnected;
            c.downloadRate = theme::formatRate(n.downloadBytesPerSec, units);
            c.uploadRate = theme::formatRate(n.uploadBytesPerSec, units);
            c.download = n.downloadBytesPerSec;
            c.upload = n.uploadBytesPerSec;
            break;
        }
        case MenuBarItem::thermal:
            c.symbol = QStringLiteral("thermometer");
            c.title = QStringLiteral("Thermal");
            c.value = thermalWord(f.health.thermalState);
            break;
    }
    // The choice comes last because the placeholder row borrows the tint, title and symbol set
    // above. The wellness and graphics rows always count as read and so never get placeholders.
    return judgement.isRead(item) ? c : notReadRowContent(item, c);
}

}  // namespace velnor::ui
