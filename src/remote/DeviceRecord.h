#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>

#include "platform/RecordStore.h"
#include "remote/RemoteDevice.h"
#include "remote/StatsPayload.h"

namespace velnor::remote {

// The stored forms every device shares: the stats record each device rewrites at every publish,
// and its entry in the shared key-value store (the device registry). Writers and readers use
// these names only.
namespace devicerecord {

inline const QString kRecordType = QStringLiteral("DeviceStats");
inline const QString kZone = QStringLiteral("VelnorDevices");

// Record fields, in the order a publish writes them.
inline const QString kDeviceID = QStringLiteral("deviceID");
inline const QString kDeviceName = QStringLiteral("deviceName");
inline const QString kModelName = QStringLiteral("modelName");
inline const QString kSymbol = QStringLiteral("sfSymbol");
inline const QString kCpuPercent = QStringLiteral("cpuPercent");
inline const QString kMemoryPercent = QStringLiteral("memoryPercent");
inline const QString kDiskPercent = QStringLiteral("diskPercent");
inline const QString kBatteryLevel = QStringLiteral("batteryLevel");
inline const QString kIsCharging = QStringLiteral("isCharging");
inline const QString kThermalState = QStringLiteral("thermalState");
inline const QString kUploadBytesPerSec = QStringLiteral("uploadBytesPerSec");
inline const QString kDownloadBytesPerSec = QStringLiteral("downloadBytesPerSec");
inline const QString kMemoryUsedBytes = QStringLiteral("memoryUsedBytes");
inline const QString kMemoryTotalBytes = QStringLiteral("memoryTotalBytes");
inline const QString kDiskUsedBytes = QStringLiteral("diskUsedBytes");
inline const QString kDiskTotalBytes = QStringLiteral("diskTotalBytes");
inline const QString kGpuPercent = QStringLiteral("gpuPercent");
inline const QString kSystemPowerWatts = QStringLiteral("systemPowerWatts");
inline const QString kAdapterWatts = QStringLiteral("adapterWatts");
inline const QString kLastSeen = QStringLiteral("lastSeen");

// The registry: one key per device, the prefix followed by its identifier; the value an object
// of exactly these four members.
inline const QString kRegistryPrefix = QStringLiteral("velnor.device.");
inline const QString kEntryDeviceName = QStringLiteral("deviceName");
inline const QString kEntryModelName = QStringLiteral("modelName");
inline const QString kEntrySymbol = QStringLiteral("sfSymbol");
inline const QString kEntryLastSeen = QStringLiteral("lastSeen");

// What a reader takes for a missing model or symbol.
inline const QString kUnknownModel = QStringLiteral("Unknown");
inline const QString kDefaultSymbol = QStringLiteral("laptopcomputer");
inline const QString kDefaultThermalState = QStringLiteral("Nominal");

// Byte counts are stored signed: a count of 2^63 or more is stored as the largest signed value,
// and a negative stored value reads as 0.
qint64 storedByteCount(uint64_t bytes);
uint64_t byteCountFromStored(qint64 stored);

}  // namespace devicerecord

// The four texts that name this device in its record and its registry entry.
struct DeviceIdentity {
    QString deviceID;
    QString deviceName;
    QString modelName;
    QString sfSymbol;

    bool operator==(const DeviceIdentity&) const = default;
};

// Sets the record's fields from the identity and the payload in their stored order; optional
// figures without a value (or not finite) are left as the record has them; plain figures that
// are not finite are stored as 0. "lastSeen" becomes `nowSeconds` (seconds since 1970).
void writeStatsFields(platform::Record& record, const DeviceIdentity& identity,
                      const StatsPayload& payload, double nowSeconds);

// The figures of a stats record; a field that is missing or of another kind reads as its
// default.
RemoteDeviceStats readStatsFields(const platform::Record& record);

// The registry entry of this device, last seen at `nowSeconds`.
QJsonObject registryEntry(const DeviceIdentity& identity, double nowSeconds);

}  // namespace velnor::remote
