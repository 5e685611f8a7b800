#pragma once

// The texts of the Device Info page, worked out from the device facts and the live figures.
// Pure functions; no widgets.

#include <QList>
#include <QString>

#include "engine/DeviceInfoService.h"
#include "engine/Stats.h"
#include "theme/Color.h"
#include "theme/Formatters.h"

namespace velnor::screens {

// One label and value of a card or a pill.
struct InfoRow {
    QString label;
    QString value;
    bool operator==(const InfoRow&) const = default;
};

// The processor's name: the brand, or "Unknown processor" when it is empty.
QString processorName(const engine::DeviceInfo& info);
// The header's title: the machine's title (its marketing name, vendor and product, board or host
// name), else the model name, else the identifier.
QString headerTitle(const engine::DeviceInfo& info);
// The processor's name, " · " and the logical core count followed by "-core".
QString chipLine(const engine::DeviceInfo& info);
// The first "macOS 14.5.1"-style match in a version text, else the whole text.
QString shortOSVersion(const QString& version);

// The CPU card: architecture, physical and logical cores, and the performance and efficiency
// layout of Apple silicon and of hybrid processors.
QList<InfoRow> cpuRows(const engine::DeviceInfo& info);
// The GPU card's subtitle: the first graphics name, else DeviceInfo::gpuLabel() ("Unknown" on a
// machine that names no graphics processor, whose card then has no rows).
QString gpuSubtitle(const engine::DeviceInfo& info);
// The GPU card: the kind where the facts tell it (never guessed), the unified memory of Apple
// silicon, and the number of adapters when there is more than one.
QList<InfoRow> gpuRows(const engine::DeviceInfo& info);

// The header's pills: memory (the facts' memory label, "16 GB"), uptime, and the identifier and
// the serial number when the machine names them.
QList<InfoRow> infoPills(const engine::DeviceInfo& info, double uptimeSeconds);

// A load average with two fraction digits and a point, whatever the locale.
QString loadText(double load);
// The SYSTEM card's cells before the thermal one: OS, uptime and the three load averages; an
// empty value, and a load average before the processor's record is read (`loadRead` false),
// reads "—".
QList<InfoRow> systemCells(const engine::DeviceInfo& info, double uptimeSeconds,
                           const engine::LoadAverage& load, bool loadRead = true);

QString thermalLabel(engine::ThermalLevel level);
// The thermal cell's word: the state's once the processor's record is read, "Sampling…" before.
QString thermalLabel(engine::ThermalLevel level, bool read);
theme::ColorPair thermalColor(engine::ThermalLevel level);

}  // namespace velnor::screens
