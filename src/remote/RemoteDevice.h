#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "engine/SampleBuffer.h"

namespace velnor::remote {

// One of the user's other devices, as its registry entry lists it.
struct RemoteDevice {
    QString id;  // its identifier, also the name of its stats record
    QString name;
    QString modelName = QStringLiteral("Unknown");
    QString sfSymbol = QStringLiteral("laptopcomputer");
    bool isOnline = false;
    QDateTime lastSeen = {};

    bool operator==(const RemoteDevice&) const = default;
};

// What tells the user's devices apart besides their identifiers: computers with one name and one
// model are one device. The discovery lists one device per key, the removed-device lists stand
// for devices by it, and the Remote Monitor screen shows one tile per key.
QString deviceKey(const QString& name, const QString& modelName);
inline QString deviceKey(const RemoteDevice& device) {
    return deviceKey(device.name, device.modelName);
}

// The figures of another device as read from its stats record.
struct RemoteDeviceStats {
    double cpuPercent = 0;
    double memoryPercent = 0;
    double diskPercent = 0;
    double batteryLevel = 1.0;
    bool isCharging = false;
    QString thermalState = QStringLiteral("Nominal");
    double uploadBytesPerSec = 0;
    double downloadBytesPerSec = 0;
    std::optional<double> gpuPercent;
    uint64_t memoryUsedBytes = 0;
    uint64_t memoryTotalBytes = 0;
    uint64_t diskUsedBytes = 0;
    uint64_t diskTotalBytes = 0;
    std::optional<double> systemPowerWatts;
    std::optional<double> adapterWatts;
    // When that device set the record's fields; the distant past when the record has no time.
    QDateTime timestamp = {};

    bool operator==(const RemoteDeviceStats&) const = default;
};

// The rolling histories of the selected device's figures: one value per successful poll in
// each of the eight, the last sixty polls kept, oldest first. They always grow together.
struct RemoteDeviceHistory {
    static constexpr int kCapacity = 60;

    engine::SampleBuffer<double> cpu{kCapacity};
    engine::SampleBuffer<double> memory{kCapacity};
    engine::SampleBuffer<double> disk{kCapacity};
    engine::SampleBuffer<double> battery{kCapacity};
    engine::SampleBuffer<double> gpu{kCapacity};       // 0 when the record has none
    engine::SampleBuffer<double> download{kCapacity};  // bytes per second
    engine::SampleBuffer<double> upload{kCapacity};    // bytes per second
    engine::SampleBuffer<double> power{kCapacity};     // watts; 0 when the record has none

    // Appends the record's eight figures, one to each history.
    void append(const RemoteDeviceStats& stats);
};

// A time long before any record was written (1 January of year 1, UTC): what a missing time
// reads as, so it always counts as stale.
QDateTime distantPast();
// A time far beyond any real one (1 January 4001, UTC).
QDateTime distantFuture();
// Seconds since 1970 as a time, held within the distant past and the distant future (absurd or
// non-finite values never overflow).
QDateTime dateFromSeconds(double secondsSince1970);

}  // namespace velnor::remote
