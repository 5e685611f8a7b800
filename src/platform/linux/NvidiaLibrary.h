#pragma once

#include <map>
#include <optional>
#include <string>

namespace velnor::platform {

// NVIDIA's management library (NVML), opened with dlopen only when asked for and only when it
// is installed; nothing links against it. Not thread-safe: the owner serialises calls.
class NvidiaLibrary {
public:
    explicit NvidiaLibrary(std::string fileName);
    ~NvidiaLibrary();
    NvidiaLibrary(const NvidiaLibrary&) = delete;
    NvidiaLibrary& operator=(const NvidiaLibrary&) = delete;

    // Loads the library on the first call; false when it is not installed or lacks a call we use.
    bool available();
    // GPU utilisation in percent of the device at a PCI slot ("0000:01:00.0"); initialises the
    // library on first use. nullopt when the library or the device does not answer.
    std::optional<double> utilizationPercent(const std::string& pciSlot);
    // Lets go of the driver connection while no NVIDIA GPU is awake.
    void shutdown();
    bool initialized() const { return initialized_; }

private:
    using Device = struct nvmlDeviceOpaque*;
    struct Utilization {
        unsigned int gpu;
        unsigned int memory;
    };
    using InitFn = int (*)();
    using ShutdownFn = int (*)();
    using HandleByPciFn = int (*)(const char*, Device*);
    using UtilizationFn = int (*)(Device, Utilization*);

    std::string fileName_;
    bool tried_ = false;
    void* handle_ = nullptr;
    bool initialized_ = false;
    InitFn init_ = nullptr;
    ShutdownFn shutdown_ = nullptr;
    HandleByPciFn handleByPci_ = nullptr;
    UtilizationFn utilization_ = nullptr;
    std::map<std::string, Device> devices_;
};

}  // namespace velnor::platform
