/*
 * Samples graphics load by walking the cards in order and stopping at the first that is suspended
 * or yields a figure; cards without a busy counter are passed over.
 */
#include "engine/GPUMonitor.h"

#include <algorithm>

#include "platform/Graphics.h"

namespace velnor::engine {
namespace {

// A percentage as a fraction within 0 to 1 (a NaN reads as 0).
double clampedFraction(double percent) {
    // The argument order matters: std::min returns its first argument for a NaN, which then fails
    // the test below and becomes 0.
    const double fraction = std::min(percent / 100.0, 1.0);
    return fraction > 0 ? fraction : 0.0;
}

}  // namespace

GPUMonitor::GPUMonitor(const QString& root, std::shared_ptr<platform::GraphicsSource> source)
    : source_(source ? std::move(source) : platform::makeDrmGraphicsSource(root)) {}

GPUMonitor::~GPUMonitor() = default;

GPUStats GPUMonitor::sample() {
    std::lock_guard lock(mutex_);
    GPUStats stats;
    for (const platform::GraphicsCard& card : source_->cards()) {
        if (!card.reportsBusy)
            continue;
        if (card.suspended) {
            stats.utilization = 0.0;
            return stats;
        }
        if (auto percent = source_->busyPercent(card)) {
            stats.utilization = clampedFraction(*percent);
            return stats;
        }
    }
    return stats;
}

}  // namespace velnor::engine
