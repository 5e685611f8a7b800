#pragma once

// The hardware pages over a real sampling hub fed by scripted samplers, device facts gathered
// from a fixture tree (or given outright), a scripted screen list and clipboard, an in-memory
// settings store, all on virtual time.

#include <QApplication>
#include <chrono>
#include <memory>

#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "features/hardware/view/DeviceInfoView.h"
#include "features/hardware/view/NeuralEngineDetailView.h"
#include "platform/UserDefaults.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeDisplays.h"
#include "support/FakeKeyValueStore.h"
#include "support/Fixtures.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace velnor::test {

struct HardwareRig {
    explicit HardwareRig(const QString& root = fixture("laptop")) {
        samplers.cpu.loadAverage = {1.5, 0.04, 2.25};
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
        theme = std::make_unique<theme::ThemeService>(defaults, shared, time, time);
        device = std::make_unique<engine::DeviceInfoService>(root, time, time);
        hub->start();
        QApplication::processEvents();
    }

    // The start-up gathering of the device facts.
    void gather() {
        device->refresh();
        QApplication::processEvents();
    }
    // One more sampling pass with the samplers' current figures.
    void pass() {
        time.advance(std::chrono::seconds(1));
        QApplication::processEvents();
    }

    std::unique_ptr<ui::DeviceInfoView> deviceInfoView() {
        return std::make_unique<ui::DeviceInfoView>(ui::DeviceInfoView::Environment{
            *hub, *device, *theme, defaults, time, clipboard, displays});
    }
    std::unique_ptr<ui::NeuralEngineDetailView> neuralEngineView() {
        return std::make_unique<ui::NeuralEngineDetailView>(*device, *theme, hub.get());
    }

    // A 14-inch MacBook Pro with an M4 Pro, as its facts would read.
    static engine::DeviceInfo macFacts() {
        engine::DeviceInfo info;
        info.modelIdentifier = QStringLiteral("Mac16,8");
        info.modelName = QStringLiteral("MacBook Pro (14-inch, M4 Pro, 2024)");
        info.cpuBrand = QStringLiteral("Apple M4 Pro");
        info.cpuArchitecture = QStringLiteral("ARM (arm64)");
        info.physicalCores = 14;
        info.logicalCores = 14;
        info.performanceCores = 10;
        info.efficiencyCores = 4;
        info.isAppleSilicon = true;
        info.memoryGB = 48;
        info.macOSVersion = QStringLiteral("Version 15.1 (Build 24B83)");
        info.serialNumber = QStringLiteral("F2XK7Q9L3M");
        info.chassisType = 10;  // notebook
        info.hasNeuralEngine = true;
        info.neuralEngineCores = 16;
        info.neuralEngineTOPS = 38;
        info.neuralEngineGeneration = QStringLiteral("M4 Pro Neural Engine");
        return info;
    }
    // A desktop PC: no model the catalogue knows, two graphics adapters.
    static engine::DeviceInfo pcFacts() {
        engine::DeviceInfo info;
        info.modelIdentifier = QStringLiteral("MS-7C56");
        info.modelName = QStringLiteral("MS-7C56");
        info.cpuBrand = QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor");
        info.cpuArchitecture = QStringLiteral("AMD (x86_64)");
        info.title = QStringLiteral("Micro-Star International MS-7C56");
        info.physicalCores = 8;
        info.logicalCores = 16;
        info.memoryGB = 32;
        info.memoryBytes = 34'359'738'368;
        info.memoryInstalled = true;
        info.macOSVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        info.gpuNames = {QStringLiteral("AMD Radeon RX 6800"), QStringLiteral("ASPEED Graphics")};
        info.gpuKinds = {engine::GPUKind::discrete, std::nullopt};
        return info;
    }
    // A laptop panel (main) and an external monitor.
    static std::vector<platform::DisplayScreen> twoScreens() {
        return {
            {QStringLiteral("eDP-1"), QStringLiteral("BOE"), QStringLiteral("0x0BCA"),
             QSizeF(1512, 982), 2, 120, true},
            {QStringLiteral("DP-3"), QStringLiteral("Dell"), QStringLiteral("U2720Q"),
             QSizeF(2560, 1440), 1, 59.95, false},
        };
    }

    VirtualTime time;
    StaticSamplers samplers;
    platform::MemoryUserDefaults defaults;
    FakeKeyValueStore shared;
    FakeClipboard clipboard;
    FakeDisplays displays;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<theme::ThemeService> theme;
    std::unique_ptr<engine::DeviceInfoService> device;
};

// Shows a page off the display at a size and lets its first events run.
template <typename View>
void showAt(View& view, int width, int height) {
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(width, height);
    view.show();
    QApplication::processEvents();
}

}  // namespace velnor::test
