#pragma once

// The remote monitor service on fakes and virtual time, signed in to an account whose device zone
// exists: what the remote screens' test rigs build on.

#include <QString>
#include <chrono>
#include <memory>

#include "platform/UserDefaults.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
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

    VirtualTime time;
    FakeRecordStore records;
    FakeKeyValueStore shared;
    FakeRandomSource jitter;
    platform::MemoryUserDefaults defaults;
    std::unique_ptr<remote::RemoteMonitorService> service;
};

}  // namespace velnor::test
