#pragma once

// The remote monitor service on fakes and virtual time, signed in to an account whose device zone
// exists: what the remote screens' test rigs build on.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/UserDefaults.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteDevice.h"
#include "remote/RemoteMonitorService.h"
#include "remote/StatsPayload.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/VirtualTime.h"

namespace velnor::test {

class RemoteServiceRig {
public:
    RemoteServiceRig() {
        records.accountID = QStringLiteral("5E1F0A7B-1111-4222-8333-444455556666");
        records.zones.insert(remote::devicerecord::kZone);
        service = std::make_unique<remote::RemoteMonitorService>(remote::RemoteEnvironment{
            .records = records,
            .shared = shared,
            .defaults = defaults,
            .clock = time,
            .scheduler = time,
            .jitter = jitter,
            .identity =
                [] {
                    return remote::DeviceIdentity{"ME", "Me", "Me", "laptopcomputer"};
                },
            .fullUserName = [] { return QStringLiteral("Ada"); },
        });
        time.advance(std::chrono::milliseconds(0));
    }

    // Stores the device's record as it published it `age` seconds ago (no age: without a time):
    // a quarter of the processor, half the memory, a normal thermal state and, with `gpu`, an
    // eighth of the graphics.
    void publish(const remote::RemoteDevice& device, std::optional<double> age = 0,
                 bool gpu = true) {
        remote::StatsPayload p;
        p.cpuPercent = 0.25;
        p.memoryPercent = 0.5;
        p.thermalState = QStringLiteral("Normal");
        if (gpu)
            p.gpuPercent = 0.125;
        platform::Record record(remote::devicerecord::kRecordType, device.id);
        const double now = double(time.now().toMSecsSinceEpoch()) / 1000.0;
        remote::writeStatsFields(record,
                                 {device.id, device.name, device.modelName, device.sfSymbol}, p,
                                 now - age.value_or(0));
        if (!age)
            record.remove(remote::devicerecord::kLastSeen);
        records.records.insert(remote::devicerecord::kZone + '/' + device.id, record);
    }

    VirtualTime time;
    FakeRecordStore records;
    FakeKeyValueStore shared;
    FakeRandomSource jitter;
    platform::MemoryUserDefaults defaults;
    std::unique_ptr<remote::RemoteMonitorService> service;
};

}  // namespace velnor::test
