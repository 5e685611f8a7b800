#pragma once

// A second of a screen as the app lives it (the real event loop: spring frames, endless
// animations, repaints and flushes), measured as the process's CPU time, and the floor beneath
// it on the machine at hand: a bare window that repaints one small square on as many frames of
// the live clock as the dashboard's springs draw after a pass (22), then rests. A screen's
// budget is a ratio to that floor, not an absolute time: the floor moves with the machine (its
// speed, its load, how dear a wake-up is in its virtual machine) as much as the screens do.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <ctime>
#include <vector>

#include "kit/Environment.h"
#include "kit/LiveFrames.h"
#include "platform/Clock.h"

namespace velnor::bench {

// The process's CPU time so far (every thread), in milliseconds.
inline double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop for `ms` of wall time.
inline void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the app hands each of its windows for the live gauges: a frame clock on the real clock.
struct RealFrames {
    ui::LiveFrameClock clock{platform::systemClock(), platform::systemScheduler()};
    const ui::Environment environment{nullptr, nullptr, &clock};
    void handTo(QWidget& window) const { ui::setEnvironment(window, &environment); }
};

// A bare window that repaints one 8 x 8 square on each frame of the live clock, `frames` times.
class BareFrames final : public QWidget {
public:
    BareFrames() : ticker_([this] { frame(); }, this) { frames_.handTo(*this); }
    void run(int frames) {
        left_ = frames;
        ticker_.start();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), left_ % 2 ? Qt::darkGray : Qt::lightGray);
    }

private:
    void frame() {
        update(QRect(8 * (left_ % 16), 8, 8, 8));
        if (--left_ <= 0)
            ticker_.stop();
    }
    RealFrames frames_;
    ui::LiveFrameTicker ticker_;
    int left_ = 0;
};

// The frames of the floor's second: as many as the dashboard's springs draw after a pass.
inline constexpr int kBareFrames = 22;

// The floor's CPU time in one second, in milliseconds: the median of five seconds, measured
// once per process (the first time it is asked).
inline double bareFramesFloorMs() {
    static const double floor = [] {
        BareFrames window;
        window.resize(1100, 900);
        window.show();
        QCoreApplication::processEvents();
        std::vector<double> seconds;
        for (int i = 0; i < 5; ++i) {
            window.run(kBareFrames);
            const double start = processCpuMs();
            runEventLoopFor(1000);
            seconds.push_back(processCpuMs() - start);
        }
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2];
    }();
    return floor;
}

// The budget of a screen's second, as a ratio to the floor.
inline constexpr double kSecondBudgetRatio = 2.5;

// Adds the screen's CPU time per second, the floor, their ratio and the budget to the row.
inline void reportAgainstFloor(benchmark::State& state, double cpuMs, int seconds) {
    const double perSecond = seconds > 0 ? cpuMs / seconds : 0;
    const double floor = bareFramesFloorMs();
    state.counters["cpu_ms_per_s"] = perSecond;
    state.counters["floor_ms_per_s"] = floor;
    state.counters["ratio_to_floor"] = floor > 0 ? perSecond / floor : 0;
    state.counters["budget_ratio"] = kSecondBudgetRatio;
}

// The benchmark's seconds: before each, `pass` (not timed) hands the screen a pass of new
// figures; then the second on the real event loop (spring frames, repaints, flushes). Reports
// the CPU time per second against the floor.
template <typename Pass>
void runSeconds(benchmark::State& state, Pass pass) {
    double cpuMs = 0;
    int seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pass();
        state.ResumeTiming();
        const double start = processCpuMs();
        runEventLoopFor(1000);
        cpuMs += processCpuMs() - start;
        ++seconds;
    }
    reportAgainstFloor(state, cpuMs, seconds);
}

}  // namespace velnor::bench
