// The desktop lyrics strip: one SetText, rendering a 1920 x 150 strip in the start-up style
// (50 px bold, gradient, outline, shadow) and presenting it, paint included; beside it the
// window shape every render adds on X11: the drawn pixels as rectangles, and the whole of it,
// X requests included, when run on an X server. Each repetition times single calls, so the
// median and p99 are those of one call.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <vector>

#include "RunBenchmarks.h"
#include "lyrics/DrawnRegion.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/X11StripShape.h"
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

// The pictures of the lines, as the strip renders them.
const std::vector<QImage>& Pictures() {
    static std::vector<QImage> pictures;
    if (pictures.empty()) {
        LyricsWindow strip;
        strip.Create(1920, 150);
        for (const Text& line : Lines()) {
            strip.SetText(line);
            pictures.push_back(strip.Picture());
        }
    }
    return pictures;
}

// The drawn pixels of a new line as the rectangles of the window's input shape.
void BM_ShapeRectangles(benchmark::State& state) {
    const std::vector<QImage>& pictures = Pictures();
    static size_t next = 0;
    size_t rectangles = 0;
    for (auto _ : state) {
        const std::vector<QRect> drawn =
            DrawnRectangles(pictures[next++ % pictures.size()], X11StripShape::kInputMinAlpha);
        rectangles = drawn.size();
        benchmark::DoNotOptimize(drawn.data());
    }
    state.counters["rectangles"] = double(rectangles);
}
BENCHMARK(BM_ShapeRectangles)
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
