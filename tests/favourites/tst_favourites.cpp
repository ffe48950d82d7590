// The favourites on the real window (offscreen): adding, duplicates, removing, deleting,
// clearing, and playing a chosen or a random favourite, with covers and lyrics served on loopback.
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTest>

#include "favourites/Favourites.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"
#include "service/PlayQueue.h"
#include "service/SongAdvance.h"
#include "service/SongIdQueue.h"
#include "support/LocalServer.h"
#include "ui/FavouritesPanel.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"
#include "ui/ReportList.h"

using namespace lumora;

namespace {

// Playing spreads these fields into the song record, and the cover path also serves as the stem of
// the song link.
struct Song {
    const char* title;
    const char* artist;
    const char* cover;
};

// The members are initialised in declaration order, so list and view are taken from window only
// after it exists. The Favourites member is built last, because it uses all of the members before
// it.
struct Fixture {
    CurrentSong song;
    SongIdQueue queue;
    MainWindow window{song};
    ReportList& list = *window.外形框2->收藏歌曲列表;
    PlayerView& view = *window.音乐播放外形框;
    QByteArrayList started;
    int saves = 0;
    // Each started link is recorded instead of played, and each save is only counted. The tests
    // therefore check what would have been played and how often the file would have been written.
    Favourites favourites{list,
                          window,
                          window,
                          window,
                          song,
                          queue,
                          [this](const Text& url) { started << url; },
                          [this] { ++saves; }};

    void Playing(const Song& playing) {
        song.title = Utf8ToText(playing.title);
        song.artist = Utf8ToText(playing.artist);
        song.pictureUrl = playing.cover;
        // Port 9 on loopback; the fixture's starter only records these links and never fetches
        // them.
        song.songLink = QByteArray("http://127.0.0.1:9/") + playing.cover + ".mp3";
        song.album = Utf8ToText("专辑");
        song.lyricsUrl = "http://127.0.0.1:9/lrc";
        song.rate = "128";
    }
    QStringList Titles() const {
        QStringList titles;
        for (int row = 0; row < list.RowCount(); ++row)
            titles << TextToString(list.CellText(row, kTitleColumn));
        return titles;
    }
    QString CountCaption() const { return window.外形框2->设置分组框2->title(); }
    // isHidden is used rather than isVisible, because the window is never shown and isVisible
    // would be false for every child.
    bool HeartShown() const { return !view.红心歌曲->isHidden(); }
    bool AddShown() const { return !view.收藏歌曲->isHidden(); }
};

const Song kRain{"雨夜", "林夏", "cover/11.jpg"};
// Same cover, and so the same song link, as kRain; only the title tells the two apart, which the
// album tests rely on.
const Song kSea{"海边", "林夏", "cover/11.jpg"};  // same album, same cover
const Song kStar{"Starlight", "Mara", "cover/12.png"};

}  // namespace

class FavouritesTest : public QObject {
    Q_OBJECT
private slots:
    void addStoresTheSongsFields();
    void duplicateIsRefusedAndTheHeartSaysFavourite();
    void otherSongRightAfterADuplicateIsAdded();
    void removeTakesOnlyThePlayingSongOfAnAlbum();
    void deleteSelected_data();
    void deleteSelected();
    void clearEmptiesAndSaves();
    void randomPlayOfOneRowPlaysIt();
    void randomPlayOnEmptyListDoesNothing();
    void randomPickIsUniform();
    void selectedPlayFillsTheSongRecord();
    void doubleClickWithoutSelectionPlaysEmptyLink();
    void nothingStartsInsideASongStart();
    void storedLinkPlaysOnlyAsAWebStream_data();
    void storedLinkPlaysOnlyAsAWebStream();
    void favouritesTickAtSongEndPlaysARandomFavourite();
};

void FavouritesTest::addStoresTheSongsFields() {
    Fixture f;
    f.Playing(kRain);
    f.view.收藏歌曲->show();
    f.favourites.AddFavourite();
    QCOMPARE(f.list.RowCount(), 1);
    // One cell per column, in the list's column order: title, artist, link, cover, album, lyrics
    // link, rate, and an empty eighth column.
    const QByteArrayList expected{f.song.title,      f.song.artist, f.song.songLink,
                                  f.song.pictureUrl, f.song.album,  f.song.lyricsUrl,
                                  f.song.rate,       QByteArray()};
    for (int column = 0; column < kFavouriteColumns; ++column)
        QCOMPARE(f.list.CellText(0, column), expected[column]);
    QVERIFY(f.HeartShown());
    QVERIFY(!f.AddShown());
    QCOMPARE(f.CountCaption(), QStringLiteral("收藏列表（共1首）"));
}

void FavouritesTest::duplicateIsRefusedAndTheHeartSaysFavourite() {
    Fixture f;
    f.Playing(kRain);
    f.favourites.AddFavourite();
    // The buttons are put back into the not-yet-favourite state first, so the checks below show
    // that the refused add switches them to the favourite state.
    f.view.红心歌曲->hide();
    f.view.收藏歌曲->show();
    f.favourites.AddFavourite();
    QCOMPARE(f.list.RowCount(), 1);
    QCOMPARE(f.view.提示->text(), QStringLiteral("歌曲收藏已存在"));
    // The refused add also sets 时钟2 to a period of 1000.
    QCOMPARE(f.window.时钟2->Period(), 1000);
    QVERIFY(f.HeartShown());
    QVERIFY(!f.AddShown());
}

void FavouritesTest::otherSongRightAfterADuplicateIsAdded() {
    Fixture f;
    f.Playing(kRain);
    f.favourites.AddFavourite();
    // This second add is refused. The next add, of another song, must not be blocked by anything
    // the refusal left behind.
    f.favourites.AddFavourite();  // the duplicate message is in the tip now
    f.Playing(kStar);
    f.favourites.AddFavourite();
    QCOMPARE(f.Titles(), (QStringList{QStringLiteral("雨夜"), QStringLiteral("Starlight")}));
}

void FavouritesTest::removeTakesOnlyThePlayingSongOfAnAlbum() {
    Fixture f;
    f.Playing(kRain);
    f.favourites.AddFavourite();
    f.Playing(kSea);
    f.favourites.AddFavourite();
    f.Playing(kStar);
    f.favourites.AddFavourite();
    // kSea plays again. Removal must therefore tell it from kRain by more than the cover or the
    // link, which the two share.
    f.Playing(kSea);
    f.view.红心歌曲->show();
    f.view.收藏歌曲->hide();
    f.favourites.RemoveFavourite();
    QCOMPARE(f.Titles(), (QStringList{QStringLiteral("雨夜"), QStringLiteral("Starlight")}));
    QVERIFY(!f.HeartShown());
    QVERIFY(f.AddShown());
    QCOMPARE(f.CountCaption(), QStringLiteral("收藏列表（共2首）"));
}

void FavouritesTest::deleteSelected_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("heartReset");
    QTest::addColumn<QString>("caption");
    const QString unchanged = QStringLiteral("收藏列表");
    // Selection -1 means no row is chosen: every row stays and the caption is not rewritten.
    QTest::newRow("no selection: nothing deleted, caption kept")
        << -1 << QStringList{"雨夜", "海边", "Starlight"} << false << unchanged;
    QTest::newRow("the playing song: deleted and the heart reset")
        << 1 << QStringList{"雨夜", "Starlight"} << true << QStringLiteral("收藏列表（共2首）");
    QTest::newRow("same album, other song: deleted, the heart stays")
        << 0 << QStringList{"海边", "Starlight"} << false << QStringLiteral("收藏列表（共2首）");
}

void FavouritesTest::deleteSelected() {
    QFETCH(int, selected);
    QFETCH(QStringList, left);
    QFETCH(bool, heartReset);
    QFETCH(QString, caption);
    Fixture f;
    for (const Song& song : {kRain, kSea, kStar}) {
        f.Playing(song);
        f.favourites.AddFavourite();
    }
    // A bare caption is set first, so a row that deletes nothing shows the caption left untouched
    // rather than recomputed.
    f.window.外形框2->设置分组框2->setTitle(QStringLiteral("收藏列表"));
    f.Playing(kSea);
    f.view.红心歌曲->show();
    f.view.收藏歌曲->hide();
    // The rows are 0 kRain, 1 kSea and 2 kStar, while kSea plays. Deleting row 1 hits the playing
    // song; deleting row 0 hits only its album mate.
    f.list.SetSelectedRow(selected);
    f.favourites.DeleteSelectedFavourite();
    QCOMPARE(f.Titles(), left);
    QCOMPARE(f.AddShown(), heartReset);
    QCOMPARE(f.HeartShown(), !heartReset);
    QCOMPARE(f.CountCaption(), caption);
}

void FavouritesTest::clearEmptiesAndSaves() {
    Fixture f;
    f.Playing(kRain);
    f.favourites.AddFavourite();
    f.view.红心歌曲->show();
    f.favourites.ClearFavourites();
    QCOMPARE(f.list.RowCount(), 0);
    QVERIFY(!f.HeartShown());
    QVERIFY(f.AddShown());
    QCOMPARE(f.CountCaption(), QStringLiteral("收藏列表（共0首）"));
    QCOMPARE(f.saves, 1);
}

void FavouritesTest::randomPlayOfOneRowPlaysIt() {
    test::LocalServer server;
    server.server().Get("/lrc", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("[00:01.00]第一句", "text/plain; charset=utf-8");
    });
    QVERIFY(server.Start());
    Fixture f;
    f.Playing(kStar);
    f.song.lyricsUrl = server.Url("/lrc");
    f.favourites.AddFavourite();
    f.Playing(kRain);  // another song plays now
    // The wide width and a running times period are set beforehand. The checks then show that
    // random play narrows the window and moves the ticking from times to 收藏歌曲时钟.
    f.window.SetWindowWidth(MainWindow::kWideWidth);
    f.window.times->SetPeriod(500);
    // This is repeated three times: with a single row, every random pick must be that row,
    // whatever the draw.
    for (int i = 0; i < 3; ++i) {
        f.favourites.RandomPlayChosen();
        QCOMPARE(f.started.last(), QByteArray("http://127.0.0.1:9/cover/12.png.mp3"));
    }
    QCOMPARE(f.song.title, QByteArray("Starlight"));
    QCOMPARE(f.song.pictureUrl, QByteArray("cover/12.png"));
    QCOMPARE(f.song.album, Utf8ToText("专辑"));
    // The lyrics text comes from the local server, so the record is filled through the favourite's
    // stored lyrics link.
    QCOMPARE(f.song.lyricText, Utf8ToText("[00:01.00]第一句"));
    QCOMPARE(f.queue.playMode, RandomPlayMode());
    QCOMPARE(f.window.times->Period(), 0);
    QCOMPARE(f.window.收藏歌曲时钟->Period(), 500);
    QCOMPARE(f.window.WindowWidth(), MainWindow::kNarrowWidth);
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Starlight - Mara"));
    QCOMPARE(f.view.标签2->text(), QStringLiteral("Starlight - Mara"));
    QCOMPARE(f.view.标签4->text(), QStringLiteral("128Kbps"));
    QCOMPARE(f.view.标签5->text(), QStringLiteral("收藏歌曲"));
    QVERIFY(f.HeartShown());
}

void FavouritesTest::randomPlayOnEmptyListDoesNothing() {
    Fixture f;
    f.window.times->SetPeriod(500);
    f.favourites.RandomPlayChosen();
    QVERIFY(f.started.isEmpty());
    QCOMPARE(f.window.times->Period(), 500);
    QVERIFY(f.queue.playMode.isEmpty());
    // Called by the favourites tick on an emptied list: empty texts and an empty link.
    f.favourites.PlayRandomFavourite();
    // Unlike RandomPlayChosen, which returned above without starting anything, this starts once,
    // with an empty link.
    QCOMPARE(f.started, QByteArrayList{QByteArray()});
    QVERIFY(f.song.title.isEmpty());
}

void FavouritesTest::randomPickIsUniform() {
    Fixture f;
    // 400 draws over 4 rows give 100 expected per row. The 50 to 150 window lets a fair pick pass
    // almost always, but fails a pick that never reaches a row or strongly favours one.
    const int rows = 4;
    for (int row = 0; row < rows; ++row) {
        // Only the link is set in each row, because the picks are told apart by the started link
        // alone.
        f.list.InsertRow(row);
        f.list.SetCellText(row, kSongLinkColumn, "http://127.0.0.1:9/" + QByteArray::number(row));
    }
    QMap<QByteArray, int> picks;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) {
        f.favourites.PlayRandomFavourite();
        ++picks[f.started.last()];
    }
    // Every one of the four rows must have been picked at least once.
    QCOMPARE(picks.size(), rows);
    for (int count : picks)
        QVERIFY2(count > 50 && count < 150, "far from a uniform pick");
}

void FavouritesTest::selectedPlayFillsTheSongRecord() {
    Fixture f;
    f.Playing(kStar);
    f.favourites.AddFavourite();
    f.Playing(kRain);
    f.favourites.AddFavourite();
    // Row 0 holds kStar, added first, while kRain is the song playing.
    f.list.SetSelectedRow(0);
    f.favourites.PlaySelectedFavourite();
    // The heart, the download and the copy now act on the song that plays.
    QCOMPARE(f.song.title, QByteArray("Starlight"));
    QCOMPARE(f.song.artist, QByteArray("Mara"));
    QCOMPARE(f.song.pictureUrl, QByteArray("cover/12.png"));
    QCOMPARE(f.started.last(), QByteArray("http://127.0.0.1:9/cover/12.png.mp3"));
    QCOMPARE(f.view.标签2->text(), QStringLiteral("专辑"));
    QCOMPARE(f.view.标签5->text(), QStringLiteral("收藏歌曲"));
    QCOMPARE(f.queue.playMode, RandomPlayMode());
    QCOMPARE(f.window.收藏歌曲时钟->Period(), 500);
    // A heart click now removes the song that plays, not the one before it.
    f.favourites.RemoveFavourite();
    QCOMPARE(f.Titles(), QStringList{QStringLiteral("雨夜")});
}

void FavouritesTest::doubleClickWithoutSelectionPlaysEmptyLink() {
    Fixture f;
    f.Playing(kRain);
    f.favourites.AddFavourite();
    // With no row selected, playing reads empty cells. The next checks show this as one empty link
    // and empty texts.
    f.list.SetSelectedRow(-1);
    f.favourites.PlaySelectedFavourite();
    QCOMPARE(f.started, QByteArrayList{QByteArray()});
    QVERIFY(f.song.title.isEmpty());
    QCOMPARE(f.view.标签1->text(), QString());
}

// While a song is being started, the tick's random favourite is not started at all and a
// double-click is carried out once that start has ended.
void FavouritesTest::nothingStartsInsideASongStart() {
    Fixture f;
    f.Playing(kRain);
    f.favourites.AddFavourite();
    // This is a second Favourites, wired to advance and with an empty save callback; the fixture's
    // own instance has no SongAdvance.
    SongAdvance advance;
    QByteArrayList started;
    Favourites favourites(
        f.list, f.window, f.window, f.window, f.song, f.queue,
        [&](const Text& url) { started << url; }, {}, &advance);
    f.list.SetSelectedRow(0);
    {
        // While starting is alive, a start is in progress. processEvents lets anything already
        // queued run, and still nothing has started.
        const SongAdvance::Starting starting(advance);
        favourites.PlayRandomFavourite();
        favourites.PlaySelectedFavourite();
        QCoreApplication::processEvents();
        QCOMPARE(started, QByteArrayList{});
    }
    // Once the scope ends, the held double-click runs, and QTRY_COMPARE waits for it. A single
    // link shows that the random pick was dropped, not deferred.
    QTRY_COMPARE(started, QByteArrayList{"http://127.0.0.1:9/cover/11.jpg.mp3"});
}

void FavouritesTest::storedLinkPlaysOnlyAsAWebStream_data() {
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QByteArray>("started");
    QTest::newRow("http link") << QByteArray("http://127.0.0.1:9/a.mp3")
                               << QByteArray("http://127.0.0.1:9/a.mp3");
    // A local device path, as a plain path or as a file URL, is not a web stream and starts an
    // empty link instead.
    QTest::newRow("random device: no link") << QByteArray("/dev/urandom") << QByteArray();
    QTest::newRow("zero device as a file URL: no link")
        << QByteArray("file:///dev/zero") << QByteArray();
}

// A favourites file is the user's to edit: its links are held to what the service's are.
void FavouritesTest::storedLinkPlaysOnlyAsAWebStream() {
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, started);
    Fixture f;
    f.Playing(kRain);
    f.song.songLink = link;
    f.favourites.AddFavourite();
    f.list.SetSelectedRow(0);
    f.favourites.PlaySelectedFavourite();
    f.favourites.PlayRandomFavourite();
    // Both play routes apply the same rule, so each of them starts once, with the same result.
    QCOMPARE(f.started, (QByteArrayList{started, started}));
}

namespace {

// A player whose song has just played out, recording what it is asked to open.
class PlayedOutPlayer : public MediaPlayer {
public:
    PlayedOutPlayer() : MediaPlayer(std::shared_ptr<PlayerComponent>()) {}
    int GetPlayState() const override { return 1; }
    void OpenUrl(const Text& url) override { opened << url; }
    // The links passed to OpenUrl, in call order.
    QByteArrayList opened;
};

}  // namespace

void FavouritesTest::favouritesTickAtSongEndPlaysARandomFavourite() {
    QTemporaryDir data;
    auto player = std::make_unique<PlayedOutPlayer>();
    PlayedOutPlayer* recorded = player.get();
    // A whole Program on a temporary data folder, so the tick goes through the real wiring from
    // the timer to the player.
    Program program(
        std::make_unique<ProgramState>(std::make_unique<HttpRequest>(), nullptr, std::move(player)),
        "127.0.0.1:9", data.path());
    ProgramState& state = program.state();
    state.song.title = Utf8ToText("雨夜");
    state.song.songLink = "http://127.0.0.1:9/rain.mp3";
    program.favourites().AddFavourite();
    program.window().收藏歌曲时钟->SetPeriod(500);
    // The tick is emitted directly instead of waiting 500 for the timer.
    emit program.window().收藏歌曲时钟->ticked();
    QCOMPARE(recorded->opened, QByteArrayList{"http://127.0.0.1:9/rain.mp3"});
    QCOMPARE(state.queue.playMode, RandomPlayMode());
    QCOMPARE(program.window().收藏歌曲时钟->Period(), 500);  // stopped, then started again
    QCOMPARE(program.window().times->Period(), 0);
}

QTEST_MAIN(FavouritesTest)
#include "tst_favourites.moc"
