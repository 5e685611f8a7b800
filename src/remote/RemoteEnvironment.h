#pragma once

#include <QString>
#include <functional>

#include "remote/DeviceRecord.h"

namespace velnor::platform {
class Clock;
class KeyValueStore;
class RandomSource;
class RecordStore;
class Scheduler;
class UserDefaults;
}  // namespace velnor::platform

namespace velnor::remote {

// What remote monitoring runs on. The app passes the sync folder's stores, the system clock and
// random source and this machine's readers; tests pass fakes, virtual time and fixed names.
struct RemoteEnvironment {
    platform::RecordStore& records;
    platform::KeyValueStore& shared;
    platform::UserDefaults& defaults;
    platform::Clock& clock;
    platform::Scheduler& scheduler;
    // Draws the jitter factor of back-offs, from 1.0 to 1.2.
    platform::RandomSource& jitter;
    // This device's identity, read once when the publisher is made. Null: this machine's
    // (thisdevice::read with `defaults`).
    std::function<DeviceIdentity()> identity = {};
    // The current user's full name. Null: the password database's.
    std::function<QString()> fullUserName = {};
};

}  // namespace velnor::remote
