#include "insights/HistoryService.h"

#include <algorithm>
#include <cmath>

#include "engine/SystemMonitor.h"
#include "platform/FileLock.h"

namespace velnor::insights {

const QString HistoryService::kStorageKey = QStringLiteral("velnor.history.samples");

namespace {

// The longest single wait of the recording loop. The scheduler's timers stop while the machine
// sleeps, but the five-minute cadence is measured on a clock that keeps running, so the loop
// wakes this often to notice a pass that fell due during sleep.
constexpr std::chrono::seconds kLongestWait{60};

double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

HistoryService::HistoryService(platform::UserDefaults& defaults, platform::IdleTime& idleTime,
                               platform::Clock& clock, platform::Scheduler& scheduler,
                               QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      idleTime_(idleTime),
      clock_(clock),
      scheduler_(scheduler) {}

HistoryService::~HistoryService() {
    if (wait_)
        scheduler_.cancel(wait_);
}

void HistoryService::load() {
    if (!defaults_.contains(kStorageKey))
        return;
    auto decoded = decode(defaults_.dataValue(kStorageKey));
    if (!decoded) {
        // The next save would replace thirty days of history with one sample: keep the stored
        // value aside first, then carry on with what we have.
        defaults_.setAside(kStorageKey);
        return;
    }
    samples_ = std::move(*decoded);
    emit samplesChanged();
    clearHourlyCache();
}

void HistoryService::save() {
    // Another copy of the app saving meanwhile would otherwise write between our check and our
    // write, and one of the two would lose the other's samples.
    const std::unique_ptr<platform::FileLock> lock = defaults_.lockExclusively();
    if (const std::optional<QVariant> stored = defaults_.changedElsewhere(kStorageKey)) {
        // An unreadable history of the other writer is left for it to mend; ours is saved.
        if (const auto theirs = decode(platform::UserDefaults::dataOf(*stored)))
            replaceSamples(merged(samples_, *theirs, nowReferenceSeconds()));
    }
    const auto data = encode(samples_);
    if (!data)
        return;
    defaults_.setValue(kStorageKey, *data);
    defaults_.sync();
}

std::vector<HistoryService::Sample> HistoryService::merged(const std::vector<Sample>& ours,
                                                           const std::vector<Sample>& theirs,
                                                           double now) {
    std::vector<Sample> all;
    all.reserve(ours.size() + theirs.size());
    all.insert(all.end(), ours.begin(), ours.end());
    all.insert(all.end(), theirs.begin(), theirs.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Sample& a, const Sample& b) { return a.date < b.date; });
    all.erase(std::unique(all.begin(), all.end(),
                          [](const Sample& a, const Sample& b) { return a.date == b.date; }),
              all.end());
    // Sorted by time, what is kept is the newest part: the last 8,640, or from the first sample
    // of the last 30 days when that starts earlier.
    const auto recent = std::find_if(all.begin(), all.end(),
                                     [&](const Sample& s) { return s.date > now - kKeptSeconds; });
    const auto newest =
        all.size() > kMaxSamples ? all.end() - std::ptrdiff_t(kMaxSamples) : all.begin();
    all.erase(all.begin(), std::min(recent, newest));
    return all;
}

void HistoryService::replaceSamples(std::vector<Sample> samples) {
    if (samples == samples_)
        return;
    samples_ = std::move(samples);
    emit samplesChanged();
    clearHourlyCache();
}

std::vector<HistoryService::Sample> HistoryService::samplesWithin(double seconds) const {
    std::vector<Sample> out;
    forEachWithin(seconds, [&](const Sample& s) { out.push_back(s); });
    return out;
}

double HistoryService::nowReferenceSeconds() const {
    return platform::secondsSinceReferenceDate(clock_.now());
}

void HistoryService::clearHourlyCache() {
    if (hourlyCache_.empty())
        return;
    hourlyCache_.clear();
    emit hourlyCacheChanged();
}

void HistoryService::clear() {
    if (!samples_.empty()) {
        samples_.clear();
        emit samplesChanged();
    }
    clearHourlyCache();
}

void HistoryService::currentIdleSeconds(platform::IdleTime::Answer done) {
    idleTime_.query(this, std::move(done));
}

void HistoryService::record(const engine::SystemMonitor& monitor) {
    record(monitor.cpu(), monitor.memory(), monitor.network());
}

void HistoryService::record(const engine::CPUStats& cpu, const engine::MemoryStats& memory,
                            const engine::NetworkStats& network) {
    takeSample(cpu, memory, network, {}, {});
}

void HistoryService::takeSample(const engine::CPUStats& cpu, const engine::MemoryStats& memory,
                                const engine::NetworkStats& network,
                                std::function<bool()> stillWanted, std::function<void()> stored) {
    // The figures and the time stamp are those of the moment the sample is taken; only the idle
    // time arrives a little later. A figure that is not finite is recorded as 0 so it can never
    // make the history unsavable.
    Sample sample;
    sample.id = QUuid::createUuid();
    sample.date = nowReferenceSeconds();
    sample.cpu = finiteOrZero(cpu.busyFraction());
    sample.memory = finiteOrZero(memory.usedFraction());
    sample.downloadBPS = finiteOrZero(network.downloadBytesPerSec);
    sample.uploadBPS = finiteOrZero(network.uploadBytesPerSec);
    currentIdleSeconds([this, sample, stillWanted = std::move(stillWanted),
                        stored = std::move(stored)](std::optional<double> idle) mutable {
        if (stillWanted && !stillWanted())
            return;
        if (idle && std::isfinite(*idle))
            sample.userActiveSeconds = *idle;
        append(std::move(sample));
        if (stored)
            stored();
    });
}

void HistoryService::append(Sample sample) {
    samples_.push_back(std::move(sample));
    if (samples_.size() > kMaxSamples) {
        // Beyond 8,640 only when two writers' samples were merged: the last 30 days stay.
        const double cutoff = nowReferenceSeconds() - kKeptSeconds;
        auto keepFrom = samples_.end() - std::ptrdiff_t(kMaxSamples);
        while (keepFrom != samples_.begin() && (keepFrom - 1)->date > cutoff)
            --keepFrom;
        samples_.erase(samples_.begin(), keepFrom);
    }
    emit samplesChanged();
    clearHourlyCache();
    save();
}

void HistoryService::startRecording(engine::SystemMonitor& monitor) {
    stopLoop();
    monitor_ = &monitor;
    const bool wasRecording = recording_;
    recording_ = true;
    if (!wasRecording)
        emit isRecordingChanged();
    runPass(generation_);
}

void HistoryService::stopLoop() {
    ++generation_;  // a pass still waiting for its idle time is dropped
    if (wait_) {
        scheduler_.cancel(wait_);
        wait_ = 0;
    }
    disconnect(deltasWait_);
}

void HistoryService::runPass(quint64 generation) {
    wait_ = 0;
    if (generation != generation_)
        return;
    if (!monitor_) {
        // The hub is gone: nothing left to record.
        recording_ = false;
        emit isRecordingChanged();
        return;
    }
    const engine::SystemMonitor& m = *monitor_;
    if (!m.hasCurrentDeltas()) {
        // The first pass after launch or after a sleep has nothing to compare with (the
        // processor reads idle, the rates nothing), and the figures of a pass before a sleep
        // are not the machine's now: the sample waits for a pass that measured.
        disconnect(deltasWait_);
        deltasWait_ =
            connect(monitor_, &engine::SystemMonitor::passFinished, this, [this, generation] {
                if (!monitor_ || !monitor_->hasCurrentDeltas())
                    return;
                disconnect(deltasWait_);
                runPass(generation);
            });
        return;
    }
    takeSample(
        m.cpu(), m.memory(), m.network(), [this, generation] { return generation == generation_; },
        [this, generation] { waitForNextPass(generation, clock_.monotonic() + kRecordInterval); });
}

void HistoryService::waitForNextPass(quint64 generation, std::chrono::nanoseconds due) {
    if (generation != generation_)
        return;
    const auto left = due - clock_.monotonic();
    if (left <= std::chrono::nanoseconds::zero()) {
        runPass(generation);
        return;
    }
    // Round up so a wait never ends a hair before the due instant.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(left);
    wait = std::min<std::chrono::milliseconds>(wait, kLongestWait);
    wait_ = scheduler_.after(wait, this, [this, generation, due] {
        wait_ = 0;
        waitForNextPass(generation, due);
    });
}

}  // namespace velnor::insights
