#pragma once

// Tells when the machine's hardware changed: a drive, a network adapter, a PCI device, a neural
// processor, a battery, memory or a processor came or went. The device facts are read again
// then, and at no other time after start-up.

#include <QObject>
#include <memory>
#include <string_view>

namespace velnor::platform {

class HardwareChangeWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HardwareChangeWatch() override = default;

signals:
    // Something was added or removed; a burst of changes may give several signals.
    void changed();
};

// Whether one kernel device event (the text of a uevent message: "ACTION@DEVPATH", then
// KEY=VALUE pairs, each ended by a NUL) adds or removes hardware the device facts describe.
bool isHardwareChange(std::string_view message);

// Listens to the kernel's device events. Where they cannot be received the watch never fires.
std::unique_ptr<HardwareChangeWatch> makeKernelHardwareChangeWatch(QObject* parent = nullptr);

}  // namespace velnor::platform
