#pragma once

// The Tech Specs cards of a machine the catalogue does not know (every PC): its own
// specifications as Linux publishes them, one card per part of the machine, each row only when
// its value is known. Pure functions; no widgets.

#include <QList>
#include <QString>

#include "engine/DeviceInfoService.h"
#include "features/hardware/model/SpecCatalogue.h"
#include "theme/Formatters.h"

namespace velnor::screens {

// A clock as people write it: "800 MHz", "3.8 GHz", "4.67 GHz".
QString clockText(int64_t megahertz);
// A cache size in the binary units caches are sold in: "48 KB", "1.25 MB", "32 MB".
QString cacheText(uint64_t bytes);
// A link speed: "100 Mb/s", "1 Gb/s", "2.5 Gb/s".
QString linkSpeedText(int64_t megabitsPerSecond);
// The word for a kind of drive: "NVMe", "SSD", "HDD", "Removable"; "Drive" when unknown.
QString storageKindText(platform::StorageKind kind);

// The cards of the machine's own specifications: Processor, Memory, Storage, Graphics, Network,
// Battery, Firmware and Software, each left out when it would have no row.
QList<SpecGroup> machineSpecGroups(const engine::DeviceInfo& info, theme::ByteUnits units);

// What the Tech Specs section shows: the catalogue's cards for a model it knows, else the
// machine's own.
QList<SpecGroup> techSpecGroups(const engine::DeviceInfo& info, bool hasBattery,
                                theme::ByteUnits units);

}  // namespace velnor::screens
