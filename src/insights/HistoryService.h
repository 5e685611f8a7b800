#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Stats.h"
#include "platform/Clock.h"
#include "platform/IdleTime.h"
#include "platform/UserDefaults.h"

namespace velnor::engine {
class SystemMonitor;
}

namespace velnor::insights {

// The long history of the machine: one sample every five minutes, the newest thirty days of
// them, kept in user defaults so they survive restarts; and the findings drawn from it.
class HistoryService : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<velnor::insights::HistoryService::Sample> samples READ samples NOTIFY
                   samplesChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
public:
    // One five-minute sample. `date` is in seconds since 1 January 2001 00:00 UTC, as stored.
    struct Sample {
        QUuid id;
        double date = 0;
        double cpu = 0;
        double memory = 0;
        double downloadBPS = 0;
        double uploadBPS = 0;
        // Seconds since the last keyboard or pointer input; grows while the user is away.
        std::optional<double> userActiveSeconds;

        QDateTime dateTime() const { return platform::dateFromReferenceSeconds(date); }
        bool operator==(const Sample&) const = default;
    };

    // A numeric field of a sample (cpu, memory, downloadBPS, uploadBPS).
    using Metric = double Sample::*;

    struct HourlyMean {
        int hour = 0;  // 0 to 23, local time
        double avg = 0;
        bool operator==(const HourlyMean&) const = default;
    };

    enum class Trend { rising, steady, falling };

    struct PatternInsight {
        enum class Category { good, info, warning, critical };
        QUuid id;
        QString icon;  // a symbol name
        QString text;
        Category category = Category::info;
    };

    static const QString kStorageKey;  // "velnor.history.samples"
    static constexpr size_t kMaxSamples = 8640;
    static constexpr std::chrono::seconds kRecordInterval{300};
    // Every sample this recent is kept, however many there are.
    static constexpr double kKeptSeconds = 30 * 86'400;

    HistoryService(platform::UserDefaults& defaults, platform::IdleTime& idleTime,
                   platform::Clock& clock, platform::Scheduler& scheduler,
                   QObject* parent = nullptr);
    ~HistoryService() override;

    // Replaces the samples with the stored history when it can be read. An unreadable stored
    // value is kept under "<key>.unreadable" and the history stays as it was.
    void load();
    // Cancels a running recording loop and starts a new one: a sample now, then one every
    // five minutes after the previous one was stored. A pass whose hub figures are not measured
    // over a period (the first after launch or after a sleep) waits for the hub's next pass
    // that is, so no made-up idle sample is ever recorded.
    void startRecording(engine::SystemMonitor& monitor);
    bool isRecording() const { return recording_; }
    // Appends one sample of the hub's current figures, trims to the newest 8,640, clears the
    // hourly means and stores the history. The idle time is asked of the desktop first, so the
    // sample lands when it answers (at once when it cannot tell).
    void record(const engine::SystemMonitor& monitor);
    void record(const engine::CPUStats& cpu, const engine::MemoryStats& memory,
                const engine::NetworkStats& network);
    // Writes the samples to the store; a history that cannot be encoded leaves the store as is.
    // Samples another copy of the app saved there meanwhile (two sessions or machines on one
    // home folder) are merged in first, by time, so neither writer loses the other's.
    void save();
    // The union of two histories by time (one sample per time stamp, `ours` first), oldest
    // first, trimmed to the newest 8,640 samples but never below every sample of the last 30
    // days before `now` (seconds since 2001).
    static std::vector<Sample> merged(const std::vector<Sample>& ours,
                                      const std::vector<Sample>& theirs, double now);

    const std::vector<Sample>& samples() const { return samples_; }
    // The samples dated strictly later than now minus `seconds`, in stored order.
    std::vector<Sample> samplesWithin(double seconds) const;
    void clearHourlyCache();
    // Forgets every sample and the hourly means (the store is left alone); recording goes on.
    void clear();
    void currentIdleSeconds(platform::IdleTime::Answer done);

    // Findings over the stored history.
    std::vector<PatternInsight> patternInsights();
    // Means per local hour of day over the last seven days, memoised until the next load or
    // recorded sample.
    std::vector<HourlyMean> hourlyAverages(Metric metric);
    std::optional<HourlyMean> peakHour(Metric metric);
    std::optional<HourlyMean> quietestHour();
    Trend cpuTrend() const;
    Trend memoryTrend() const;
    static Trend trend(const std::vector<double>& values);
    double averageCPULast24Hours() const;
    QString hourLabel(int hour) const;
    static QString percentLabel(double fraction);

    // The stored form: compact UTF-8 JSON, an array of sample objects, oldest first. Encoding
    // fails (nothing) when a number is not finite; decoding fails on any malformed element.
    static std::optional<QByteArray> encode(const std::vector<Sample>& samples);
    static std::optional<std::vector<Sample>> decode(const QByteArray& data);

signals:
    void samplesChanged();
    void hourlyCacheChanged();
    void isRecordingChanged();

private:
    void stopLoop();
    void runPass(quint64 generation);
    void waitForNextPass(quint64 generation, std::chrono::nanoseconds due);
    void takeSample(const engine::CPUStats& cpu, const engine::MemoryStats& memory,
                    const engine::NetworkStats& network, std::function<bool()> stillWanted,
                    std::function<void()> stored);
    void append(Sample sample);
    void replaceSamples(std::vector<Sample> samples);
    double nowReferenceSeconds() const;
    // Calls `f` for every sample dated strictly later than now minus `seconds`, in order.
    template <typename F>
    void forEachWithin(double seconds, F&& f) const {
        const double cutoff = nowReferenceSeconds() + (-seconds);
        for (const Sample& s : samples_)
            if (s.date > cutoff)
                f(s);
    }

    platform::UserDefaults& defaults_;
    platform::IdleTime& idleTime_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;

    std::vector<Sample> samples_;
    std::vector<std::pair<Metric, std::vector<HourlyMean>>> hourlyCache_;

    QPointer<engine::SystemMonitor> monitor_;
    bool recording_ = false;
    quint64 generation_ = 0;
    platform::Scheduler::Handle wait_ = 0;
    QMetaObject::Connection deltasWait_;
};

}  // namespace velnor::insights
