// Finding the lyric line of the current second in a 300-line LRC text, as every playing tick
// (twice a second) does from scratch.
#include <benchmark/benchmark.h>

#include "lyrics/LyricLookup.h"
#include "platform/CodePage.h"

using namespace lumora;

namespace {

// Tags every second from 00:00, Chinese words of about twenty characters, CR LF: a 300-line file
// spans five minutes.
Text Lrc(int lines) {
    Text lrc = Utf8ToText("[ti:月光小路]\r\n[ar:歌手]\r\n[al:专辑]\r\n");
    const Text words = Utf8ToText("在那月光照亮的小路上我们一起走过许多年");
    for (int i = 0; i < lines; ++i) {
        lrc += QStringLiteral("[%1:%2.%3]")
                   .arg(i / 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg((i * 37) % 100, 2, 10, QLatin1Char('0'))
                   .toLatin1();
        lrc += words + "\r\n";
    }
    return lrc;
}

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
