#pragma once

// A dashboard over a real sampling hub fed by scripted samplers, the insight service over a
// scripted model and an in-memory settings store, all on virtual time.

#include <QApplication>
#include <chrono>
#include <memory>
#include <optional>

#include "engine/SystemMonitor.h"
#include "features/dashboard/view/DashboardView.h"
#include "insights/IntelligenceService.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"
#include "zones/DashboardModel.h"

namespace velnor::test {

// An imported layout of `count` tiles cycling through the zones, with ids repeating every
// hundred tiles.
inline QString hugeZoneOrder(int count) {
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const auto zone = dashboard::kAllZones[size_t(i) % dashboard::kAllZones.size()];
        entries.append(QStringLiteral("%1:%2")
                           .arg(i % 100, 8, 10, QLatin1Char('0'))
                           .arg(dashboard::toRaw(zone)));
    }
    return entries.join(QLatin1Char(','));
}

struct DashboardRig {
    // Over the scripted samplers, or over the given ones (this machine's, say).
    explicit DashboardRig(std::optional<engine::Samplers> sampling = std::nullopt) {
        hub = std::make_unique<engine::SystemMonitor>(sampling ? *sampling : samplers.make(), time,
                                                      time, time);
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

    std::unique_ptr<ui::DashboardView> makeView(engine::DeviceInfoService* deviceInfo = nullptr) {
        return std::make_unique<ui::DashboardView>(*hub, deviceInfo, *theme, *intelligence,
                                                   defaults, time, contents);
    }
    // A new screen shown (off the display) at the given size, with its first events handled.
    std::unique_ptr<ui::DashboardView> showView(int width, int height) {
        auto view = makeView();
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(width, height);
        view->show();
        QApplication::processEvents();
        return view;
    }

    // The tile contents the views are made with (none: every tile's simplest content).
    ui::TileContentBuilder contents;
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
