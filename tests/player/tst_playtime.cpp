// The player's own arithmetic: time texts and bit rates, and a player without a component.
#include <QTest>
#include <climits>

#include "platform/CodePage.h"
#include "player/MediaPlayer.h"

using namespace lumora;

// Each check runs on MediaPlayer(nullptr), which needs no component and no application object.
class TestPlayTime : public QObject {
    Q_OBJECT
private slots:
    void formatTime_data();
    void formatTime();
    void parseTime_data();
    void parseTime();
    void bitrateText_data();
    void bitrateText();
    void withoutComponentEverythingIsSilent();
};

// Minutes are seconds/60 with no upper limit and seconds are padded to two digits, e.g. INT_MAX =
// 35791394*60 + 7 gives "35791394:07".
void TestPlayTime::formatTime_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0 << QByteArray("00:00");
    QTest::newRow("last second of the first minute") << 59 << QByteArray("00:59");
    QTest::newRow("one minute") << 60 << QByteArray("01:00");
    QTest::newRow("ten minutes five") << 605 << QByteArray("10:05");
    QTest::newRow("minutes not limited to 59") << 3725 << QByteArray("62:05");
    QTest::newRow("three-digit minutes") << 6000 << QByteArray("100:00");
    QTest::newRow("largest int") << INT_MAX << QByteArray("35791394:07");
    // A negative value is not split into minutes: the minutes read 00, and the whole value follows
    // the padding zero, with no overflow even at INT_MIN.
    QTest::newRow("negative stays seconds, zero in front") << -5 << QByteArray("00:0-5");
    QTest::newRow("smallest int") << INT_MIN << QByteArray("00:0-2147483648");
}

void TestPlayTime::formatTime() {
    QFETCH(int, seconds);
    QFETCH(QByteArray, text);
    QCOMPARE(MediaPlayer(nullptr).FormatTime(seconds), text);
}

// Only the first five characters are used; each side of the colon is read as a leading integer and
// combined as minutes*60 + seconds. So "1:234567" gives 60 + 234 = 294 and "-1:+3" gives -60 + 3 =
// -57.
void TestPlayTime::parseTime_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("seconds");
    QTest::newRow("minutes and seconds") << QByteArray("03:25") << 205;
    QTest::newRow("cut to five characters") << QByteArray("12:34:56") << 754;
    QTest::newRow("cut inside the seconds") << QByteArray("1:234567") << 294;
    QTest::newRow("no colon") << QByteArray("7") << 0;
    // The first five characters "12345" contain no colon, so the text reads as zero even though a
    // colon follows later.
    QTest::newRow("colon beyond the fifth character") << QByteArray("12345:06") << 0;
    QTest::newRow("letters") << QByteArray("ab:cd") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    // Leading blanks are skipped on each side, so " 1: 2" gives 60 + 2 = 62.
    QTest::newRow("blanks skipped") << QByteArray(" 1: 2") << 62;
    QTest::newRow("signs") << QByteArray("-1:+3") << -57;
    QTest::newRow("digits then junk") << QByteArray("2x:9y") << 129;
    QTest::newRow("empty minutes") << QByteArray(":30") << 30;
    QTest::newRow("empty seconds") << QByteArray("5:") << 300;
    QTest::newRow("seconds above 59 counted") << QByteArray("99:99") << 6039;
    QTest::newRow("Chinese text") << Utf8ToText("三:四") << 0;
    // Five characters, not five bytes: a two-byte character counts once.
    QTest::newRow("two-byte character first: both digits of the seconds kept")
        << Utf8ToText("时1:34") << 34;
    QTest::newRow("two-byte character first: seconds cut after the fifth character")
        << Utf8ToText("分1:234") << 23;
    QTest::newRow("two two-byte characters: the colon still among the five")
        << Utf8ToText("分秒1:7") << 7;
}

void TestPlayTime::parseTime() {
    QFETCH(QByteArray, text);
    QFETCH(int, seconds);
    QCOMPARE(MediaPlayer(nullptr).ParseTime(text), seconds);
}

// The bit count is read as a number, divided by 1000 and rounded down; anything that is
// unreadable, empty or infinite gives 0.
void TestPlayTime::bitrateText_data() {
    QTest::addColumn<QByteArray>("bits");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("128000") << QByteArray("128000") << QByteArray("128 kbit/sec");
    QTest::newRow("rounded down") << QByteArray("127999") << QByteArray("127 kbit/sec");
    QTest::newRow("fraction") << QByteArray("64000.4") << QByteArray("64 kbit/sec");
    // This value is within rounding error of 3000 and reads as 3, while 2999.999 is clearly below
    // and floors to 2.
    QTest::newRow("a hair below a whole number")
        << QByteArray("2999.9999999999995") << QByteArray("3 kbit/sec");
    QTest::newRow("clearly below a whole number")
        << QByteArray("2999.999") << QByteArray("2 kbit/sec");
    QTest::newRow("below a thousand") << QByteArray("999") << QByteArray("0 kbit/sec");
    QTest::newRow("empty") << QByteArray() << QByteArray("0 kbit/sec");
    QTest::newRow("not a number") << QByteArray("fast") << QByteArray("0 kbit/sec");
    QTest::newRow("infinity") << QByteArray("inf") << QByteArray("0 kbit/sec");
    // Negative zero prints as "0", never "-0".
    QTest::newRow("negative zero") << QByteArray("-0") << QByteArray("0 kbit/sec");
    // 1e18 / 1000 is printed as the plain integer 1000000000000000, not in exponent form.
    QTest::newRow("huge, no overflow")
        << QByteArray("1e18") << QByteArray("1000000000000000 kbit/sec");
}

void TestPlayTime::bitrateText() {
    QFETCH(QByteArray, bits);
    QFETCH(QByteArray, text);
    QCOMPARE(BitrateText(bits), text);
}

// Creation of the component failed: every operation is silent and reads give empty values.
void TestPlayTime::withoutComponentEverythingIsSilent() {
    // No component exists, so each call below must return without effect; setters, transport and
    // hosting are all tried before anything is read.
    MediaPlayer player(nullptr);
    player.InitHosting();
    player.OpenUrl("http://127.0.0.1:1/a.mp3");
    player.SetVolume("37");
    player.SetPlayCount("2");
    player.ToggleMute();
    player.Play();
    player.Pause();
    player.SetPosition("10");
    player.Stop();
    // With nothing loaded, the state and both times read zero and the status text is empty.
    QCOMPARE(player.GetPlayState(), 0);
    QCOMPARE(player.GetPosition(), 0.0);
    QCOMPARE(player.GetDuration(), 0.0);
    QCOMPARE(player.GetPlayerStatus(), Text());
    // The tag getters give the same placeholder texts a stream without those tags shows.
    QCOMPARE(player.GetTitle(), Utf8ToText("未知标题"));
    QCOMPARE(player.GetAuthor(), Utf8ToText("未知作者"));
    QCOMPARE(player.GetCopyright(), Utf8ToText("未知版权"));
    QCOMPARE(player.GetMediaType(), Utf8ToText("未知类型"));
    // The same text BitrateText gives for an empty bit count.
    QCOMPARE(player.GetBitrate(), Text("0 kbit/sec"));
    QCOMPARE(player.GetBufferingCount(), Text());
    QCOMPARE(player.GetBufferingProgress(), Text());
    // Copying a player without a component gives another player without one, still reading state
    // 0.
    const std::unique_ptr<MediaPlayer> copy = player.Copy();
    QCOMPARE(copy->GetPlayState(), 0);
}

QTEST_APPLESS_MAIN(TestPlayTime)
#include "tst_playtime.moc"
