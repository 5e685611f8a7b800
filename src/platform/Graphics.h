#pragma once

// The machine's graphics processors as the kernel's DRM class lists them, and their busy
// figures. A GPU that sleeps (runtime-suspended) is never asked for a figure: the read would
// wake it, every second, and drain the battery.

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velnor::platform {

struct GraphicsCard {
    std::string name;          // "card0"
    std::string driver;        // "amdgpu", "i915", "nvidia", ...; empty when unknown
    std::string pciSlot;       // "0000:03:00.0"; empty for a card that is not on PCI
    bool suspended = false;    // the GPU sleeps: its figures must not be read
    bool reportsBusy = false;  // the driver (or NVIDIA's library) gives a busy figure
    bool operator==(const GraphicsCard&) const = default;
};

class GraphicsSource {
public:
    virtual ~GraphicsSource() = default;
    // The cards in the kernel's numbering order (card0, card1, ..., card10).
    virtual std::vector<GraphicsCard> cards() = 0;
    // The busy figure of an awake card in percent; nullopt when it cannot be read. A card that
    // went to sleep since cards() reads as 0 without being touched.
    virtual std::optional<double> busyPercent(const GraphicsCard& card) = 0;
};

// Reads /sys/class/drm below `root`; NVIDIA figures come from `nvidiaLibrary` (normally
// "libnvidia-ml.so.1"), loaded only when an NVIDIA card is present and the library exists. An
// empty name never loads it.
std::shared_ptr<GraphicsSource> makeDrmGraphicsSource(
    const QString& root, const std::string& nvidiaLibrary = "libnvidia-ml.so.1");

}  // namespace velnor::platform
