/*
 * Turns each live record into a flat or shallowly nested QJsonObject, one toJson overload per
 * record type. Field values pass through the file-local num and opt helpers, which settle how a
 * number or a missing value looks in JSON, so a new field should use them too. Enumerations go out
 * as their toRaw text, and derived figures come from the records' own methods. The functions share
 * no state and can be called in any order. QJsonObject keeps its keys sorted, so the order of the
 * pairs below does not shape the output.
 */
#include "engine/StatsJson.h"

#include <QJsonArray>
#include <cmath>

namespace velnor::engine {

namespace {

QJsonValue num(double d) {
    return std::isfinite(d) ? QJsonValue(d) : QJsonValue();
}
// QJsonValue has no unsigned constructor, so the value travels as a double: exact up to 2^53,
// rounded beyond it (9007199254740993 becomes 9007199254740992). A cast to qint64 would instead
// turn values from 2^63 up negative.
QJsonValue num(uint64_t v) {
    return QJsonValue(static_cast<double>(v));
}
// The cast picks the qint64 constructor; where int64_t is long, the bare value would be ambiguous
// between the numeric ones.
QJsonValue num(int64_t v) {
    return QJsonValue(static_cast<qint64>(v));
}
// Tests presence, not value: a present 0 stays 0. A present NaN still ends as null, through num.
template <typename T>
QJsonValue opt(const std::optional<T>& v) {
    return v ? num(*v) : QJsonValue();
}
// Text needs its own overload because num takes no QString. A present but empty text stays "",
// distinct from null.
QJsonValue opt(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

}  // namespace

QJsonObject toJson(const CPUStats& s) {
    QJsonArray cores;
    // A non-finite core is appended as null, not skipped, so array positions still match perCore.
    for (double c : s.perCore)
        cores.append(num(c));
    return {{"user", num(s.user)},
            {"system", num(s.system)},
            {"idle", num(s.idle)},
            {"nice", num(s.nice)},
            {"busy", num(s.busyFraction())},
            {"perCore", cores},
            {"loadAverage", QJsonArray{num(s.loadAverage.oneMinute), num(s.loadAverage.fiveMinute),
                                       num(s.loadAverage.fifteenMinute)}},
            {"thermalState", toRaw(s.thermalState)}};
}

QJsonObject toJson(const MemoryStats& s) {
    // usedBytes is the sum of app, wired and compressed memory, not total minus free: 4, 2 and 1
    // GiB give 7 GiB whatever freeBytes says.
    return {{"totalBytes", num(s.totalBytes)},        {"appBytes", num(s.appBytes)},
            {"wiredBytes", num(s.wiredBytes)},        {"compressedBytes", num(s.compressedBytes)},
            {"freeBytes", num(s.freeBytes)},          {"usedBytes", num(s.usedBytes())},
            {"pressure", toRaw(s.pressure)},          {"swapUsedBytes", num(s.swapUsedBytes)},
            {"swapTotalBytes", num(s.swapTotalBytes)}};
}

QJsonObject toJson(const DiskStats& s) {
    QJsonArray volumes;
    // Keeps the vector's order, so the first element is still the one primary() returns.
    for (const auto& v : s.volumes)
        volumes.append(QJsonObject{{"name", v.name},
                                   {"mountPoint", v.mountPoint},
                                   {"totalBytes", num(v.totalBytes)},
                                   {"usedBytes", num(v.usedBytes)},
                                   {"freeBytes", num(v.freeBytes)},
                                   {"isRemovable", v.isRemovable},
                                   {"isReadOnly", v.isReadOnly}});
    return {{"volumes", volumes}};
}

QJsonObject toJson(const NetworkStats& s) {
    return {{"downloadBytesPerSec", num(s.downloadBytesPerSec)},
            {"uploadBytesPerSec", num(s.uploadBytesPerSec)},
            {"totalDownloadedBytes", num(s.totalDownloadedBytes)},
            {"totalUploadedBytes", num(s.totalUploadedBytes)},
            {"primaryInterface", opt(s.primaryInterface)},
            {"isConnected", s.isConnected},
            {"connectionType", toRaw(s.connectionType)}};
}

QJsonObject toJson(const BatteryStats& s) {
    return {{"level", num(s.level)},
            {"state", toRaw(s.state)},
            {"timeToEmptyMinutes", opt(s.timeToEmptyMinutes)},
            {"timeToFullMinutes", opt(s.timeToFullMinutes)},
            {"cycleCount", opt(s.cycleCount)},
            {"healthPercent", opt(s.healthPercent)},
            {"powerDrawWatts", opt(s.powerDrawWatts)},
            {"adapterWatts", opt(s.adapterWatts)}};
}

QJsonObject toJson(const GPUStats& s) {
    return {{"utilization", opt(s.utilization)},
            {"rendererUtilization", opt(s.rendererUtilization)},
            {"tilerUtilization", opt(s.tilerUtilization)}};
}

QJsonObject toJson(const NeuralEngineStats& s) {
    // The reason is written even when available is true, although equality ignores it then; two
    // equal records can therefore differ here.
    return {{"available", s.availability.available},
            {"reason", s.availability.reason},
            {"powerMilliwatts", opt(s.powerMilliwatts)},
            {"activityFraction", opt(s.activityFraction)}};
}

QJsonObject toJson(const PortPowerStats& s) {
    QJsonArray devices;
    for (const auto& d : s.devices)
        devices.append(QJsonObject{{"id", d.id},
                                   {"name", d.name},
                                   {"vendor", opt(d.vendor)},
                                   {"locationID", opt(d.locationID)},
                                   {"allocatedMilliamps", num(d.allocatedMilliamps)},
                                   {"voltage", num(d.voltage)},
                                   {"isBuiltIn", d.isBuiltIn}});
    // unmeteredDevices is a count, not a list.
    return {{"devices", devices},
            {"portCapacityWatts", opt(s.portCapacityWatts)},
            {"hasSampled", s.hasSampled},
            {"totalAllocatedWatts", num(s.totalAllocatedWatts())},
            {"unmeteredDevices", static_cast<int>(s.unmeteredDevices().size())}};
}

QJsonObject toJson(const ProcessRecord& r) {
    // cpuPercent goes out unscaled, so 0.25 means a quarter of the whole machine. An ownerUid of
    // kUnknownUid becomes null rather than 4294967295, while uid 0 stays 0; qint64 holds every
    // uint32_t value without a sign change.
    return {{"pid", r.pid},
            {"name", r.name},
            {"executablePath", opt(r.executablePath)},
            {"sandboxAppID", opt(r.sandboxAppID)},
            {"cpuPercent", num(r.cpuPercent)},
            {"cpuTimeSeconds", num(r.cpuTimeSeconds)},
            {"memoryBytes", num(r.memoryBytes)},
            {"physFootprintBytes", num(r.physFootprintBytes)},
            {"threadCount", num(r.threadCount)},
            {"ownedByCurrentUser", r.ownedByCurrentUser},
            {"openSockets", num(r.openSockets)},
            {"diskBytesReadPerSec", num(r.diskBytesReadPerSec)},
            {"diskBytesWrittenPerSec", num(r.diskBytesWrittenPerSec)},
            {"totalDiskBytesRead", num(r.totalDiskBytesRead)},
            {"totalDiskBytesWritten", num(r.totalDiskBytesWritten)},
            {"kind", toRaw(r.kind)},
            {"startTime", num(r.startTime)},
            {"ownerUid", r.ownerUid == ProcessRecord::kUnknownUid
                             ? QJsonValue()
                             : QJsonValue(static_cast<qint64>(r.ownerUid))}};
}

}  // namespace velnor::engine
