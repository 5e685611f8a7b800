/*
 * Converts one device's figures into the fields of a stored record and back again, and builds its
 * small registry entry. On the way out, numbers are made storable: figures that are not finite
 * become 0 or are skipped, and byte counts are fitted into a signed field. On the way in, nothing
 * is reported as an error; a gap takes a default, and the stored time goes through
 * dateFromSeconds, which holds it between distantPast and distantFuture. Both directions must
 * agree on field names and kinds.
 */
#include "remote/DeviceRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velnor::remote {

namespace devicerecord {

qint64 storedByteCount(uint64_t bytes) {
    constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<qint64>::max());
    // The cap comes before the cast: 2^63 cast directly would turn negative and then read back as
    // 0.
    return static_cast<qint64>(std::min(bytes, kLargest));
}

uint64_t byteCountFromStored(qint64 stored) {
    // Casting -1 straight to unsigned would give 2^64 - 1, an absurd size.
    return stored < 0 ? 0 : static_cast<uint64_t>(stored);
}

}  // namespace devicerecord

namespace {

namespace dr = devicerecord;

double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

void setOptional(platform::Record& record, const QString& key, const std::optional<double>& v) {
    // In a record without the field, skipping it lets readStatsFields return an empty optional, so
    // "no figure" stays distinct from a measured 0.
    if (v && std::isfinite(*v))
        record.set(key, *v);
}

}  // namespace

void writeStatsFields(platform::Record& record, const DeviceIdentity& identity,
                      const StatsPayload& payload, double nowSeconds) {
    record.set(dr::kDeviceID, identity.deviceID);
    record.set(dr::kDeviceName, identity.deviceName);
    record.set(dr::kModelName, identity.modelName);
    record.set(dr::kSymbol, identity.sfSymbol);
    record.set(dr::kCpuPercent, finiteOrZero(payload.cpuPercent));
    record.set(dr::kMemoryPercent, finiteOrZero(payload.memoryPercent));
    record.set(dr::kDiskPercent, finiteOrZero(payload.diskPercent));
    record.set(dr::kBatteryLevel, finiteOrZero(payload.batteryLevel));
    // Stored as an integer, since readStatsFields asks for an int64 and takes any value but 0 as
    // charging.
    record.set(dr::kIsCharging, qint64(payload.isCharging ? 1 : 0));
    record.set(dr::kThermalState, payload.thermalState);
    record.set(dr::kUploadBytesPerSec, finiteOrZero(payload.uploadBytesPerSec));
    record.set(dr::kDownloadBytesPerSec, finiteOrZero(payload.downloadBytesPerSec));
    record.set(dr::kMemoryUsedBytes, dr::storedByteCount(payload.memoryUsedBytes));
    record.set(dr::kMemoryTotalBytes, dr::storedByteCount(payload.memoryTotalBytes));
    record.set(dr::kDiskUsedBytes, dr::storedByteCount(payload.diskUsedBytes));
    record.set(dr::kDiskTotalBytes, dr::storedByteCount(payload.diskTotalBytes));
    setOptional(record, dr::kGpuPercent, payload.gpuPercent);
    setOptional(record, dr::kSystemPowerWatts, payload.systemPowerWatts);
    setOptional(record, dr::kAdapterWatts, payload.adapterWatts);
    record.set(dr::kLastSeen, platform::Record::Date{nowSeconds});
}

RemoteDeviceStats readStatsFields(const platform::Record& record) {
    RemoteDeviceStats s;
    auto number = [&](const QString& key, double fallback) {
        return record.doubleValue(key).value_or(fallback);
    };
    auto bytes = [&](const QString& key) {
        return dr::byteCountFromStored(record.int64Value(key).value_or(0));
    };
    s.cpuPercent = number(dr::kCpuPercent, 0);
    s.memoryPercent = number(dr::kMemoryPercent, 0);
    s.diskPercent = number(dr::kDiskPercent, 0);
    // A missing level reads as 1.0, as in a fresh RemoteDeviceStats, whereas a level that was not
    // finite was written as 0.
    s.batteryLevel = number(dr::kBatteryLevel, 1.0);
    s.isCharging = record.int64Value(dr::kIsCharging).value_or(0) != 0;
    s.thermalState = record.stringValue(dr::kThermalState).value_or(dr::kDefaultThermalState);
    s.uploadBytesPerSec = number(dr::kUploadBytesPerSec, 0);
    s.downloadBytesPerSec = number(dr::kDownloadBytesPerSec, 0);
    // No fallback here: the gap is passed on, and only the history turns it into 0.
    s.gpuPercent = record.doubleValue(dr::kGpuPercent);
    s.memoryUsedBytes = bytes(dr::kMemoryUsedBytes);
    s.memoryTotalBytes = bytes(dr::kMemoryTotalBytes);
    s.diskUsedBytes = bytes(dr::kDiskUsedBytes);
    s.diskTotalBytes = bytes(dr::kDiskTotalBytes);
    s.systemPowerWatts = record.doubleValue(dr::kSystemPowerWatts);
    s.adapterWatts = record.doubleValue(dr::kAdapterWatts);
    const auto seen = record.dateValue(dr::kLastSeen);
    // Without a stored time the record looks extremely old, so an age check cannot take it for
    // fresh.
    s.timestamp = seen ? dateFromSeconds(*seen) : distantPast();
    return s;
}

QJsonObject registryEntry(const DeviceIdentity& identity, double nowSeconds) {
    return QJsonObject{{dr::kEntryDeviceName, identity.deviceName},
                       {dr::kEntryModelName, identity.modelName},
                       {dr::kEntrySymbol, identity.sfSymbol},
                       {dr::kEntryLastSeen, nowSeconds}};
}

void RemoteDeviceHistory::append(const RemoteDeviceStats& stats) {
    cpu.append(stats.cpuPercent);
    memory.append(stats.memoryPercent);
    disk.append(stats.diskPercent);
    battery.append(stats.batteryLevel);
    // A missing figure still adds a value. Skipping it would shift this history against the
    // others, and one position would no longer mean the same poll.
    gpu.append(stats.gpuPercent.value_or(0));
    download.append(stats.downloadBytesPerSec);
    upload.append(stats.uploadBytesPerSec);
    power.append(stats.systemPowerWatts.value_or(0));
}

QString deviceKey(const QString& name, const QString& modelName) {
    // The separator keeps "AB" with "C" apart from "A" with "BC".
    return name + u'|' + modelName;
}

QDateTime distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QDateTime distantFuture() {
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
}

QDateTime dateFromSeconds(double secondsSince1970) {
    const double low = double(distantPast().toMSecsSinceEpoch()) / 1000.0;
    const double high = double(distantFuture().toMSecsSinceEpoch()) / 1000.0;
    // NaN needs its own exit: it compares false with both bounds, so the clamp would let it
    // through to llround, which has no defined result for it.
    if (std::isnan(secondsSince1970))
        return distantPast();
    // Clamping in seconds, before the multiplication, turns infinities into the bounds and keeps
    // the milliseconds far inside the qint64 range. For example, 1.5 stays 1.5 and becomes 1500
    // ms.
    const double clamped = std::clamp(secondsSince1970, low, high);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(clamped * 1000.0)),
                                          Qt::UTC);
}

}  // namespace velnor::remote
