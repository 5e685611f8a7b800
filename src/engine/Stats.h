#pragma once

// The live records every sampler produces and everything else reads. Plain values: copied on
// assignment, compared field by field (a NaN never equals anything, so a record holding one
// never equals another).

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace velnor::engine {

// Text equality as Unicode text: canonically equivalent texts are equal.
bool textEqual(const QString& a, const QString& b);
bool textEqual(const std::optional<QString>& a, const std::optional<QString>& b);
size_t textHash(const QString& s, size_t seed = 0);

enum class ThermalLevel { nominal, fair, serious, critical };
enum class MemoryPressure { normal, warning, urgent, critical };
enum class ConnectionType { wifi, ethernet, cellular, unknown, offline };
enum class BatteryState { charging, discharging, full, unknown, notInstalled };
enum class ProcessKind { appleSilicon, intel, unknown };

// Raw texts of the enumerations. fromRaw accepts exactly the raw texts (same case, untrimmed).
QString toRaw(ThermalLevel v);
QString toRaw(MemoryPressure v);
QString toRaw(ConnectionType v);
QString toRaw(BatteryState v);
QString toRaw(ProcessKind v);
template <typename E>
std::optional<E> fromRaw(const QString& text);
template <>
std::optional<ThermalLevel> fromRaw<ThermalLevel>(const QString& text);
template <>
std::optional<MemoryPressure> fromRaw<MemoryPressure>(const QString& text);
template <>
std::optional<ConnectionType> fromRaw<ConnectionType>(const QString& text);
template <>
std::optional<BatteryState> fromRaw<BatteryState>(const QString& text);
template <>
std::optional<ProcessKind> fromRaw<ProcessKind>(const QString& text);

// The thermal state's word, as the screens show it and peers receive it: "Normal", "Fair",
// "Serious", "Critical".
QString thermalStateWord(ThermalLevel level);

struct LoadAverage {
    double oneMinute = 0;
    double fiveMinute = 0;
    double fifteenMinute = 0;
    bool operator==(const LoadAverage&) const = default;
};

struct CPUStats {
    double user = 0;
    double system = 0;
    double idle = 1;
    double nice = 0;
    std::vector<double> perCore;
    LoadAverage loadAverage;
    ThermalLevel thermalState = ThermalLevel::nominal;
    // The load figures were measured over an interval. The first reading after launch (and a
    // failed one) has none: its zeros say nothing about the machine.
    bool coversInterval = true;

    // user + system + nice, added in that order.
    double busyFraction() const { return user + system + nice; }
    static const CPUStats& empty();
    bool operator==(const CPUStats&) const = default;
};

struct MemoryStats {
    uint64_t totalBytes = 0;
    uint64_t appBytes = 0;
    uint64_t wiredBytes = 0;
    uint64_t compressedBytes = 0;
    uint64_t freeBytes = 0;
    MemoryPressure pressure = MemoryPressure::normal;
    uint64_t swapUsedBytes = 0;
    uint64_t swapTotalBytes = 0;

    uint64_t usedBytes() const { return appBytes + wiredBytes + compressedBytes; }
    // Used memory over total, 0 when the total is 0.
    double usedFraction() const {
        return totalBytes == 0 ? 0.0
                               : static_cast<double>(usedBytes()) / static_cast<double>(totalBytes);
    }
    bool operator==(const MemoryStats&) const = default;
};

struct DiskVolume {
    QString name;
    QString mountPoint;
    uint64_t totalBytes = 0;
    uint64_t usedBytes = 0;
    uint64_t freeBytes = 0;
    bool isRemovable = false;
    bool isReadOnly = false;

    const QString& id() const { return mountPoint; }
    bool operator==(const DiskVolume& o) const;
};

struct DiskStats {
    using Volume = DiskVolume;
    std::vector<DiskVolume> volumes;

    static const DiskStats& empty();
    // The system volume: the first entry, or nullptr when none is known.
    const DiskVolume* primary() const { return volumes.empty() ? nullptr : &volumes.front(); }
    bool operator==(const DiskStats&) const = default;
};

struct NetworkStats {
    using ConnectionType = velnor::engine::ConnectionType;
    double downloadBytesPerSec = 0;
    double uploadBytesPerSec = 0;
    uint64_t totalDownloadedBytes = 0;
    uint64_t totalUploadedBytes = 0;
    std::optional<QString> primaryInterface;
    bool isConnected = false;
    ConnectionType connectionType = ConnectionType::offline;
    // The rates were measured over an interval. The first reading after launch has none: its
    // zero rates say nothing about the traffic.
    bool coversInterval = true;

    bool operator==(const NetworkStats& o) const;
};

struct BatteryStats {
    using State = BatteryState;
    double level = 0;
    BatteryState state = BatteryState::unknown;
    std::optional<int64_t> timeToEmptyMinutes;
    std::optional<int64_t> timeToFullMinutes;
    std::optional<int64_t> cycleCount;
    std::optional<double> healthPercent;
    std::optional<double> powerDrawWatts;
    std::optional<double> adapterWatts;

    bool operator==(const BatteryStats&) const = default;
};

struct GPUStats {
    std::optional<double> utilization;
    std::optional<double> rendererUtilization;
    std::optional<double> tilerUtilization;
    bool operator==(const GPUStats&) const = default;
};

struct NeuralEngineStats {
    // Available, or unavailable with a reason meant for the user.
    struct Availability {
        bool available = false;
        QString reason;
        static Availability unavailable(const QString& why) { return {false, why}; }
        bool operator==(const Availability& o) const {
            return available == o.available && (available || textEqual(reason, o.reason));
        }
    };
    Availability availability;
    std::optional<double> powerMilliwatts;
    std::optional<double> activityFraction;
    bool operator==(const NeuralEngineStats&) const = default;
};

struct PortPowerInfo {
    QString id;
    QString name;
    std::optional<QString> vendor;
    std::optional<uint64_t> locationID;
    int64_t allocatedMilliamps = 0;
    double voltage = 0;
    bool isBuiltIn = false;

    // The identity of a device: "<location>:<name>" with a location (20:Hub), else
    // "<name>:<granted current before clamping>".
    static QString makeID(const std::optional<uint64_t>& locationID, const QString& name,
                          int64_t milliamps);
    bool operator==(const PortPowerInfo& o) const;
};
size_t qHash(const PortPowerInfo& info, size_t seed = 0);

struct PortPowerStats {
    std::vector<PortPowerInfo> devices;
    std::optional<double> portCapacityWatts;
    bool hasSampled = false;

    std::vector<PortPowerInfo> externalDevices() const;
    std::vector<PortPowerInfo> unmeteredDevices() const;
    double totalAllocatedWatts() const;
    static const PortPowerStats& empty();
    bool operator==(const PortPowerStats&) const = default;
};

struct ProcessRecord {
    int32_t pid = 0;
    QString name;
    std::optional<QString> executablePath;
    double cpuPercent = 0;  // a fraction of the whole machine
    double cpuTimeSeconds = 0;
    uint64_t memoryBytes = 0;
    uint64_t physFootprintBytes = 0;
    int64_t threadCount = 0;
    bool ownedByCurrentUser = false;
    int64_t openSockets = 0;
    double diskBytesReadPerSec = 0;
    double diskBytesWrittenPerSec = 0;
    uint64_t totalDiskBytesRead = 0;
    uint64_t totalDiskBytesWritten = 0;
    ProcessKind kind = ProcessKind::unknown;
    // When the process started, in clock ticks after boot, compared as raw ticks: a pid that
    // names another process has another start time.
    uint64_t startTime = 0;
    // The effective user running the process; kUnknownUid when it could not be read.
    uint32_t ownerUid = kUnknownUid;
    // The sandbox's application id (a flatpak app id, or a snap's "snap_app" desktop id) from the
    // process's control group; absent outside a sandbox.
    std::optional<QString> sandboxAppID;

    static constexpr uint32_t kUnknownUid = UINT32_MAX;

    bool operator==(const ProcessRecord& o) const;
};
size_t qHash(const ProcessRecord& record, size_t seed = 0);

// One reading of the process table: the records, busiest first, and the number of processors
// their shares were divided by, read with the listing. Whoever shows a share per processor
// multiplies by this count, never by one of its own.
struct ProcessTable {
    std::vector<ProcessRecord> records;
    int processorCount = 1;
    // The shares were measured over an interval since the reading before. The first table after
    // launch has none: every share in it reads 0.
    bool coversInterval = true;
    bool operator==(const ProcessTable&) const = default;
};

}  // namespace velnor::engine

Q_DECLARE_METATYPE(velnor::engine::CPUStats)
Q_DECLARE_METATYPE(velnor::engine::MemoryStats)
Q_DECLARE_METATYPE(velnor::engine::DiskStats)
Q_DECLARE_METATYPE(velnor::engine::NetworkStats)
Q_DECLARE_METATYPE(velnor::engine::BatteryStats)
Q_DECLARE_METATYPE(velnor::engine::GPUStats)
Q_DECLARE_METATYPE(velnor::engine::NeuralEngineStats)
Q_DECLARE_METATYPE(velnor::engine::PortPowerStats)
Q_DECLARE_METATYPE(velnor::engine::ProcessRecord)
