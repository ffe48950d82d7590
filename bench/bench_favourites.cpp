// The favourites file at its row bound: 100,000 favourites with links of realistic length, saved
// over the file that holds them and loaded into the window's list view; and the everyday file of
// a few favourites, whose reading must not cost what the bound would.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "RunBenchmarks.h"
#include "favourites/FavouritesFile.h"
#include "platform/CodePage.h"
#include "ui/FavouritesPanel.h"
#include "ui/ReportList.h"

using namespace lumora;

namespace {

constexpr int kRows = kMaxFavouriteRows;

// One favourite as the service describes songs: a stream link with its query, a cover link, a
// lyrics link, Chinese title, artist and album.
TextList Favourite(int i) {
    const Text n = Text::number(i);
    return {Utf8ToText("月光小路 ") + n,
            Utf8ToText("林夏"),
            "http://zhangmenshiting.example.com/data2/music/" + n +
                "/file.mp3?xcode=0a1b2c3d4e5f60718293a4b5c6d7e8f9&mid=0.1234567890123",
            "http://musicdata.example.com/data2/pic/" + n + "/cover.jpg@s_1,w_300,h_300",
            Utf8ToText("夏日回声"),
            "http://musicdata.example.com/data2/lrc/" + n + "/song.lrc",
            "320",
            Text()};
}

void Fill(ReportList& list) {
    QList<TextList> rows;
    for (int i = 0; i < kRows; ++i)
        rows.append(Favourite(i));
    list.AppendRows(rows);
}

void BM_SaveFavourites_100000(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = FavouritesPath(folder.path());
    FavouritesPanel panel;
    Fill(*panel.收藏歌曲列表);
    SaveFavourites(*panel.收藏歌曲列表, path);  // the file that holds them, as at every close
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveFavourites(*panel.收藏歌曲列表, path));
    state.counters["fileMB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_SaveFavourites_100000)->Unit(benchmark::kMillisecond);

void BM_LoadFavourites_100000(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = FavouritesPath(folder.path());
    {
        FavouritesPanel panel;
        Fill(*panel.收藏歌曲列表);
        SaveFavourites(*panel.收藏歌曲列表, path);
    }
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto panel = std::make_unique<FavouritesPanel>();
        state.ResumeTiming();
        LoadFavourites(*panel->收藏歌曲列表, path);
        rows = panel->收藏歌曲列表->RowCount();
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LoadFavourites_100000)->Unit(benchmark::kMillisecond);

void BM_LoadFavourites_3(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = FavouritesPath(folder.path());
    FavouritesPanel saved;
    QList<TextList> rows;
    for (int i = 0; i < 3; ++i)
        rows.append(Favourite(i));
    saved.收藏歌曲列表->AppendRows(rows);
    SaveFavourites(*saved.收藏歌曲列表, path);
    for (auto _ : state) {
        ReportList list;
        benchmark::DoNotOptimize(LoadFavourites(list, path));
    }
}
BENCHMARK(BM_LoadFavourites_3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return lumora::bench::RunBenchmarks(argc, argv);
}
