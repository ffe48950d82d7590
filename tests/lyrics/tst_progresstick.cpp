// The progress tick over the play states: the update while playing (time caption, bar width,
// lyric line or status text in the label and on the strip), nothing while paused or buffering,
// and stopping its own timer before starting the next song when the song is over.
#include <QTest>

#include "lyrics/LyricLookup.h"
#include "lyrics/ProgressTick.h"
#include "lyrics/ProgressView.h"
#include "platform/CodePage.h"
#include "player/MediaPlayer.h"
#include "service/CurrentSong.h"
#include "service/SongAdvance.h"

using namespace lumora;

namespace {

// A player without a component whose readings come from lists, one value per call (the last one
// repeats), so the order of the tick's readings shows.
class ScriptedPlayer : public MediaPlayer {
public:
    // Each list is handed out one value per call, so a row can give the first and second reading
    // of a tick different values.
    ScriptedPlayer(int state, QList<double> positions, QList<double> durations)
        : MediaPlayer(nullptr),
          state_(state),
          positions_(std::move(positions)),
          durations_(std::move(durations)) {}
    // Every call gives the one state from the row, so a single Tick sees one play state however
    // often it asks.
    int GetPlayState() const override { return state_; }
    double GetPosition() const override { return Next(positions_, positionReads_); }
    double GetDuration() const override { return Next(durations_, durationReads_); }

private:
    // An empty list reads 0, which the rows with no readings rely on. Otherwise the index is the
    // read count capped at the last element: for {10, 75} the reads give 10, 75, 75, and so on.
    static double Next(const QList<double>& values, int& reads) {
        if (values.isEmpty()) return 0;
        return values.at(std::min<qsizetype>(reads++, values.size() - 1));
    }
    int state_;
    QList<double> positions_;
    QList<double> durations_;
    // These are mutable because the getters they count are const.
    mutable int positionReads_ = 0;
    mutable int durationReads_ = 0;
};

// Writes down every control write, in order, as UTF-8.
class RecordingProgressView : public ProgressView {
public:
    // Each entry is prefixed with the name of the control written, so the expected lists show
    // which control got what and in what order.
    void SetTimeCaption(const Text& caption) override { Log("标签3 ", caption); }
    void SetProgressWidth(int width) override { log.append("进度条_绿 " + QString::number(width)); }
    // Gives the last caption written, or 当前暂无歌词 until the tick writes one.
    Text LyricCaption() const override { return lyricCaption_; }
    void SetLyricCaption(const Text& caption) override {
        lyricCaption_ = caption;
        Log("标签2 ", caption);
    }
    // The progress is appended as a number after a space, so a strip write at progress 0 is logged
    // as "... 0".
    void SetStripText(const Text& text, double progress) override {
        Log("SetText ", text + " " + QByteArray::number(progress));
    }
    QStringList log;

private:
    // Both the prefix and the text go through UTF-8, so Chinese entries compare equal to the
    // QString literals in the data rows.
    void Log(const char* what, const Text& text) {
        log.append(QString::fromUtf8(what) + QString::fromUtf8(TextToUtf8(text)));
    }
    Text lyricCaption_ = Utf8ToText("当前暂无歌词");
};

// A title tag and two timed lines with CRLF ends. The rows expect a shown line to keep its "\r\n".
const char* const kExample = "[ti:Song]\r\n[00:12.50]First line\r\n[01:15.00]Second line\r\n";

}  // namespace

class TestProgressTick : public QObject {
    Q_OBJECT
private slots:
    void tick_data();
    void tick();
    void noAdvanceWhileASongIsBeingStarted();
    void advanceWaitsAfterFailedSongsInARow();
    void aTickInsideTheNextSongDoesNothing();
};

namespace {

// A player whose play state the test sets.
class StatePlayer : public MediaPlayer {
public:
    // The state starts at 0, which the data rows treat as the song being over.
    StatePlayer() : MediaPlayer(nullptr) {}
    int GetPlayState() const override { return state; }
    int state = 0;
};

// A tick over a StatePlayer and a SongAdvance on a clock of the test's own, counting what it
// starts and stops.
struct AdvanceFixture {
    // The test's clock, in milliseconds. SongAdvance reads it through the lambda, and the tests
    // move it by hand.
    qint64 nowMs = 0;
    // The clock lambda captures this and reads nowMs. nowMs is declared above, so it is already
    // set up when advance is built.
    SongAdvance advance{{}, [this] { return nowMs; }};
    StatePlayer player;
    CurrentSong song;
    RecordingProgressView view;
    // stops counts calls of the tick's first callback and nextSongs counts calls of its second.
    int stops = 0;
    int nextSongs = 0;
    // A hook run inside the next-song callback while its Starting guard is alive. It lets a test
    // tick from within a song start.
    std::function<void()> duringNextSong;
    // Declared last, so the player, song, view and advance it is given are all built before it.
    ProgressTick tick{player,
                      song,
                      view,
                      [this] { ++stops; },
                      [this] {
                          // The guard is held for the whole callback, as while a song is being
                          // started. The first test shows that a tick under such a guard neither
                          // stops nor asks for a song.
                          const SongAdvance::Starting starting(advance);
                          ++nextSongs;
                          if (duringNextSong) duringNextSong();
                      },
                      &advance};
};

}  // namespace

// With state 0, a tick inside the guard's scope does nothing. The same tick after the scope ends
// stops the timer once and asks for the next song once.
void TestProgressTick::noAdvanceWhileASongIsBeingStarted() {
    AdvanceFixture f;
    {
        const SongAdvance::Starting starting(f.advance);
        f.tick.Tick();  // the song being started reads as nothing loaded yet
    }
    QCOMPARE(f.stops, 0);
    QCOMPARE(f.nextSongs, 0);
    f.tick.Tick();
    QCOMPARE(f.stops, 1);
    QCOMPARE(f.nextSongs, 1);
}

// Timeline on the fixture clock. The tick at 0 ms asks for a song at once. The tick that finds it
// failed starts a wait. At 999 ms there is still nothing, and at 1000 ms the next song is asked
// for. stops staying at 1 shows that ticks during the wait do not stop the timer again.
void TestProgressTick::advanceWaitsAfterFailedSongsInARow() {
    AdvanceFixture f;
    f.tick.Tick();  // no song yet: the first counts as failed, the next follows at once
    f.tick.Tick();  // the second fails too: a second's wait
    QCOMPARE(f.nextSongs, 1);
    f.nowMs += 999;
    f.tick.Tick();
    QCOMPARE(f.nextSongs, 1);
    QCOMPARE(f.stops, 1);
    f.nowMs += 1;
    f.tick.Tick();
    QCOMPARE(f.nextSongs, 2);
    // This one plays, then ends: the next follows at once, and the count starts again.
    f.player.state = 3;
    f.tick.Tick();
    f.player.state = 1;
    f.tick.Tick();
    QCOMPARE(f.nextSongs, 3);
    QCOMPARE(f.advance.FailedSongs(), 0);
}

// The next-song callback ticks again, up to four times deep. depth 1 and single counts show that
// none of those inner ticks stopped the timer or started another song. The cap only bounds the
// recursion if they did.
void TestProgressTick::aTickInsideTheNextSongDoesNothing() {
    AdvanceFixture f;
    int depth = 0;
    f.duringNextSong = [&] {
        ++depth;
        if (depth < 5) f.tick.Tick();  // a tick due while the next song's playlist is scanned
    };
    f.tick.Tick();
    QCOMPARE(depth, 1);
    QCOMPARE(f.nextSongs, 1);
    QCOMPARE(f.stops, 1);
}

void TestProgressTick::tick_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<double>>("positions");
    QTest::addColumn<QList<double>>("durations");
    QTest::addColumn<QString>("lyrics");
    QTest::addColumn<QStringList>("log");

    const QString example = QString::fromUtf8(kExample);
    // The log a finished song must give: the stop callback logs first, then the next-song
    // callback.
    const QStringList songOver{"times 0", "PlayNextInQueue"};
    // States 0, 1 and 10 each count as the song being over. The readings given in row 1 do not
    // change that.
    QTest::newRow("0 undefined: timer stopped, then next song")
        << 0 << QList<double>{} << QList<double>{} << example << songOver;
    QTest::newRow("1 stopped: timer stopped, then next song")
        << 1 << QList<double>{75} << QList<double>{222} << example << songOver;
    QTest::newRow("10 ready: timer stopped, then next song")
        << 10 << QList<double>{} << QList<double>{} << example << songOver;
    // States 2, 6 and 9 write nothing at all, although readings are given.
    QTest::newRow("2 paused: nothing")
        << 2 << QList<double>{75} << QList<double>{222} << example << QStringList();
    QTest::newRow("6 buffering: nothing")
        << 6 << QList<double>{75} << QList<double>{222} << example << QStringList();
    QTest::newRow("9 opening: nothing")
        << 9 << QList<double>{75} << QList<double>{222} << example << QStringList();
    // Worked numbers: 75.4 s shows as 01:15 and 222.9 s as 03:42. The bar is 131 of a 390-wide
    // full bar: 75 / 222 × 390 ≈ 131.8, cut down. Second 75 matches the [01:15.00] tag, so that
    // line goes to both the label and the strip.
    QTest::newRow("3 worked example: time, bar, line in label and strip")
        << 3 << QList<double>{75.4} << QList<double>{222.9} << example
        << QStringList{"标签3 01:15 | 03:42", "进度条_绿 131", "标签2 Second line\r\n",
                       "SetText Second line\r\n 0"};
    // 13 s gives a bar of 22 (13 / 222 × 390 ≈ 22.8). No tag starts in second 13, so the label and
    // strip are not written, although [00:12.50] has passed.
    QTest::newRow("3 at a second without a tag: label and strip kept")
        << 3 << QList<double>{13} << QList<double>{222} << example
        << QStringList{"标签3 00:13 | 03:42", "进度条_绿 22"};
    // The bar is 0 and not 1. The rows fit whole seconds: 0.7 s counts as 0, whereas 0.7 / 200.2 ×
    // 390 would be about 1.36.
    QTest::newRow("3 at 0.7 of 200.2 s: 00:00 | 03:20, bar 0")
        << 3 << QList<double>{0.7} << QList<double>{200.2} << example
        << QStringList{"标签3 00:00 | 03:20", "进度条_绿 0"};
    // 100 of 200 s gives half of the full width of 390.
    QTest::newRow("3 half way: bar 195") << 3 << QList<double>{100} << QList<double>{200} << example
                                         << QStringList{"标签3 01:40 | 03:20", "进度条_绿 195"};
    QTest::newRow("3 at the end: bar 390")
        << 3 << QList<double>{200} << QList<double>{200} << example
        << QStringList{"标签3 03:20 | 03:20", "进度条_绿 390"};
    // 300 / 200 × 390 = 585: the width can go past the full bar.
    QTest::newRow("3 past the end: bar not clamped")
        << 3 << QList<double>{300} << QList<double>{200} << example
        << QStringList{"标签3 05:00 | 03:20", "进度条_绿 585"};
    // A duration of 0 gives a total of 00:00 and a bar of 0, with no division by zero showing.
    QTest::newRow("3 without a duration: total 00:00, bar 0")
        << 3 << QList<double>{42} << QList<double>{0} << example
        << QStringList{"标签3 00:42 | 00:00", "进度条_绿 0"};
    // Minutes are not folded into hours: 3725 s is 62 × 60 + 5, and 4000 s is 66:40. The bar is
    // 3725 / 4000 × 390 ≈ 363.2, cut to 363.
    QTest::newRow("3 at 3725 s: 62:05")
        << 3 << QList<double>{3725} << QList<double>{4000} << example
        << QStringList{"标签3 62:05 | 66:40", "进度条_绿 363"};
    // The bar comes from the first pair of readings (10 / 20 gives 195). The time caption and the
    // lyric line come from the second pair (75 and 222), although the caption is logged first.
    QTest::newRow("3 bar from the first readings, texts from the second")
        << 3 << QList<double>{10, 75} << QList<double>{20, 222} << example
        << QStringList{"标签3 01:15 | 03:42", "进度条_绿 195", "标签2 Second line\r\n",
                       "SetText Second line\r\n 0"};
    // An empty lyric text puts 当前暂无歌词 in both the label and the strip.
    QTest::newRow("3 without lyrics: 当前暂无歌词")
        << 3 << QList<double>{75} << QList<double>{222} << QString()
        << QStringList{"标签3 01:15 | 03:42", "进度条_绿 131", "标签2 当前暂无歌词",
                       "SetText 当前暂无歌词 0"};
    // This exact text is treated like no lyrics.
    QTest::newRow("3 with the no-match text: 当前暂无歌词")
        << 3 << QList<double>{75} << QList<double>{222} << QStringLiteral("没有匹配到歌词.")
        << QStringList{"标签3 01:15 | 03:42", "进度条_绿 131", "标签2 当前暂无歌词",
                       "SetText 当前暂无歌词 0"};
    // Text with no time tag puts 当前歌词不支持滚动 in the label and strip.
    QTest::newRow("3 with plain words: 当前歌词不支持滚动")
        << 3 << QList<double>{75} << QList<double>{222} << QStringLiteral("plain words at 01:15")
        << QStringList{"标签3 01:15 | 03:42", "进度条_绿 131", "标签2 当前歌词不支持滚动",
                       "SetText 当前歌词不支持滚动 0"};
    // Second 75 picks the [01:15.20] line over [01:14.00], so the match is by whole second.
    QTest::newRow("3 with Chinese lines")
        << 3 << QList<double>{75} << QList<double>{222}
        << QStringLiteral("[01:14.00]上一句\r\n[01:15.20]这一句\r\n")
        << QStringList{"标签3 01:15 | 03:42", "进度条_绿 131", "标签2 这一句\r\n",
                       "SetText 这一句\r\n 0"};
    // A NaN position reads as 0 s, so the bar is 0, and no lyric is written.
    QTest::newRow("3 with a reading that is no number: 0")
        << 3 << QList<double>{std::nan("")} << QList<double>{222} << example
        << QStringList{"标签3 00:00 | 03:42", "进度条_绿 0"};
}

// The callbacks log into the same view log, so their order among the control writes shows. No
// SongAdvance is passed here.
void TestProgressTick::tick() {
    QFETCH(int, state);
    QFETCH(QList<double>, positions);
    QFETCH(QList<double>, durations);
    QFETCH(QString, lyrics);
    QFETCH(QStringList, log);

    const ScriptedPlayer player(state, positions, durations);
    CurrentSong song;
    song.lyricText = StringToText(lyrics);
    RecordingProgressView view;
    ProgressTick tick(
        player, song, view, [&] { view.log.append("times 0"); },
        [&] { view.log.append("PlayNextInQueue"); });
    tick.Tick();
    QCOMPARE(view.log, log);
}

QTEST_APPLESS_MAIN(TestProgressTick)
#include "tst_progresstick.moc"
