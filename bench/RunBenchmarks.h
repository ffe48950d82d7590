#pragma once
// The end of a benchmark program's main, once its Qt application object exists: runs the
// benchmarks the command line selects.

#include <benchmark/benchmark.h>

namespace lumora::bench {

inline int RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace lumora::bench
