#pragma once

// A detail screen's services on fakes and virtual time: a sampling hub over scripted samplers,
// the insight service over a scripted model, the theme store and a fixed processor count.

#include <QApplication>
#include <chrono>
#include <memory>

#include "engine/SystemMonitor.h"
#include "features/detail/view/DetailFrame.h"
#include "insights/IntelligenceService.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace velnor::test {

struct DetailRig {
    DetailRig() {
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
        intelligence = std::make_unique<insights::IntelligenceService>(nullptr, model, time, time);
        theme = std::make_unique<theme::ThemeService>(defaults, shared, time, time);
    }

    ui::detail::DetailServices services() {
        return {*hub, *intelligence, nullptr, *theme, time, time, [this] { return processors; }};
    }
    // The same hub (its passes on virtual time), with the screen's clock and timers on the real
    // ones (benchmarks of a screen's second).
    ui::detail::DetailServices liveServices() {
        return {*hub,
                *intelligence,
                nullptr,
                *theme,
                platform::systemClock(),
                platform::systemScheduler(),
                [this] { return processors; }};
    }
    // Starts sampling and lets the first pass finish.
    void start() {
        hub->start();
        QApplication::processEvents();
    }
    // Moves time on, running the passes that fall due.
    void advance(std::chrono::milliseconds by) {
        time.advance(by);
        QApplication::processEvents();
    }

    static std::vector<engine::ProcessRecord> someProcesses(int count) {
        std::vector<engine::ProcessRecord> list;
        for (int i = 0; i < count; ++i) {
            auto p = StaticSamplers::process(100 + i, QStringLiteral("worker-%1").arg(i),
                                             0.3 / (i + 1), uint64_t(400'000'000) / (i + 1));
            p.ownedByCurrentUser = i % 2 == 0;
            p.openSockets = i % 3;
            list.push_back(p);
        }
        return list;
    }

    VirtualTime time;
    StaticSamplers samplers;
    FakeLanguageModel model;
    platform::MemoryUserDefaults defaults;
    FakeKeyValueStore shared;
    int processors = 8;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<insights::IntelligenceService> intelligence;
    std::unique_ptr<theme::ThemeService> theme;
};

}  // namespace velnor::test
