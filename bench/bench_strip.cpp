// The desktop lyrics strip: one SetText, rendering a 1920 x 150 strip in the start-up style
// (50 px bold, gradient, outline, shadow) and presenting it, paint included. Each repetition
// times single calls, so the median and p99 are those of one call.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <vector>

#include "RunBenchmarks.h"
#include "lyrics/LyricsWindow.h"
#include "platform/CodePage.h"

using namespace lumora;

namespace {

double Percentile99(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<size_t>(std::ceil(0.99 * double(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

LyricsWindow& Strip() {
    static LyricsWindow strip;
    if (!strip.IsCreated()) {
        strip.Create(1920, 150);
        strip.SetNoClose(true);
    }
    return strip;
}

// Lyric lines that differ from call to call, as the progress tick shows them.
const std::vector<Text>& Lines() {
    static const std::vector<Text> lines = {
        StringToText(QStringLiteral("欢迎进入简易小电台")),
        StringToText(QStringLiteral("当前暂无歌词")),
        StringToText(QStringLiteral("我们的故事爱就爱到值得 - Lumora Band")),
        StringToText(QStringLiteral("When the night has come and the land is dark")),
    };
    return lines;
}

// A new line every call: rendered and presented.
void BM_SetTextNewLine(benchmark::State& state) {
    LyricsWindow& strip = Strip();
    static size_t next = 0;  // repetitions run the body anew
    for (auto _ : state) {
        strip.SetText(Lines()[next++ % Lines().size()]);
        QCoreApplication::processEvents();  // the paint event copies the picture
    }
}
BENCHMARK(BM_SetTextNewLine)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(400)
    ->ComputeStatistics("p99", Percentile99)
    ->ReportAggregatesOnly(true);

// The same line again, as on most ticks: the picture is kept and only presented.
void BM_SetTextSameLine(benchmark::State& state) {
    LyricsWindow& strip = Strip();
    strip.SetText(Lines()[0]);
    for (auto _ : state) {
        strip.SetText(Lines()[0]);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SetTextSameLine)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(400)
    ->ComputeStatistics("p99", Percentile99)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Without a display the strip renders and paints on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return lumora::bench::RunBenchmarks(argc, argv);
}
