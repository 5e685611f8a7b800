/*
 * Gives the stats types their equality, hashing, text forms and a few derived figures. Text is
 * compared and hashed in Unicode decomposed form, so that records which compare equal also hash
 * equal. Enums travel to and from raw words through arrays indexed by enumerator value: toRaw()
 * reads by index, while fromRaw() searches for the word and returns its index as the enum. A field
 * that enters a qHash must also be compared by the matching operator==, or equal records could
 * hash apart.
 */
#include "engine/Stats.h"

#include <QHash>
#include <cmath>

namespace velnor::engine {

bool textEqual(const QString& a, const QString& b) {
    // Identical strings need no normalizing. Otherwise an accented e stored as U+00E9 and one
    // stored as e plus U+0301 decompose to the same two code points and compare equal.
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool textEqual(const std::optional<QString>& a, const std::optional<QString>& b) {
    // Absent equals only absent, so a missing text and an empty one differ.
    if (a.has_value() != b.has_value())
        return false;
    return !a || textEqual(*a, *b);
}

// Hashes the decomposed form because that is what textEqual() compares; hashing the text as stored
// would give equal strings different hashes.
size_t textHash(const QString& s, size_t seed) {
    return ::qHash(s.normalized(QString::NormalizationForm_D), seed);
}

namespace {

template <typename E, size_t N>
std::optional<E> lookup(const QString& text, const char* const (&names)[N]) {
    // The match is exact and case-sensitive, and the index found is the enum value: "serious" sits
    // at 2 in kThermal, so it becomes the enumerator with value 2.
    for (size_t i = 0; i < N; ++i)
        if (text == QLatin1String(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

// The position of a word is its enumerator's value, so these arrays must follow the order of their
// enums, counted from 0. Inserting or moving a word changes what toRaw() and fromRaw() give for
// the words it shifts.
const char* const kThermal[] = {"nominal", "fair", "serious", "critical"};
const char* const kPressure[] = {"normal", "warning", "urgent", "critical"};
const char* const kConnection[] = {"wifi", "ethernet", "cellular", "unknown", "offline"};
const char* const kBattery[] = {"charging", "discharging", "full", "unknown", "notInstalled"};
const char* const kKind[] = {"appleSilicon", "intel", "unknown"};

// A double hashes as its value, with -0 and +0 alike.
size_t hashDouble(double d, size_t seed) {
    // The == operator treats -0.0 and 0.0 as equal, so both have to enter the hash as the same
    // value.
    return ::qHash(d == 0 ? 0.0 : d, seed);
}

}  // namespace

// The value indexes the array without a range check, so it must be a declared enumerator; the
// other toRaw() overloads rely on the same.
QString toRaw(ThermalLevel v) {
    return QLatin1String(kThermal[static_cast<int>(v)]);
}
QString thermalStateWord(ThermalLevel level) {
    // These words are separate from the raw ones: nominal gives "Normal" here but "nominal" from
    // toRaw(). With no default label, a compiler can warn when an enumerator has no case.
    switch (level) {
        case ThermalLevel::fair:
            return QStringLiteral("Fair");
        case ThermalLevel::serious:
            return QStringLiteral("Serious");
        case ThermalLevel::critical:
            return QStringLiteral("Critical");
        case ThermalLevel::nominal:
            break;
    }
    return QStringLiteral("Normal");
}
QString toRaw(MemoryPressure v) {
    return QLatin1String(kPressure[static_cast<int>(v)]);
}
QString toRaw(ConnectionType v) {
    return QLatin1String(kConnection[static_cast<int>(v)]);
}
QString toRaw(BatteryState v) {
    return QLatin1String(kBattery[static_cast<int>(v)]);
}
QString toRaw(ProcessKind v) {
    return QLatin1String(kKind[static_cast<int>(v)]);
}

// Text that matches no word, even if only its case differs, gives nullopt rather than a fallback
// level.
template <>
std::optional<ThermalLevel> fromRaw<ThermalLevel>(const QString& text) {
    return lookup<ThermalLevel>(text, kThermal);
}
template <>
std::optional<MemoryPressure> fromRaw<MemoryPressure>(const QString& text) {
    return lookup<MemoryPressure>(text, kPressure);
}
template <>
std::optional<ConnectionType> fromRaw<ConnectionType>(const QString& text) {
    return lookup<ConnectionType>(text, kConnection);
}
template <>
std::optional<BatteryState> fromRaw<BatteryState>(const QString& text) {
    return lookup<BatteryState>(text, kBattery);
}
template <>
std::optional<ProcessKind> fromRaw<ProcessKind>(const QString& text) {
    return lookup<ProcessKind>(text, kKind);
}

const CPUStats& CPUStats::empty() {
    // Built once, on the first call. coversInterval is false because no measured interval lies
    // behind these figures.
    static const CPUStats value = [] {
        CPUStats stats;
        stats.coversInterval = false;
        return stats;
    }();
    return value;
}

const DiskStats& DiskStats::empty() {
    // Never destroyed: the disk sampler hands it out on the worker pool, which may still be
    // reading while the program ends.
    static const auto& value = *new const DiskStats{};
    return value;
}

const PortPowerStats& PortPowerStats::empty() {
    static const PortPowerStats value{};
    return value;
}

bool DiskVolume::operator==(const DiskVolume& o) const {
    return textEqual(name, o.name) && textEqual(mountPoint, o.mountPoint) &&
           totalBytes == o.totalBytes && usedBytes == o.usedBytes && freeBytes == o.freeBytes &&
           isRemovable == o.isRemovable && isReadOnly == o.isReadOnly;
}

// Rates are compared exactly, with no tolerance, so the smallest change makes two samples unequal.
bool NetworkStats::operator==(const NetworkStats& o) const {
    return downloadBytesPerSec == o.downloadBytesPerSec &&
           uploadBytesPerSec == o.uploadBytesPerSec &&
           totalDownloadedBytes == o.totalDownloadedBytes &&
           totalUploadedBytes == o.totalUploadedBytes &&
           textEqual(primaryInterface, o.primaryInterface) && isConnected == o.isConnected &&
           connectionType == o.connectionType && coversInterval == o.coversInterval;
}

bool PortPowerInfo::operator==(const PortPowerInfo& o) const {
    return textEqual(id, o.id) && textEqual(name, o.name) && textEqual(vendor, o.vendor) &&
           locationID == o.locationID && allocatedMilliamps == o.allocatedMilliamps &&
           voltage == o.voltage && isBuiltIn == o.isBuiltIn;
}

QString PortPowerInfo::makeID(const std::optional<uint64_t>& locationID, const QString& name,
                              int64_t milliamps) {
    // A device named Mouse at location 20 gets "20:Mouse", whatever its current. Without a
    // location the current stands in: at 100 mA it gets "Mouse:100".
    if (locationID)
        return QString::number(*locationID) + u':' + name;
    return name + u':' + QString::number(milliamps);
}

size_t qHash(const PortPowerInfo& info, size_t seed) {
    // Each result seeds the next hash, so the position of a field matters as well as its value.
    size_t h = textHash(info.id, seed);
    h = textHash(info.name, h);
    h = info.vendor ? textHash(*info.vendor, h) : ::qHash(0, h);
    // The seed is altered differently for a present and an absent location, which keeps location 0
    // distinct from no location.
    h = ::qHash(info.locationID.value_or(0), h ^ (info.locationID ? 1 : 2));
    h = ::qHash(info.allocatedMilliamps, h);
    h = hashDouble(info.voltage, h);
    return ::qHash(info.isBuiltIn, h);
}

std::vector<PortPowerInfo> PortPowerStats::externalDevices() const {
    std::vector<PortPowerInfo> out;
    for (const auto& d : devices)
        if (!d.isBuiltIn)
            out.push_back(d);
    return out;
}

std::vector<PortPowerInfo> PortPowerStats::unmeteredDevices() const {
    std::vector<PortPowerInfo> out;
    for (const auto& d : devices)
        if (!d.isBuiltIn && d.allocatedMilliamps <= 0)
            out.push_back(d);
    return out;
}

double PortPowerStats::totalAllocatedWatts() const {
    double total = 0;
    // Built-in devices are left out. External ones at 500 mA and 100 mA, both at 5 V, add 2.5 W
    // and 0.5 W for a total of 3 W; with no devices the total is 0.
    for (const auto& d : devices)
        if (!d.isBuiltIn)
            total += static_cast<double>(d.allocatedMilliamps) / 1000.0 * d.voltage;
    return total;
}

bool ProcessRecord::operator==(const ProcessRecord& o) const {
    return pid == o.pid && textEqual(name, o.name) && textEqual(executablePath, o.executablePath) &&
           cpuPercent == o.cpuPercent && cpuTimeSeconds == o.cpuTimeSeconds &&
           memoryBytes == o.memoryBytes && physFootprintBytes == o.physFootprintBytes &&
           threadCount == o.threadCount && ownedByCurrentUser == o.ownedByCurrentUser &&
           openSockets == o.openSockets && diskBytesReadPerSec == o.diskBytesReadPerSec &&
           diskBytesWrittenPerSec == o.diskBytesWrittenPerSec &&
           totalDiskBytesRead == o.totalDiskBytesRead &&
           totalDiskBytesWritten == o.totalDiskBytesWritten && kind == o.kind &&
           startTime == o.startTime && ownerUid == o.ownerUid &&
           textEqual(sandboxAppID, o.sandboxAppID);
}

// Takes in the same fields as operator==. An absent path or sandbox id hashes a 0 in its place, so
// the chain of seeds continues.
size_t qHash(const ProcessRecord& r, size_t seed) {
    size_t h = ::qHash(r.pid, seed);
    h = textHash(r.name, h);
    h = r.executablePath ? textHash(*r.executablePath, h) : ::qHash(0, h);
    h = hashDouble(r.cpuPercent, h);
    h = hashDouble(r.cpuTimeSeconds, h);
    h = ::qHash(r.memoryBytes, h);
    h = ::qHash(r.physFootprintBytes, h);
    h = ::qHash(r.threadCount, h);
    h = ::qHash(r.ownedByCurrentUser, h);
    h = ::qHash(r.openSockets, h);
    h = hashDouble(r.diskBytesReadPerSec, h);
    h = hashDouble(r.diskBytesWrittenPerSec, h);
    h = ::qHash(r.totalDiskBytesRead, h);
    h = ::qHash(r.totalDiskBytesWritten, h);
    h = ::qHash(toRaw(r.kind), h);
    h = ::qHash(r.startTime, h);
    h = ::qHash(r.ownerUid, h);
    return r.sandboxAppID ? textHash(*r.sandboxAppID, h) : ::qHash(0, h);
}

}  // namespace velnor::engine
