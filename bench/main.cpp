// The benchmark run. Whatever a benchmark starts outside this process (the process benchmarks'
// children) belongs to an object here and ends with the run, before any exit handler.

#include <benchmark/benchmark.h>

#include "idle_children.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    velnor::bench::IdleChildren children(1000);
    velnor::bench::registerProcessBenchmarks(children);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
