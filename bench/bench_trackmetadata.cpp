// The track's metadata for desktop media controls built from the song record, lyrics of 60 and
// 300 lines made plain: what a metadata read from the bus costs, and what each poll of the
// player's properties (twice a second) would cost if it built the map afresh.
#include <benchmark/benchmark.h>

#include "LrcText.h"
#include "mpris/TrackMetadata.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"

using namespace lumora;
using lumora::bench::Lrc;

namespace {

void BuildMetadata(benchmark::State& state) {
    CurrentSong song;
    song.title = Utf8ToText("月光小路");
    song.artist = Utf8ToText("歌手");
    song.album = Utf8ToText("专辑");
    song.lyricText = Lrc(int(state.range(0)));
    for (auto _ : state) {
        QVariantMap map = TrackMetadata(song, 7, 215.5, QStringLiteral("/tmp/cover-1-7.jpg"));
        benchmark::DoNotOptimize(map);
    }
    state.SetBytesProcessed(state.iterations() * song.lyricText.size());
}
BENCHMARK(BuildMetadata)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
