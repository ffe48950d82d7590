// How one song follows another: no start inside a start, choices made meanwhile carried out after
// it, and the automatic advance held back after songs that fail one after another. On a clock of
// the test's own.
#include <QCoreApplication>
#include <QTest>

#include "platform/CodePage.h"
#include "service/SongAdvance.h"

using namespace lumora;

namespace {

struct Announced {
    int failedSongs;
    int waitSeconds;
    bool operator==(const Announced&) const = default;
};

// A SongAdvance on a hand-moved clock that records what it announces.
struct Fixture {
    qint64 nowMs = 1000;
    QList<Announced> announced;
    SongAdvance advance{[this](int failed, int seconds) {
                            announced.append({failed, seconds});
                        },
                        [this] { return nowMs; }};

    // One song started and over without ever playing; true when the next may follow at once.
    bool FailedSong() {
        { const SongAdvance::Starting starting(advance); }
        return advance.AdvanceDue();
    }
};

}  // namespace

Q_DECLARE_METATYPE(Announced)

class TestSongAdvance : public QObject {
    Q_OBJECT
private slots:
    void waitAfter_data();
    void waitAfter();
    void failuresInARowHoldTheAdvanceBack();
    void aSongThatPlaysEndsTheWaiting();
    void aSongThatPlayedToItsEndIsNoFailure();
    void startsInsideAStartCountAsOne();
    void choiceDuringAStartIsCarriedOutAfterIt();
    void waitTip();
};

void TestSongAdvance::waitAfter_data() {
    QTest::addColumn<int>("failedSongs");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("no failure") << 0 << 0;
    QTest::newRow("one failed song: the next at once") << 1 << 0;
    QTest::newRow("two in a row: 1 s") << 2 << 1000;
    QTest::newRow("three: 2 s") << 3 << 2000;
    QTest::newRow("four: 4 s") << 4 << 4000;
    QTest::newRow("seven: 32 s") << 7 << 32000;
    QTest::newRow("eight: capped at a minute") << 8 << 60000;
    QTest::newRow("thousands: still a minute") << 5000 << 60000;
}

void TestSongAdvance::waitAfter() {
    QFETCH(int, failedSongs);
    QFETCH(int, waitMs);
    QCOMPARE(SongAdvance::WaitAfter(failedSongs), waitMs);
}

void TestSongAdvance::failuresInARowHoldTheAdvanceBack() {
    Fixture f;
    QVERIFY(f.FailedSong());  // the first failed song is skipped at once
    QVERIFY(f.announced.isEmpty());
    QVERIFY(!f.FailedSong());  // the second: 1 s
    QCOMPARE(f.announced, (QList<Announced>{{2, 1}}));
    f.nowMs += 999;
    QVERIFY(!f.advance.AdvanceDue());
    f.nowMs += 1;
    QVERIFY(f.advance.AdvanceDue());
    QVERIFY(!f.FailedSong());  // the third: 2 s, and the end of the first wait announced
    QCOMPARE(f.announced, (QList<Announced>{{2, 1}, {0, 0}, {3, 2}}));
    f.nowMs += 1999;
    QVERIFY(!f.advance.AdvanceDue());
    f.nowMs += 1;
    QVERIFY(f.advance.AdvanceDue());
    QCOMPARE(f.advance.FailedSongs(), 3);
}

void TestSongAdvance::aSongThatPlaysEndsTheWaiting() {
    Fixture f;
    for (int i = 0; i < 5; ++i)
        f.FailedSong();
    f.nowMs += 60000;
    { const SongAdvance::Starting starting(f.advance); }
    f.advance.SongPlaying();
    QCOMPARE(f.advance.FailedSongs(), 0);
    // It played and ended: the next song follows at once, and a failure after it is a first.
    QVERIFY(f.advance.AdvanceDue());
    QVERIFY(f.FailedSong());
    QCOMPARE(f.advance.FailedSongs(), 1);
}

void TestSongAdvance::aSongThatPlayedToItsEndIsNoFailure() {
    Fixture f;
    f.FailedSong();
    { const SongAdvance::Starting starting(f.advance); }
    f.advance.SongPlaying();
    QVERIFY(f.advance.AdvanceDue());
    QVERIFY(f.advance.AdvanceDue());  // asked again at the next tick: still due, still no failure
    QCOMPARE(f.advance.FailedSongs(), 0);
    QVERIFY(f.announced.isEmpty());
}

void TestSongAdvance::startsInsideAStartCountAsOne() {
    Fixture f;
    QVERIFY(!f.advance.Busy());
    {
        const SongAdvance::Starting outer(f.advance);
        {
            const SongAdvance::Starting inner(f.advance);
            QVERIFY(f.advance.Busy());
        }
        QVERIFY(f.advance.Busy());
    }
    QVERIFY(!f.advance.Busy());
    QVERIFY(f.advance.AdvanceDue());
    QCOMPARE(f.advance.FailedSongs(), 1);
}

void TestSongAdvance::choiceDuringAStartIsCarriedOutAfterIt() {
    Fixture f;
    QStringList ran;
    QVERIFY(!f.advance.LaterIfBusy([&] { ran << "now"; }));
    QVERIFY(ran.isEmpty());  // not busy: the caller starts itself
    {
        const SongAdvance::Starting starting(f.advance);
        QVERIFY(f.advance.LaterIfBusy([&] { ran << "first"; }));
        QVERIFY(f.advance.LaterIfBusy([&] { ran << "latest"; }));
        QCoreApplication::processEvents();
        QVERIFY(ran.isEmpty());  // nothing inside the start
    }
    QVERIFY(ran.isEmpty());  // nor from the end of the start itself: from the event loop
    QTRY_COMPARE(ran, QStringList{"latest"});
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList{"latest"});
}

void TestSongAdvance::waitTip() {
    QCOMPARE(AdvanceWaitTip(3, 2), Utf8ToText("3首失败，2秒后换歌"));
    QCOMPARE(AdvanceWaitTip(12, 60), Utf8ToText("12首失败，60秒后换歌"));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestSongAdvance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_songadvance.moc"
