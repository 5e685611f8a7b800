#pragma once

#include <QString>
#include <memory>
#include <mutex>

#include "engine/Stats.h"

namespace velnor::platform {
class GraphicsSource;
}

namespace velnor::engine {

// How busy the graphics processor is. The first card (in the kernel's order) that gives a
// figure decides; a sleeping GPU counts as idle and is never woken to ask. Renderer and tiler
// figures do not exist on Linux and stay absent.
class GPUMonitor {
public:
    explicit GPUMonitor(const QString& root,
                        std::shared_ptr<platform::GraphicsSource> source = nullptr);
    ~GPUMonitor();

    // Blocking; never fails. No card with a figure gives all three absent.
    GPUStats sample();

private:
    std::mutex mutex_;
    std::shared_ptr<platform::GraphicsSource> source_;
};

}  // namespace velnor::engine
