#pragma once

// The readers behind MachineSpecs, on one root and one PCI ID database, for the device facts.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/DeviceFacts.h"
#include "platform/MachineSpecs.h"

namespace velnor::platform {

class PciIds;
class RootFs;

// A display controller (PCI class 03) with the kind a sure signal tells.
struct DisplayController {
    GraphicsAdapter adapter;
    std::optional<GPUKind> kind;
};

// The display controllers, the one the firmware shows its console on first; none without a PCI
// bus or without a display controller.
std::vector<DisplayController> readDisplayControllers(RootFs& fs, const PciIds& ids);

// Everything of MachineSpecs but the graphics adapters; `cpuinfo` is the text of /proc/cpuinfo
// (empty when it cannot be read).
MachineSpecs readMachineSpecsWithoutGraphics(RootFs& fs, const PciIds& ids,
                                             std::string_view cpuinfo);

std::vector<NeuralProcessor> readNeuralProcessors(RootFs& fs, const PciIds& ids);
std::vector<NeuralProcessorLoad> readNeuralProcessorLoads(RootFs& fs);

// Whether the machine has a battery of its own (a peripheral's does not count): the test that
// gives MachineSpecs its battery.
bool hasMachineBattery(RootFs& fs);

// The flags of the first processor in /proc/cpuinfo text to an x86-64 level (1 to 4); absent
// when the flags do not name a 64-bit x86 processor.
std::optional<int> x86LevelOf(std::string_view cpuinfo);

}  // namespace velnor::platform
