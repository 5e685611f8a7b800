// What a rolling figure costs. One frame of one figure in a roll (its spring moved one frame of
// the live clock, its repaint put through Qt's repaint path of an offscreen window) beside one
// frame of the ring gauge's step, the budget it is held to; and a second in which one figure
// rolls once and then rests, to read beside BM_BareFramesSecond (dashboard_bench.cpp): the frames
// a roll draws and nothing after them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "bench_app.h"
#include "kit/Environment.h"
#include "kit/KitColors.h"
#include "kit/LiveFrames.h"
#include "kit/MeterRing.h"
#include "kit/RollingFigure.h"
#include "kit/Spring.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/Clock.h"
#include "second_bench.h"
#include "theme/ThemePalette.h"

namespace {

using namespace velnor;

// A window with the detail screens' large gauge: a 130-point ring with a 30-point figure.
struct Gauge {
    Gauge() {
        frames.handTo(window);
        auto* row = new QHBoxLayout(&window);
        ring = new ui::CPURing(0.2, 0.1, theme::ThemePalette::tide().accent(), 13);
        ring->setFixedSize(130, 130);
        figure =
            new ui::RollingFigure(ui::tilefont::make(30, QFont::Bold), ui::primaryLabelColor());
        row->addWidget(ring);
        row->addWidget(figure);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(400, 200);
        window.show();
        QCoreApplication::processEvents();
        figure->setFigure(41, QStringLiteral("41%"));
        QCoreApplication::processEvents();
    }
    // Everything a frame posted: the repaint, and the new layout a figure that changed its room
    // asks for (as the event loop would deliver them).
    void flush() { QCoreApplication::sendPostedEvents(); }
    // The frame clock the app runs its gauges on.
    bench::RealFrames frames;
    QWidget window;
    ui::CPURing* ring;
    ui::RollingFigure* figure;
};

const QString kFigures[] = {QStringLiteral("41%"),  QStringLiteral("47%"), QStringLiteral("52%"),
                            QStringLiteral("100%"), QStringLiteral("96%"), QStringLiteral("9%")};
const double kValues[] = {41, 47, 52, 100, 96, 9};

void BM_RollingFigureFrame(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    Gauge g;
    ui::SpringAnimation* spring = g.figure->findChild<ui::SpringAnimation*>();
    int next = 1;
    int t = 0;
    int64_t frames = 0;
    int64_t paints = 0;
    struct Counter : QObject {
        int64_t* n;
        explicit Counter(int64_t* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    g.figure->installEventFilter(&counter);
    for (auto _ : state) {
        if (!g.figure->rolling().isRolling()) {
            g.figure->setFigure(kValues[next], kFigures[next]);
            next = (next + 1) % 6;
            t = 0;
        }
        t += ui::kLiveFrameMs;
        spring->setCurrentTime(std::min(t, spring->duration()));
        g.flush();
        ++frames;
    }
    state.counters["frames"] = double(frames);
    state.counters["paints"] = double(paints);
}
BENCHMARK(BM_RollingFigureFrame)->Unit(benchmark::kMicrosecond);

void BM_RingGaugeFrame(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    Gauge g;
    auto* spring = g.ring->findChild<ui::SpringAnimation*>();
    int tick = 0;
    int t = 0;
    for (auto _ : state) {
        if (!spring->isMoving()) {
            ++tick;
            g.ring->setUsage(0.3 + 0.25 * std::sin(tick * 0.9), 0.1);
            t = 0;
        }
        t += ui::kLiveFrameMs;
        spring->setCurrentTime(std::min(t, spring->duration()));
        g.flush();
    }
}
BENCHMARK(BM_RingGaugeFrame)->Unit(benchmark::kMicrosecond);

// A second of the app with one figure: a new value, the roll's frames on the live clock, then
// rest. Each iteration lasts one second of wall time; the CPU column is the process's CPU time.
void BM_RollingFigureSecond(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    bench::RealFrames frames;
    QWidget window;
    frames.handTo(window);
    auto* row = new QHBoxLayout(&window);
    auto* figure =
        new ui::RollingFigure(ui::tilefont::make(30, QFont::Bold), ui::primaryLabelColor());
    row->addWidget(figure, 0, Qt::AlignLeft | Qt::AlignTop);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1100, 900);
    window.show();
    figure->setFigure(41, QStringLiteral("41%"));
    QCoreApplication::processEvents();
    int next = 1;
    bool restedAfterRoll = true;
    int rolls = 0;
    for (auto _ : state) {
        figure->setFigure(kValues[next], kFigures[next]);
        rolls += figure->rolling().isRolling() ? 1 : 0;
        next = (next + 1) % 6;
        bench::runEventLoopFor(1000);
        // Nothing moves once the roll is over: the frame clock has stopped.
        restedAfterRoll = restedAfterRoll && !frames.clock.isRunning();
    }
    state.counters["rested"] = restedAfterRoll ? 1 : 0;
    state.counters["rolls"] = rolls;
}
BENCHMARK(BM_RollingFigureSecond)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(10);

}  // namespace
