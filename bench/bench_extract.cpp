// Cutting a long playlist answer into ids, and decoding a long escaped answer.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "RunBenchmarks.h"
#include "service/Extract.h"
#include "service/RadioService.h"

using namespace lumora;

namespace {

Text PlaylistAnswer(int ids) {
    Text answer = R"({"error_code":22000,"result":{"channel":"public_tuijian_rege","songlist":[)";
    for (int i = 0; i < ids; ++i) {
        if (i > 0) answer += ',';
        answer +=
            R"({"id":)" + QByteArray::number(100000 + i) + R"(,"type":0,"method":0,"flow":0})";
    }
    return answer + "]}}";
}

Text EscapedAnswer(qsizetype bytes) {
    // Escaped Chinese, escaped slashes and plain ASCII, as song answers mix them.
    const Text piece = R"("songName":"\u6708\u5149\u5c0f\u8def","link":"http:\/\/a.b\/c.mp3",)";
    Text answer;
    while (answer.size() < bytes)
        answer += piece;
    return answer;
}

void BM_ExtractAllBetween_Playlist20000(benchmark::State& state) {
    const Text answer = PlaylistAnswer(20000);
    TextList ids;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExtractAllBetween(answer, R"("id":)", R"(,"type")", ids));
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
    state.counters["ids"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_ExtractAllBetween_Playlist20000)->Unit(benchmark::kMillisecond);

// A hostile playlist answer: `markers` "id": in a row, the one right marker behind them all, so
// every item overlaps the next. Scanned as the playlist request scans it, with the id bound.
Text OverlappingAnswer(int markers) {
    Text answer = R"({"songlist":[{)";
    for (int i = 0; i < markers; ++i)
        answer += R"("id":)";
    return answer + R"(5,"type":0}]})";
}

void BM_ExtractAllBetween_OverlappingMarkers(benchmark::State& state) {
    const Text answer = OverlappingAnswer(static_cast<int>(state.range(0)));
    TextList ids;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ExtractAllBetween(answer, R"("id":)", R"(,"type")", ids, false, kSongIdMaxLength));
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
    state.SetComplexityN(state.range(0));
    state.counters["ids"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_ExtractAllBetween_OverlappingMarkers)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(800000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_UnescapeUnicode_100KB(benchmark::State& state) {
    const Text answer = EscapedAnswer(100 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(UnescapeUnicode(answer));
    state.SetBytesProcessed(state.iterations() * answer.size());
}
BENCHMARK(BM_UnescapeUnicode_100KB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The scan lets window messages run per id, as in the program: measure it with them.
    QCoreApplication app(argc, argv);
    return lumora::bench::RunBenchmarks(argc, argv);
}
