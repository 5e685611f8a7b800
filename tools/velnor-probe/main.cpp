// Developer probe: prints the sampling records as one JSON line per second, so the figures can
// be compared with top, free, df and ip. Not installed.
//
//   velnor-probe [--root DIR] [--count N]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "engine/StatsJson.h"

#if __has_include("engine/CPUMonitor.h")
#include "engine/CPUMonitor.h"
#define PROBE_CPU 1
#endif
#if __has_include("engine/MemoryMonitor.h")
#include "engine/MemoryMonitor.h"
#define PROBE_MEMORY 1
#endif
#if __has_include("engine/DiskMonitor.h")
#include "engine/DiskMonitor.h"
#define PROBE_DISK 1
#endif
#if __has_include("engine/NetworkMonitor.h")
#include "engine/NetworkMonitor.h"
#define PROBE_NETWORK 1
#endif
#if __has_include("engine/BatteryMonitor.h")
#include "engine/BatteryMonitor.h"
#define PROBE_BATTERY 1
#endif
#if __has_include("engine/GPUMonitor.h")
#include "engine/GPUMonitor.h"
#define PROBE_GPU 1
#endif
#if __has_include("engine/PortPowerMonitor.h")
#include "engine/PortPowerMonitor.h"
#define PROBE_PORTS 1
#endif
#if __has_include("engine/ProcessMonitor.h")
#include "engine/ProcessMonitor.h"
#define PROBE_PROCESSES 1
#endif

using namespace velnor::engine;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption rootOption("root", "Read /proc and /sys below DIR.", "DIR", "/");
    QCommandLineOption countOption("count", "Stop after N lines.", "N", "0");
    parser.addOption(rootOption);
    parser.addOption(countOption);
    parser.process(app);
    const QString root = parser.value(rootOption);
    const int count = parser.value(countOption).toInt();

#ifdef PROBE_CPU
    auto cpu = std::make_unique<CPUMonitor>(root);
#endif
#ifdef PROBE_MEMORY
    auto memory = std::make_unique<MemoryMonitor>(root);
#endif
#ifdef PROBE_DISK
    auto disk = std::make_unique<DiskMonitor>(root);
#endif
#ifdef PROBE_NETWORK
    auto network = std::make_unique<NetworkMonitor>(root);
    network->startIfNeeded();
#endif
#ifdef PROBE_BATTERY
    auto battery = std::make_unique<BatteryMonitor>(root);
#endif
#ifdef PROBE_GPU
    auto gpu = std::make_unique<GPUMonitor>(root);
#endif
#ifdef PROBE_PORTS
    auto ports = std::make_unique<PortPowerMonitor>(root);
#endif
#ifdef PROBE_PROCESSES
    auto processes = std::make_unique<ProcessMonitor>(root);
#endif

    int printed = 0;
    auto pass = [&] {
        QJsonObject line;
#ifdef PROBE_CPU
        line["cpu"] = toJson(cpu->sample());
#endif
#ifdef PROBE_MEMORY
        line["memory"] = toJson(memory->sample());
#endif
#ifdef PROBE_DISK
        line["disk"] = toJson(disk->sample());
#endif
#ifdef PROBE_NETWORK
        line["network"] = toJson(network->sample());
#endif
#ifdef PROBE_BATTERY
        line["battery"] = toJson(battery->sample());
#endif
#ifdef PROBE_GPU
        line["gpu"] = toJson(gpu->sample());
#endif
#ifdef PROBE_PORTS
        line["ports"] = toJson(ports->sample());
#endif
#ifdef PROBE_PROCESSES
        {
            const auto list = processes->sample();
            QJsonArray top;
            for (size_t i = 0; i < list.size() && i < 10; ++i) top.append(toJson(list[i]));
            line["processes"] = top;
            line["processCount"] = static_cast<int>(list.size());
        }
#endif
        std::puts(QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        if (count > 0 && ++printed >= count) QCoreApplication::quit();
    };

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, pass);
    timer.start(1000);
    QTimer::singleShot(0, pass);
    return app.exec();
}
