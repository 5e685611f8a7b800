// One processor-plus-memory sample on this machine, as the one-second pass takes it: /proc/stat,
// /proc/loadavg, the thermal zones, /proc/meminfo, zram and /proc/pressure/memory. Times are CPU
// time of the process (user + system), the part of the kernel formatting the files included.

#include <benchmark/benchmark.h>

#include "engine/CPUMonitor.h"
#include "engine/MemoryMonitor.h"

namespace {

void BM_ProcessorAndMemorySample(benchmark::State& state) {
    velnor::engine::CPUMonitor cpu(QStringLiteral("/"));
    velnor::engine::MemoryMonitor memory(QStringLiteral("/"));
    cpu.sample();  // the first call only sets the baseline
    for (auto _ : state) {
        benchmark::DoNotOptimize(cpu.sample());
        benchmark::DoNotOptimize(memory.sample());
    }
}
BENCHMARK(BM_ProcessorAndMemorySample)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ProcessorSample(benchmark::State& state) {
    velnor::engine::CPUMonitor cpu(QStringLiteral("/"));
    cpu.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(cpu.sample());
}
BENCHMARK(BM_ProcessorSample)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_MemorySample(benchmark::State& state) {
    velnor::engine::MemoryMonitor memory(QStringLiteral("/"));
    for (auto _ : state)
        benchmark::DoNotOptimize(memory.sample());
}
BENCHMARK(BM_MemorySample)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// The laptop capture, with its six thermal zones and 8 processors, for a figure that does not
// depend on what this machine happens to have.
void BM_LaptopCaptureSample(benchmark::State& state) {
    const QString root = QStringLiteral(VELNOR_FIXTURES_DIR "/laptop");
    velnor::engine::CPUMonitor cpu(root);
    velnor::engine::MemoryMonitor memory(root);
    cpu.sample();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cpu.sample());
        benchmark::DoNotOptimize(memory.sample());
    }
}
BENCHMARK(BM_LaptopCaptureSample)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
