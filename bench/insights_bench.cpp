// The Insights screen's figures from a full history: thirty days of five-minute samples.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "bench_app.h"

#include "features/insights/model/ActivityBuckets.h"
#include "features/insights/model/HealthFactors.h"
#include "features/insights/model/InsightsScore.h"
#include "features/insights/model/SnapshotFigures.h"
#include "features/insights/model/Takeaways.h"
#include "features/insights/view/ActivityCards.h"
#include "insights/HistoryService.h"
#include "insights/Insight.h"
#include "platform/IdleTime.h"
#include "platform/UserDefaults.h"

namespace {

using velnor::insights::HistoryService;
namespace screens = velnor::screens;

// Sample i lies 300 * (n - 1 - i) seconds before now, so the list runs from oldest to newest and
// its last sample falls exactly on now. With 8,640 samples the first is 2,591,700 seconds back,
// one step short of thirty days. Apart from the random ids, the same now gives the same history.
std::vector<HistoryService::Sample> fullHistory(double now) {
    std::vector<HistoryService::Sample> samples;
    const size_t n = HistoryService::kMaxSamples;
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        std::optional<double> idle;
        // Samples 0, 3, 6 and so on carry no idle time, so the figures also meet missing values.
        // The others cycle below 600 seconds: sample 17 gives 634.1, which wraps to 34.1.
        if (i % 3 != 0)
            idle = std::fmod(x * 37.3, 600.0);
        // The wrapped multiples spread the first fraction over 0.05 to 0.95 and the second over
        // 0.3 to 0.9 without a random generator. For i = 7 the first is 0.959, wrapped to 0.059,
        // plus 0.05, which makes 0.109.
        samples.push_back({QUuid::createUuid(), now - 300.0 * static_cast<double>(n - 1 - i),
                           0.05 + std::fmod(x * 0.137, 0.9), 0.3 + std::fmod(x * 0.071, 0.6), 0, 0,
                           idle});
    }
    return samples;
}

velnor::insights::Insight sampleInsight() {
    velnor::insights::Insight insight;
    using Issue = velnor::insights::Insight::Issue;
    insight.issues = {
        Issue{QUuid::createUuid(), "High memory pressure", "Swap is in use",
              Issue::Severity::warning},
        Issue{QUuid::createUuid(), "Disk almost full", "", Issue::Severity::critical}};
    insight.suggestions = {"Close unused tabs", "Restart weekly", "Empty the trash"};
    return insight;
}

// Everything the screen recomputes at a refresh, for every range: both selections, the score
// card and the takeaways (with the history's findings worked out afresh, as after a new sample).
void BM_InsightsSections(benchmark::State& state) {
    // Declared before the service that is given them, so they are destroyed after it.
    velnor::platform::MemoryUserDefaults defaults;
    velnor::platform::NoIdleTime noIdle;
    // Read once: the newest sample and every selection in the loop share this instant, so the
    // selected window does not slide between iterations.
    const double now =
        velnor::platform::secondsSinceReferenceDate(velnor::platform::systemClock().now());
    // The samples have to be stored before load() is called, which keeps encoding and decoding out
    // of the timed loop.
    defaults.setValue(HistoryService::kStorageKey, *HistoryService::encode(fullHistory(now)));
    HistoryService history(defaults, noIdle, velnor::platform::systemClock(),
                           velnor::platform::systemScheduler());
    history.load();
    const auto insight = sampleInsight();
    screens::LiveFigures live;
    live.memory.totalBytes = 100;
    live.memory.appBytes = 80;
    live.disk.volumes = {velnor::engine::DiskVolume{"Root", "/", 100, 50, 50}};
    screens::LiveHealth health;
    health.firstVolume = screens::LiveHealth::VolumeUse{100, 50};
    health.batteryHealth = 0.9;
    // The cast is unchecked, so the arguments registered below must stay within the enum's values.
    const auto range = static_cast<screens::TimeRange>(state.range(0));
    for (auto _ : state) {
        // Without this, later iterations could reuse the hourly means of the first one. The
        // clearing itself is part of the measured time.
        history.clearHourlyCache();
        const auto selection = screens::selectSamples(history.samples(), range, now);
        const auto hero = screens::scoreHero(selection, health);
        const auto lines = screens::takeaways(insight, history.patternInsights(), live);
        benchmark::DoNotOptimize(hero.score);
        benchmark::DoNotOptimize(lines.data());
    }
}
// Both ends are included, so this makes four runs, with arguments 0, 1, 2 and 3.
BENCHMARK(BM_InsightsSections)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The activity chart's buckets and both tiles' series and amounts over the full history.
void BM_ActivityBucketsAndTiles(benchmark::State& state) {
    const double now =
        velnor::platform::secondsSinceReferenceDate(velnor::platform::systemClock().now());
    const auto samples = fullHistory(now);
    // The selection works in seconds since the reference date, while the buckets and tiles take a
    // date and time.
    const QDateTime clockNow = velnor::platform::systemClock().now();
    const auto range = static_cast<screens::TimeRange>(state.range(0));
    // Selected once outside the loop, so the time covers the buckets and tiles but not the
    // selection.
    const auto selection = screens::selectSamples(samples, range, now);
    for (auto _ : state) {
        const auto buckets = screens::activityBuckets(selection.range, range, clockNow);
        const auto unlocked = screens::unlockedTimeKPI(selection, range, clockNow);
        const auto heavy = screens::heavyWorkKPI(selection, range, clockNow);
        benchmark::DoNotOptimize(buckets.data());
        benchmark::DoNotOptimize(unlocked.sparkline.data());
        benchmark::DoNotOptimize(heavy.sparkline.data());
    }
}
BENCHMARK(BM_ActivityBucketsAndTiles)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One paint of the activity chart (a month of buckets) at the wide layout's size.
void BM_ActivityChartPaint(benchmark::State& state) {
    // Must come before the chart is made, because a QWidget needs a QApplication.
    if (!velnor::bench::guiApp()) {
        state.SkipWithError("needs its own process (a QCoreApplication exists)");
        return;
    }
    velnor::ui::ActivityChart chart;
    chart.resize(660, 150);
    std::vector<screens::ActivityBucket> buckets;
    // The squared sine keeps the values between 0.2 and 0.5; i = 4 comes close to the top.
    for (int i = 0; i < 30; ++i)
        buckets.push_back(
            {QString::number(i + 1), 0.2 + 0.3 * std::sin(i * 0.4) * std::sin(i * 0.4)});
    chart.setBuckets(buckets, velnor::theme::ColorPair(0x2F7BEA, 0x4A90F0));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The image is reused, so without clearing it translucent or smoothed edges would build up
        // over the previous paint. This fill is timed too.
        image.fill(Qt::transparent);
        // Leaving out DrawWindowBackground keeps the widget's own background fill out of the
        // paint.
        chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ActivityChartPaint)->Unit(benchmark::kMicrosecond);

// The health factors over the whole history and both process cards over 1,000 records, as one
// render recomputes them. Budget: under 1 ms.
void BM_InsightsFactorsAndProcessCards(benchmark::State& state) {
    const double now =
        velnor::platform::secondsSinceReferenceDate(velnor::platform::systemClock().now());
    const auto samples = fullHistory(now);
    const auto selection = screens::selectSamples(samples, screens::TimeRange::year, now);
    screens::LiveHealth live;
    live.firstVolume = screens::LiveHealth::VolumeUse{1000, 720};
    live.batteryHealth = 0.88;
    live.uptimeSeconds = 9.5 * 86'400;
    std::vector<velnor::engine::ProcessRecord> processes(1000);
    // Processor use falls with the index (0.5, 0.25, 0.167), while memory is shuffled: 7919 shares
    // no factor with 1000, so the 1,000 records get distinct sizes from 1 to 1,000 MiB. Index 1
    // gets 920 and index 2 gets 839.
    for (size_t i = 0; i < processes.size(); ++i) {
        auto& p = processes[i];
        p.pid = int32_t(i + 1);
        p.name = QStringLiteral("process-%1").arg(i);
        p.cpuPercent = 0.5 / double(i + 1);
        p.memoryBytes = (uint64_t(i) * 7919 % 1000 + 1) * 1'048'576;
    }
    for (auto _ : state) {
        const auto factors = screens::healthFactors(selection.range, live);
        const auto active = screens::mostActiveRows(processes, 8);
        const auto hogs = screens::memoryHogRows(processes, velnor::theme::ByteUnits::decimal);
        benchmark::DoNotOptimize(factors.data());
        benchmark::DoNotOptimize(active.data());
        benchmark::DoNotOptimize(hogs.data());
    }
}
BENCHMARK(BM_InsightsFactorsAndProcessCards)->Unit(benchmark::kMicrosecond);

}  // namespace
