// Finding the lyric line of the current second in a 300-line LRC text, as every playing tick
// (twice a second) does from scratch.
#include <benchmark/benchmark.h>

#include "LrcText.h"
#include "lyrics/LyricLookup.h"

using namespace lumora;
using lumora::bench::Lrc;

namespace {

void LookUp(benchmark::State& state, const char* position) {
    const Text lrc = Lrc(300);
    Text line;
    for (auto _ : state) {
        line = LyricLineAt(lrc, position);
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(state.iterations() * lrc.size());
    state.counters["found"] = line.isEmpty() ? 0 : 1;
}

// The first line, the last line, and a second that has no line: the whole text is cut each time.
void BM_LyricLineAt_300Lines_First(benchmark::State& state) {
    LookUp(state, "00:00");
}
BENCHMARK(BM_LyricLineAt_300Lines_First)->Unit(benchmark::kMicrosecond);

void BM_LyricLineAt_300Lines_Last(benchmark::State& state) {
    LookUp(state, "04:59");
}
BENCHMARK(BM_LyricLineAt_300Lines_Last)->Unit(benchmark::kMicrosecond);

void BM_LyricLineAt_300Lines_NoLine(benchmark::State& state) {
    LookUp(state, "07:30");
}
BENCHMARK(BM_LyricLineAt_300Lines_NoLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
