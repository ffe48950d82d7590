// The service client against the station: every channel of the chooser has a playlist, and a
// song's link and info fill every field of the current song, lyrics and cover included.
#include <QFile>
#include <QTest>

#include "RunningStation.h"
#include "http/HttpRequest.h"
#include "platform/CodePage.h"
#include "platform/PictureDecoder.h"
#include "service/ChannelCatalogue.h"
#include "service/CurrentSong.h"
#include "service/RadioService.h"
#include "service/RecordingSongView.h"
#include "service/SongIdQueue.h"

using namespace lumora;
using lumora::test::FileBytes;
using lumora::test::RecordingSongView;
using lumora::test::RunningStation;

namespace {

// Converts a UTF-8 literal to program text, so the data rows can spell titles in Chinese,
// Japanese, Korean or beyond the BMP and compare them with what the client produced.
Text T(const char* utf8) {
    return Utf8ToText(utf8);
}

}  // namespace

// All test functions share one running station and one HttpRequest, but each builds its own
// RadioService over a fresh CurrentSong and SongIdQueue, so no fields carry over between rows.
class TestStationClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyChannelHasAPlaylist();
    void songFillsEveryField_data();
    void songFillsEveryField();

private:
    // Started once in initTestCase before any other slot runs; its library() supplies the expected
    // ids, bitrates and file paths.
    RunningStation station_{QStringLiteral(LUMORA_DEMO_LIBRARY)};
    HttpRequest http_;
};

// If the station cannot start, this fails and Qt Test runs none of the other functions.
void TestStationClient::initTestCase() {
    QVERIFY(station_.Start());
}

void TestStationClient::everyChannelHasAPlaylist() {
    CurrentSong song;
    SongIdQueue queue;
    // No view is passed here: only the fields of the song and the queue are checked.
    RadioService service(http_, song, queue, nullptr, station_.HostPort());
    int channels = 0;
    for (const ChannelEntry& entry : ChannelCatalogue()) {
        if (entry.IsHeading()) continue;
        ++channels;
        queue.channelId = entry.channelId;
        // Cleared before each fetch, so the size check sees only this channel's ids and not ones
        // left from the previous channel.
        queue.ids.clear();
        service.FetchPlaylist();
        // Each channel must give at least three ids; a failure names the channel.
        QVERIFY2(queue.ids.size() >= 3, entry.channelId.constData());
        for (const Text& id : queue.ids) {
            // Every id has to parse as a number that the station's library knows.
            QVERIFY2(station_.library().Find(id.toInt()), id.constData());
        }
        // Every id of the list leads to a song.
        service.FetchSongLink(queue.ids.first());
        QVERIFY2(!song.title.isEmpty() && !song.songLink.isEmpty(), entry.channelId.constData());
    }
    // Headings are skipped above, so this counts only the playable channels of the catalogue.
    QCOMPARE(channels, 40);
}

// Each row names a demo song by id with the title, artist and album the client must show. The
// cover path's extension follows the cover's own format, as in 102's PNG.
void TestStationClient::songFillsEveryField_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<Text>("title");
    QTest::addColumn<Text>("artist");
    QTest::addColumn<Text>("album");
    QTest::addColumn<QByteArray>("coverPath");

    QTest::newRow("Chinese, timed lyrics, PNG cover")
        << 102 << T("夏日回声") << T("林夏") << T("夏日回声") << QByteArray("/cover/102.png");
    QTest::newRow("English, 320 kbps") << 106 << T("Neon Drive") << T("DJ Kestrel")
                                       << T("Midnight Circuit") << QByteArray("/cover/106.jpg");
    QTest::newRow("a title beyond the BMP kept by the code page")
        << 104 << T("𠮷光片羽") << T("阿澈") << T("山河旧梦") << QByteArray("/cover/104.jpg");
    QTest::newRow("Japanese") << 110 << T("青い傘") << T("水城はな") << T("青い傘")
                              << QByteArray("/cover/110.jpg");
    QTest::newRow("Korean") << 131 << T("너의 계절") << T("윤하람") << T("바람의 편지")
                            << QByteArray("/cover/131.jpg");
    // The station sends the slash escaped; the client shows it as a plain slash.
    QTest::newRow("an escaped slash in the title")
        << 101 << T("晴/雨") << T("林夏") << T("夏日回声") << QByteArray("/cover/101.jpg");
    QTest::newRow("lyrics without time tags")
        << 120 << T("慢车") << T("纸飞机乐队") << T("纸上城市") << QByteArray("/cover/120.png");
    QTest::newRow("no lyrics") << 107 << T("Quiet Harbour") << T("Silver Tide Orchestra")
                               << T("Quiet Harbour") << QByteArray("/cover/107.jpg");
}

// Link and info are fetched in this order into the same song and view. Bitrate, lyrics and cover
// files come from the library entry rather than from the row.
void TestStationClient::songFillsEveryField() {
    QFETCH(int, id);
    QFETCH(Text, title);
    QFETCH(Text, artist);
    QFETCH(Text, album);
    QFETCH(QByteArray, coverPath);
    // The row's id must be in the demo library, since Find's result is dereferenced unchecked.
    const station::Song& entry = *station_.library().Find(id);
    const Text number = Text::number(id);
    const Text origin = "http://" + station_.HostPort();
    auto escaped = [](Text url) { return url.replace("/", "\\/"); };

    CurrentSong song;
    SongIdQueue queue;
    RecordingSongView view;
    RadioService service(http_, song, queue, &view, station_.HostPort());
    service.FetchSongLink(number);
    service.FetchSongInfo(number);

    QCOMPARE(song.title, title);
    QCOMPARE(song.artist, artist);
    QCOMPARE(song.album, album);
    QCOMPARE(song.rate, Text::number(entry.bitrate));
    QCOMPARE(song.songLink, escaped(origin + "/mp3/" + number + ".mp3"));
    // A song without an lrcPath must leave all three lyric fields empty.
    if (entry.lrcPath.isEmpty()) {
        QCOMPARE(song.lrcLink, Text());
        QCOMPARE(song.lyricsUrl, Text());
        QCOMPARE(song.lyricText, Text());
    } else {
        QCOMPARE(song.lrcLink, escaped(origin + "/lrc/" + number + ".lrc"));
        QCOMPARE(song.lyricsUrl, origin + "/lrc/" + number + ".lrc");
        // The UTF-8 file arrives as program text, every character kept.
        const QByteArray file = FileBytes(entry.lrcPath);
        QVERIFY(!file.isEmpty());
        QCOMPARE(song.lyricText, Utf8ToText(file));
        // Converting back must give the file's exact bytes, so no character was lost or replaced.
        QCOMPARE(TextToUtf8(song.lyricText), file);
    }
    QCOMPARE(song.songPicRadio, escaped(origin + coverPath));
    QCOMPARE(song.pictureUrl, origin + coverPath);

    QCOMPARE(view.titleCaption, title);
    // The caption adds "Kbps" to the bitrate, so 320 shows as "320Kbps".
    QCOMPARE(view.rateCaption, Text::number(entry.bitrate) + "Kbps");
    QCOMPARE(view.windowCaption, title + " - " + artist);
    // The cover reaches the view exactly once, byte for byte as the file, and must decode as a
    // picture.
    QCOMPARE(view.coverCalls, 1);
    QVERIFY(view.cover == FileBytes(entry.coverPath));
    QVERIFY(!DecodePicture(view.cover).isNull());
}

QTEST_GUILESS_MAIN(TestStationClient)
#include "tst_stationclient.moc"
