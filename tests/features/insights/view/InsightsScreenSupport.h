/*
 * Gives a test the services that the Insights screen needs, already connected to one another and
 * to fakes the test can change. The constructor wires them and starts the hub; the test then sets
 * its samplers, chooses between rules and model, loads a history, and only then asks for a view.
 * The fakes and services are public members, so values can be altered between those steps.
 */
#pragma once

// The Insights screen over a real sampling hub on scripted samplers, the insight engine on a
// scripted model, a history loaded from a fixed list of samples and in-memory settings, all on
// virtual time.

#include <QApplication>
#include <chrono>
#include <cmath>
#include <memory>

#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "features/insights/view/InsightsView.h"
#include "insights/HistoryService.h"
#include "insights/IntelligenceService.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/FakeIdleTime.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/Fixtures.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace velnor::test {

// The fakes are declared before the services built on them, so on destruction the services go
// first. A view refers to these members and to the rig itself, so the rig must stay in place and
// outlive every view it makes.
struct InsightsRig {
    InsightsRig() {
        samplers.processes = {StaticSamplers::process(10, "render", 0.4, 800'000'000),
                              StaticSamplers::process(11, "browser", 0.2, 2'000'000'000)};
        samplers.battery.healthPercent = 0.92;
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
        // A request to the model never finishes, which keeps a screen in its thinking state for as
        // long as a test needs.
        model.defaultReply = FakeLanguageModel::Reply::hang();
        intelligence = std::make_unique<insights::IntelligenceService>(nullptr, model, time, time);
        theme = std::make_unique<theme::ThemeService>(defaults, shared, time, time);
        history = std::make_unique<insights::HistoryService>(defaults, idle, time, time);
        deviceInfo = std::make_unique<engine::DeviceInfoService>(fixture("laptop"), time, time);
        hub->start();
        QApplication::processEvents();
    }

    // The engine answers from the fixed rules at once.
    void rulesOnly() {
        // The new availability has to be in place before the check, which is what makes the
        // service look at the model again.
        model.modelAvailability = {false, QStringLiteral("none")};
        intelligence->checkAvailability();
    }
    void modelAvailable() { intelligence->checkAvailability(); }

    double nowReference() const { return platform::secondsSinceReferenceDate(time.now()); }

    // A history of `days` days of five-minute samples ending now, with a daily rhythm.
    void fillHistory(int days, double level = 0.35) {
        std::vector<insights::HistoryService::Sample> samples;
        const double now = nowReference();
        // A day has 288 steps of five minutes, so three days make 864 samples.
        const int count = days * 288;
        // Counts down so that the oldest sample comes first; the last one, i = 0, lies ten seconds
        // before now.
        for (int i = count - 1; i >= 0; --i) {
            insights::HistoryService::Sample s;
            s.id = QUuid::createUuid();
            s.date = now - i * 300.0 - 10;
            // One full wave per day, counted back from now. At i = 72, six hours ago, the sine is
            // 1, so a level of 0.45 gives a processor share of 0.70 and memory is also at 0.70.
            const double phase = std::sin(i * 2 * M_PI / 288.0);
            s.cpu = std::clamp(level + 0.25 * phase, 0.0, 1.0);
            s.memory = std::clamp(0.55 + 0.15 * phase, 0.0, 1.0);
            // Two samples in three carry active time.
            if (i % 3 != 0)
                s.userActiveSeconds = 20;
            samples.push_back(s);
        }
        setHistory(samples);
    }
    void setHistory(const std::vector<insights::HistoryService::Sample>& samples) {
        // Goes through the stored form: the samples are encoded into the settings first, and
        // load() then reads them from there.
        defaults.setValue(insights::HistoryService::kStorageKey,
                          *insights::HistoryService::encode(samples));
        history->load();
    }

    ui::InsightsView::Services services() {
        // The processor count is passed as a function, so a later change to the field is still
        // seen.
        return {*hub,   *intelligence, *history,
                *theme, *deviceInfo,   defaults,
                time,   time,          [this] { return processors; }};
    }
    std::unique_ptr<ui::InsightsView> makeView() {
        return std::make_unique<ui::InsightsView>(services());
    }
    std::unique_ptr<ui::InsightsView> showView(int width, int height) {
        auto view = makeView();
        // Lets show() run the usual polishing and layout without putting a window on the desktop.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(width, height);
        view->show();
        QApplication::processEvents();
        return view;
    }

    VirtualTime time;
    int processors = 4;
    StaticSamplers samplers;
    FakeLanguageModel model;
    FakeIdleTime idle;
    platform::MemoryUserDefaults defaults;
    FakeKeyValueStore shared;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<insights::IntelligenceService> intelligence;
    std::unique_ptr<theme::ThemeService> theme;
    std::unique_ptr<insights::HistoryService> history;
    std::unique_ptr<engine::DeviceInfoService> deviceInfo;
};

}  // namespace velnor::test
