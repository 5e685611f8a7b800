#pragma once

// The remote services on fakes and virtual time: the fakes every remote test runs on, and the
// monitor service signed in to an account whose device zone exists, which the remote screens'
// test rigs build on.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/UserDefaults.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteDevice.h"
#include "remote/RemoteEnvironment.h"
#include "remote/RemoteMonitorService.h"
#include "remote/StatsPayload.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/VirtualTime.h"

namespace velnor::test {

// Stores a test passes in place of the fakes' own.
struct RemoteStoresInstead {
    platform::KeyValueStore* shared = nullptr;
    platform::UserDefaults* defaults = nullptr;
};

// The fakes a remote service runs on: virtual time, an empty record store and shared store, fixed
// jitter and settings in memory. `environment` hands them to a service.
struct RemoteFakes {
    // The environment of a service on these fakes, as the device `identity`, for a user whose
    // full name `fullUserName` gives.
    remote::RemoteEnvironment environment(remote::DeviceIdentity identity,
                                          std::function<QString()> fullUserName = {},
                                          RemoteStoresInstead instead = {}) {
        return remote::RemoteEnvironment{
            .records = records,
            .shared = instead.shared ? *instead.shared : shared,
            .defaults = instead.defaults ? *instead.defaults : defaults,
            .clock = time,
            .scheduler = time,
            .jitter = jitter,
            .identity = [identity] { return identity; },
            .fullUserName = std::move(fullUserName),
        };
    }

    VirtualTime time;
    FakeRecordStore records;
    FakeKeyValueStore shared;
    FakeRandomSource jitter;
    platform::MemoryUserDefaults defaults;
};

class RemoteServiceRig : public RemoteFakes {
public:
    RemoteServiceRig() {
        records.accountID = QStringLiteral("5E1F0A7B-1111-4222-8333-444455556666");
        records.zones.insert(remote::devicerecord::kZone);
        service = std::make_unique<remote::RemoteMonitorService>(
            environment(remote::DeviceIdentity{"ME", "Me", "Me", "laptopcomputer"},
                        [] { return QStringLiteral("Ada"); }));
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

    std::unique_ptr<remote::RemoteMonitorService> service;
};

}  // namespace velnor::test
