#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// Runs the benchmarks registered so far with the command line's options; 1 for an option that
// Google Benchmark does not know.
inline int runRegistered(int &argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
