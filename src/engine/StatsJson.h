#pragma once

#include <QJsonObject>
#include <vector>

#include "engine/Stats.h"

namespace velnor::engine {

// JSON views of the records, for the developer probe and diagnostics. Absent optionals are null;
// non-finite numbers are null as well.
QJsonObject toJson(const CPUStats& s);
QJsonObject toJson(const MemoryStats& s);
QJsonObject toJson(const DiskStats& s);
QJsonObject toJson(const NetworkStats& s);
QJsonObject toJson(const BatteryStats& s);
QJsonObject toJson(const GPUStats& s);
QJsonObject toJson(const NeuralEngineStats& s);
QJsonObject toJson(const PortPowerStats& s);
QJsonObject toJson(const ProcessRecord& r);

}  // namespace velnor::engine
