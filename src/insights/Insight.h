#pragma once

// The records of the insight engine: a written insight, a wellness reading, whether the
// on-device model may be used, and the live figures one insight request is given.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

#include "engine/Stats.h"

namespace velnor::engine {
class SystemMonitor;
}

namespace velnor::insights {

struct Insight {
    // From best to worst.
    enum class Verdict { excellent, good, fair, poor, critical };

    struct Issue {
        enum class Severity { info, warning, critical };

        QUuid id;  // fresh for every issue made, so equal texts do not make equal issues
        QString title;
        QString detail;
        Severity severity = Severity::info;

        bool operator==(const Issue& o) const;
    };

    Verdict verdict = Verdict::good;
    QString summary;
    std::vector<Issue> issues;
    QStringList suggestions;
    QDateTime generatedAt;

    bool operator==(const Insight& o) const;
};

struct WellnessReading {
    QString summary;
    Insight::Verdict verdict = Insight::Verdict::good;
    QDateTime generatedAt;

    bool operator==(const WellnessReading& o) const;
};

// Whether the on-device model may be used: `checking` until the one check has run.
struct Availability {
    enum class Kind { unavailable, checking, available };
    Kind kind = Kind::checking;
    QString reason;  // only for unavailable

    static Availability unavailable(const QString& reason) { return {Kind::unavailable, reason}; }
    static Availability checking() { return {Kind::checking, {}}; }
    static Availability available() { return {Kind::available, {}}; }
    bool isAvailable() const { return kind == Kind::available; }
    bool operator==(const Availability& o) const;
};

// Raw texts; fromRaw accepts exactly the raw text (same case, untrimmed).
QString toRaw(Insight::Verdict v);
QString toRaw(Insight::Issue::Severity v);
std::optional<Insight::Verdict> verdictFromRaw(const QString& text);

// The hub's figures at one moment, with the names of the busiest and the most memory-hungry
// processes (at most five each).
struct StatsSnapshot {
    engine::CPUStats cpu;
    engine::MemoryStats memory;
    engine::DiskStats disk;
    engine::NetworkStats network;
    engine::BatteryStats battery;
    QStringList topCPUProcesses;
    QStringList topMemoryProcesses;

    // `processes` ordered by processor use, busiest first (as the hub keeps them).
    static QStringList topCPUNames(const std::vector<engine::ProcessRecord>& processes);
    // The most memory first; equal amounts keep their processor order.
    static QStringList topMemoryNames(const std::vector<engine::ProcessRecord>& processes);
    // Reads the hub's current figures and process list.
    static StatsSnapshot from(const engine::SystemMonitor& hub);
};

}  // namespace velnor::insights

Q_DECLARE_METATYPE(velnor::insights::Insight)
Q_DECLARE_METATYPE(velnor::insights::WellnessReading)
Q_DECLARE_METATYPE(velnor::insights::Availability)
