// The benchmark run. Whatever a benchmark makes outside this process (the process benchmarks'
// children, the walk benchmarks' folder tree) belongs to an object here and ends with the run,
// before any exit handler.

#include <benchmark/benchmark.h>

#include "run_owned.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    velnor::bench::IdleChildren children(1000);
    velnor::bench::registerProcessBenchmarks(children);
    velnor::bench::WalkTreeOwner walkTree;
    velnor::bench::registerWalkBenchmarks(walkTree);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
