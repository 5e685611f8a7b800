#pragma once

// The remote monitor's world for the screen benchmarks: settings in memory, a shared store, a
// record store and jitter on fakes, virtual time, the theme and the remote monitor service,
// signed in as "Ada" on a workstation.

#include <QVariantMap>
#include <memory>

#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeFolderSharing.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace velnor::bench {

// The device the benchmarks run on.
inline remote::DeviceIdentity workstationIdentity() {
    return remote::DeviceIdentity{"0A1B2C3D-0000-4000-8000-00000000A001", "Workstation",
                                  "ThinkPad X1 Carbon Gen 11", "laptopcomputer"};
}

struct RemoteRig {
    // `settings` are stored before the services start.
    explicit RemoteRig(const QVariantMap& settings = {}) {
        defaults.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("icloud.A"));
        defaults.setValue(remote::RemoteMonitorService::kDisplayNameKey, QStringLiteral("Ada"));
        for (auto it = settings.begin(); it != settings.end(); ++it)
            defaults.setValue(it.key(), it.value());
        theme = std::make_unique<theme::ThemeService>(defaults, shared, time, time);
        remote = std::make_unique<remote::RemoteMonitorService>(remote::RemoteEnvironment{
            .records = records,
            .shared = shared,
            .defaults = defaults,
            .clock = time,
            .scheduler = time,
            .jitter = jitter,
            .identity = workstationIdentity,
            .fullUserName = [] { return QStringLiteral("Ada"); },
        });
    }

    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::FakeRecordStore records;
    test::FakeRandomSource jitter;
    test::FakeFolderChooser chooser;
    platform::SyncFolder syncFolder{defaults, QStringLiteral("/nonexistent/velnor-sync")};
    test::FakeFolderSharing folderSharing;
    std::unique_ptr<theme::ThemeService> theme;
    std::unique_ptr<remote::RemoteMonitorService> remote;
};

}  // namespace velnor::bench
