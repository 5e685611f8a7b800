/*
 * Reads GPU load through NVML function pointers looked up at run time. utilizationPercent drives
 * the work: available loads the library and its four entry points once, the first query opens the
 * NVML session, and device handles are then kept by PCI slot. shutdown ends the session but leaves
 * the library loaded, so a later query starts a new session.
 */
#include "platform/linux/NvidiaLibrary.h"

#include <dlfcn.h>

namespace velnor::platform {

namespace {
constexpr int kSuccess = 0;

template <typename Fn>
Fn symbol(void* handle, const char* name) {
    // The cast is unchecked: Fn must match the C signature of the named function.
    return reinterpret_cast<Fn>(::dlsym(handle, name));
}
}  // namespace

NvidiaLibrary::NvidiaLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

NvidiaLibrary::~NvidiaLibrary() {
    // The session has to end before dlclose, since shutdown_ points into the library.
    shutdown();
    if (handle_)
        ::dlclose(handle_);
}

bool NvidiaLibrary::available() {
    if (tried_)
        return handle_ != nullptr;
    // Set before the attempt, so a failed load is remembered and not tried again.
    tried_ = true;
    if (fileName_.empty())
        return false;
    handle_ = ::dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return false;
    init_ = symbol<InitFn>(handle_, "nvmlInit_v2");
    shutdown_ = symbol<ShutdownFn>(handle_, "nvmlShutdown");
    handleByPci_ = symbol<HandleByPciFn>(handle_, "nvmlDeviceGetHandleByPciBusId_v2");
    utilization_ = symbol<UtilizationFn>(handle_, "nvmlDeviceGetUtilizationRates");
    if (!init_ || !shutdown_ || !handleByPci_ || !utilization_) {
        ::dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    return true;
}

std::optional<double> NvidiaLibrary::utilizationPercent(const std::string& pciSlot) {
    if (pciSlot.empty() || !available())
        return std::nullopt;
    if (!initialized_) {
        if (init_() != kSuccess)
            return std::nullopt;
        initialized_ = true;
    }
    auto it = devices_.find(pciSlot);
    if (it == devices_.end()) {
        Device device = nullptr;
        if (handleByPci_(pciSlot.c_str(), &device) != kSuccess || !device)
            return std::nullopt;
        it = devices_.emplace(pciSlot, device).first;
    }
    Utilization rates{};
    if (utilization_(it->second, &rates) != kSuccess) {
        devices_.erase(it);  // the device may have gone; look it up afresh next time
        return std::nullopt;
    }
    return static_cast<double>(rates.gpu);
}

void NvidiaLibrary::shutdown() {
    devices_.clear();
    if (initialized_ && shutdown_)
        shutdown_();
    initialized_ = false;
}

}  // namespace velnor::platform
