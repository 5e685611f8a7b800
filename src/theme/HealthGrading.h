#pragma once

// The health grading: the sampling hub's live figures turned into a three-step grade per
// resource, the wellness card's three ring values and the one-line headline that sums them up.
// Everything here is a pure function of the figures handed in; nothing is stored. The wellness
// card and the menu-bar popover both grade with these rules.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/Stats.h"
#include "theme/Color.h"

namespace velnor::platform {
class Clock;
}
namespace velnor::engine {
class SystemMonitor;
}

namespace velnor::theme {

class ThemeService;
struct ThemePalette;

// In order of severity: the worse of two levels is the later one.
enum class HealthLevel { nominal, watch, warn };

inline HealthLevel worse(HealthLevel a, HealthLevel b) {
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

// The grade of memory from the kernel's pressure and the used fraction (unclamped).
HealthLevel memoryHealthLevel(engine::MemoryPressure pressure, double usedFraction);

// One graded resource, for the headline. `id` is one of "load", "memory", "battery", "storage",
// "gpu", "network".
struct HealthSignal {
    QString id;
    HealthLevel level = HealthLevel::nominal;
    bool operator==(const HealthSignal&) const = default;
};

enum class MetricDirection { higherIsWorse, higherIsBetter };

// One ring of the wellness card.
struct HealthMetric {
    QString id;        // "load", "memory", "battery" or "storage"
    QString label;     // shown beside the value
    double value = 0;  // the ring's fraction, 0 to 1
    QString colorKey;  // the theme key of the metric's colour
    ColorPair color;   // the theme's colour of that key (when a theme was given)
    HealthLevel level = HealthLevel::nominal;
    MetricDirection direction = MetricDirection::higherIsWorse;
    // Whether its figure has been read. Before that the value is 0, the level calm, and the card
    // shows the metric as not read yet, never as a state of the machine.
    bool read = true;
};

// The hub's figures the grading reads, at one moment.
// How long processor load must have lasted before it counts in a grade.
inline constexpr double kSustainedLoadSeconds = 30;

struct HealthInputs {
    // The first volume's size.
    struct Volume {
        uint64_t totalBytes = 0;
        uint64_t usedBytes = 0;
    };

    double smoothedCPU = 0;
    // How long the busy fraction has been over its threshold, in seconds of the continuous
    // clock; absent while it is not.
    std::optional<double> secondsOverThreshold;
    engine::ThermalLevel thermalState = engine::ThermalLevel::nominal;
    engine::MemoryStats memory;
    std::optional<Volume> firstVolume;
    engine::BatteryStats battery;
    std::optional<double> gpuUtilization;
    bool networkConnected = true;
    // The hub's process table, busiest first; must outlive the grading that reads it.
    std::span<const engine::ProcessRecord> processes;
    double processorCount = 1;
    // There are figures to judge: the processor's are measured over an interval (the first pass
    // after launch has none). Until then the headline waits.
    bool measured = true;
    // Which records have been read (their samplers answered). A record not read yet holds the
    // empty value: it is graded calm and named by no signal.
    struct Read {
        bool cpu = true;
        bool memory = true;
        bool disk = true;
        bool network = true;
        bool battery = true;
    };
    Read read;

    // The hub's current figures, with the processor count read with its process table, and the
    // time over the threshold up to `clock`'s continuous reading now. The process table is
    // referenced, not copied.
    static HealthInputs from(const engine::SystemMonitor& hub, const platform::Clock& clock);
};

// The grades, ring values and texts of one set of figures. Cheap to build; every call
// recomputes from the figures.
class HealthGrading {
public:
    explicit HealthGrading(HealthInputs inputs) : in_(std::move(inputs)) {}

    const HealthInputs& inputs() const { return in_; }

    // (app + wired + compressed) / total; 0 when the total is 0.
    double usedMemory() const;
    // used / total of the first volume; 0 without a volume or with a total of 0.
    double usedStorage() const;

    // The load ring: the smoothed load clamped to 0...1, raised to the floor of the thermal state.
    double cpuValue() const;
    // Processor load held for more than 30 s, and heat.
    HealthLevel cpuLevel() const;
    double memoryValue() const;
    HealthLevel memoryLevel() const;
    // The third ring: battery health (else charge), or the used storage without a battery.
    double batteryValue() const;
    HealthLevel batteryLevel() const;
    HealthLevel storageLevel() const;
    // Absent when the graphics utilisation is unknown.
    std::optional<HealthLevel> gpuLevel() const;

    bool hasBattery() const { return in_.battery.state != engine::BatteryState::notInstalled; }

    // Always three rings: load, memory, then battery or storage. Colours are filled in from
    // `theme` when one is given.
    std::vector<HealthMetric> metrics(const ThemeService* theme = nullptr) const;
    // Up to six graded resources, those read, in headline order.
    std::vector<HealthSignal> gradedSignals() const;

    // The sentence for a resource graded `warn`, and for one graded `watch`.
    static QString headline(const QString& id);
    QString detail(const QString& id) const;
    // The plain sentence for a resource graded `watch`, naming no process.
    static QString watchHeadline(const QString& id);
    // The battery's sentence at `level` (warn or watch): about its health when a health reading
    // decides the grade, else about its charge.
    QString batteryHeadline(HealthLevel level) const;
    // The headline sentence of all signals; the waiting text until the figures are measured.
    QString summary() const;
    // What the headline says while there are no measured figures to judge.
    static QString waitingHeadline();

private:
    HealthInputs in_;
};

// The colour the wellness card draws a metric's ring and dot in: a neutral grey before its figure
// has been read, red for `warn`, amber for `watch`, green for a calm battery, else the palette's
// load ramp at the metric's value.
ColorPair wellnessColor(const HealthMetric& metric, const ThemePalette& palette);

}  // namespace velnor::theme
