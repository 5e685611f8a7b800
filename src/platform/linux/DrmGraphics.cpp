/*
 * Lists the graphics cards below sys/class/drm and reads how busy each one is, without waking a
 * GPU that sleeps. cards() caches what describe() learns about each card and refreshes only the
 * suspend state on every call; busyPercent() checks that state again before reading, then asks the
 * NVIDIA library or the sysfs attribute. One mutex guards the file access, the library and the
 * cache.
 */
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/Graphics.h"
#include "platform/RootFs.h"
#include "platform/TextParse.h"
#include "platform/linux/NvidiaLibrary.h"

namespace velnor::platform {
namespace {

constexpr std::string_view kClassDir = "sys/class/drm/";

// "card0" → 0; nullopt for connectors ("card0-DP-1"), render nodes and anything else.
std::optional<long long> cardNumber(std::string_view name) {
    // A bare "card" is refused here, because all_of() below would be true for an empty range.
    if (name.size() <= 4 || name.compare(0, 4, "card") != 0)
        return std::nullopt;
    const std::string_view digits = name.substr(4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return parseInt(digits);
}

// The public methods take the mutex and the private helpers expect it to be held. std::mutex
// cannot be locked twice by one thread, so a helper must not call cards() or busyPercent().
class DrmGraphicsSource final : public GraphicsSource {
public:
    DrmGraphicsSource(const QString& root, const std::string& nvidiaLibrary)
        : fs_(root), nvidia_(nvidiaLibrary) {}

    std::vector<GraphicsCard> cards() override {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<long long, std::string>> numbered;
        for (std::string& name : fs_.listDir(kClassDir))
            if (auto n = cardNumber(name))
                numbered.emplace_back(*n, std::move(name));
        // Sorting by number puts card2 before card10, and gives the name comparison below a stable
        // order whatever order the folder is listed in.
        std::sort(numbered.begin(), numbered.end());

        std::vector<std::string> names;
        names.reserve(numbered.size());
        for (auto& entry : numbered)
            names.push_back(std::move(entry.second));
        if (names != cachedNames_) {
            // Cards came or went: learn the drivers again. Otherwise they stay as they were.
            cachedNames_ = names;
            cached_.clear();
            for (const std::string& name : names)
                cached_.push_back(describe(name));
        }

        // The suspend state is written to a copy; the cache keeps only what describe() found.
        std::vector<GraphicsCard> out = cached_;
        bool nvidiaAwake = false;
        for (GraphicsCard& card : out) {
            card.suspended = isSuspended(card.name);
            if (card.driver == "nvidia" && !card.suspended)
                nvidiaAwake = true;
        }
        // With no NVIDIA card awake, or none left, the library is shut down instead of staying
        // initialized while the GPU sleeps.
        if (!nvidiaAwake && nvidia_.initialized())
            nvidia_.shutdown();
        return out;
    }

    std::optional<double> busyPercent(const GraphicsCard& card) override {
        std::lock_guard lock(mutex_);
        // The name becomes part of a path, so only the "card<digits>" form gets further.
        if (cardNumber(card.name) == std::nullopt)
            return std::nullopt;
        // The GPU may have gone to sleep since the listing; look again right before the read.
        if (isSuspended(card.name))
            return 0.0;
        if (card.driver == "nvidia")
            return nvidia_.utilizationPercent(card.pciSlot);
        if (auto value = fs_.readInt(deviceDir(card.name) + "gpu_busy_percent"))
            return static_cast<double>(*value);
        return std::nullopt;
    }

private:
    static std::string deviceDir(const std::string& card) {
        return std::string(kClassDir) + card + "/device/";
    }

    // Leaves driver and pciSlot empty when uevent cannot be read. The suspend state is not set
    // here, since it changes while the set of cards stays the same.
    GraphicsCard describe(const std::string& name) {
        GraphicsCard card;
        card.name = name;
        const std::string dir = deviceDir(name);
        if (auto text = fs_.read(dir + "uevent", 16 * 1024)) {
            if (auto driver = keyedValue(*text, "DRIVER"))
                card.driver = std::string(*driver);
            if (auto slot = keyedValue(*text, "PCI_SLOT_NAME"))
                card.pciSlot = std::string(*slot);
        }
        // stat() of the attribute does not call into the driver, so it cannot wake the GPU.
        if (fs_.exists(dir + "gpu_busy_percent"))
            card.reportsBusy = true;
        else if (card.driver == "nvidia" && !card.pciSlot.empty())
            card.reportsBusy = nvidia_.available();
        return card;
    }

    bool isSuspended(const std::string& card) {
        // A card whose status file cannot be read counts as awake.
        const auto status = fs_.readLine(deviceDir(card) + "power/runtime_status");
        // "suspending" too: a read now would cancel the suspend and wake the GPU again.
        return status && (*status == "suspended" || *status == "suspending");
    }

    std::mutex mutex_;
    RootFs fs_;
    NvidiaLibrary nvidia_;
    std::vector<std::string> cachedNames_;
    std::vector<GraphicsCard> cached_;
};

}  // namespace

std::shared_ptr<GraphicsSource> makeDrmGraphicsSource(const QString& root,
                                                      const std::string& nvidiaLibrary) {
    return std::make_shared<DrmGraphicsSource>(root, nvidiaLibrary);
}

}  // namespace velnor::platform
