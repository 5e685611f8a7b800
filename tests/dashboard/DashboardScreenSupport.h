#pragma once

// A dashboard over a real sampling hub fed by scripted samplers, the insight service over a
// scripted model and an in-memory settings store, all on virtual time.

#include <QApplication>
#include <chrono>
#include <memory>

#include "dashboard/DashboardView.h"
#include "engine/SystemMonitor.h"
#include "insights/IntelligenceService.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace velnor::test {

struct DashboardRig {
    DashboardRig() {
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
        intelligence = std::make_unique<insights::IntelligenceService>(nullptr, model, time, time);
        theme = std::make_unique<theme::ThemeService>(defaults, shared, time, time);
    }

    // Starts sampling and lets the first pass finish.
    void start() {
        hub->start();
        QApplication::processEvents();
    }
    // One more pass with the samplers' current figures.
    void pass() {
        time.advance(std::chrono::seconds(1));
        QApplication::processEvents();
    }

    std::unique_ptr<ui::DashboardView> makeView() {
        return std::make_unique<ui::DashboardView>(*hub, nullptr, *theme, *intelligence, defaults,
                                                   time);
    }

    VirtualTime time;
    StaticSamplers samplers;
    FakeLanguageModel model;
    platform::MemoryUserDefaults defaults;
    FakeKeyValueStore shared;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<insights::IntelligenceService> intelligence;
    std::unique_ptr<theme::ThemeService> theme;
};

}  // namespace velnor::test
