// The song as desktop media controls read it: lyric files become plain lines (time tags and tag
// lines gone, the words kept whatever their script), the metadata map holds each key with the
// type controls expect (an object path, a list of artists, microseconds as a 64-bit number), and
// the cover file follows the picture in sight.
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <limits>

#include "mpris/CoverFile.h"
#include "mpris/TrackMetadata.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"

using namespace lumora;

class TrackMetadataTest : public QObject {
    Q_OBJECT
private slots:
    void plainLyrics_data();
    void plainLyrics();
    void microseconds_data();
    void microseconds();
    void metadata_data();
    void metadata();
    void coverFileByKind_data();
    void coverFileByKind();
    void coverFileFollowsThePicture();
};

// Each row gives the lyric bytes as UTF-8 and the exact text expected back; rows whose expected
// text is empty check the cases where nothing is left to show.
void TrackMetadataTest::plainLyrics_data() {
    QTest::addColumn<QByteArray>("lyricsUtf8");
    QTest::addColumn<QString>("plain");

    // Both lines start with a time tag, so only their words remain, joined by a single newline and
    // with the trailing newline gone.
    QTest::newRow("time tags removed, words kept")
        << QByteArray("[00:01.00]晴天\n[00:05.50]Rain\n") << QStringLiteral("晴天\nRain");
    // Two leading time tags on one line still yield the words once, not one copy per tag.
    QTest::newRow("several tags on one line: the words once")
        << QByteArray("[00:12.00][01:10.25]副歌\n") << QStringLiteral("副歌");
    // Tags without hundredths, with an extra colon field, or with three-digit minutes and three
    // fractional digits all count as time tags.
    QTest::newRow("tags without hundredths or with a colon before them")
        << QByteArray("[01:02]one\n[1:03:45]two\n[123:04.567]three")
        << QStringLiteral("one\ntwo\nthree");
    // Lines that are only a tag such as title, artist, album, author or offset are dropped whole,
    // including one whose value holds a slash.
    QTest::newRow("tag lines left out")
        << QByteArray("[ti:晴/雨]\n[ar:林夏]\n[al:夏日回声]\n[by:x]\n[offset:+100]\n[00:01.00]a")
        << QStringLiteral("a");
    // The carriage returns are stripped along with the tag line, so the result uses bare newlines.
    QTest::newRow("CRLF line ends")
        << QByteArray("[ti:t]\r\n[00:01.00]a\r\n[00:02.00]b\r\n") << QStringLiteral("a\nb");
    // The empty lyric lines at the start and end are dropped, but the one between a and b stays,
    // giving "a\n\nb".
    QTest::newRow("blank lines kept inside, dropped at the ends")
        << QByteArray("[00:00.00]\n[00:01.00]a\n[00:02.00]\n[00:03.00]b\n[00:04.00]\n")
        << QStringLiteral("a\n\nb");
    // Only tags at the very start of a line are removed; a bracket after any words stays, even one
    // shaped like a time tag.
    QTest::newRow("brackets later in a line are words")
        << QByteArray("[00:01.00]a [live] b [02:00]") << QStringLiteral("a [live] b [02:00]");
    // A line with no time tag is kept as written, and so is a bracketed word with no colon such as
    // [Chorus].
    QTest::newRow("plain words without tags kept as they are")
        << QByteArray("第一行\n[Chorus]\nsecond line\n")
        << QStringLiteral("第一行\n[Chorus]\nsecond line");
    // A character outside the Basic Multilingual Plane takes two UTF-16 units in a QString and
    // must come through whole.
    QTest::newRow("four-byte characters survive")
        << QByteArray("[00:01.00]𠮷光片羽\n") << QStringLiteral("𠮷光片羽");
    QTest::newRow("Japanese and Korean") << QByteArray("[00:01.00]青い傘\n[00:02.00]바람의 편지")
                                         << QStringLiteral("青い傘\n바람의 편지");
    QTest::newRow("no lyrics") << QByteArray() << QString();
    // This exact answer, with its trailing full stop, is treated as no lyrics at all.
    QTest::newRow("the service's nothing-matched answer counts as none")
        << QByteArray("没有匹配到歌词.") << QString();
    // When every line is a tag line, nothing is left and the result is an empty string.
    QTest::newRow("only tag lines") << QByteArray("[ti:t]\n[ar:a]\n") << QString();
}

void TrackMetadataTest::plainLyrics() {
    QFETCH(QByteArray, lyricsUtf8);
    QFETCH(QString, plain);
    // The bytes go through Utf8ToText first, the same conversion the metadata test uses to fill a
    // song.
    QCOMPARE(PlainLyrics(Utf8ToText(lyricsUtf8)), plain);
}

void TrackMetadataTest::microseconds_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qlonglong>("microseconds");
    QTest::newRow("whole seconds") << 26.0 << 26000000LL;
    // 27.036688 seconds gives 27036688 microseconds, with no fraction lost.
    QTest::newRow("fractions kept") << 27.036688 << 27036688LL;
    // 1.0000006 seconds is 1000000.6 microseconds, which rounds up to 1000001 rather than being
    // cut down to 1000000.
    QTest::newRow("rounded to the nearest") << 1.0000006 << 1000001LL;
    // 7200500000 is above 4294967296, so the result would not fit a 32-bit integer.
    QTest::newRow("beyond 32 bits") << 7200.5 << 7200500000LL;
    QTest::newRow("not known") << 0.0 << 0LL;
    // Zero, negative and NaN seconds all come back as 0.
    QTest::newRow("negative") << -3.0 << 0LL;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0LL;
}

void TrackMetadataTest::microseconds() {
    QFETCH(double, seconds);
    QFETCH(qlonglong, microseconds);
    QCOMPARE(Microseconds(seconds), microseconds);
}

void TrackMetadataTest::metadata_data() {
    QTest::addColumn<QByteArray>("titleUtf8");
    QTest::addColumn<QByteArray>("artistUtf8");
    QTest::addColumn<QByteArray>("albumUtf8");
    QTest::addColumn<QByteArray>("lyricsUtf8");
    QTest::addColumn<int>("trackNumber");
    QTest::addColumn<double>("lengthSeconds");
    QTest::addColumn<QString>("coverPath");
    QTest::addColumn<QStringList>("keys");

    // QVariantMap orders its keys, so every expected key list is written in sorted order.
    const QStringList all{"mpris:artUrl", "mpris:length", "mpris:trackid", "xesam:album",
                          "xesam:artist", "xesam:asText", "xesam:title"};
    QTest::newRow("a whole song") << QByteArray("晴/雨") << QByteArray("林夏")
                                  << QByteArray("夏日回声") << QByteArray("[00:01.00]晴天") << 3
                                  << 26.5 << QStringLiteral("/tmp/c/cover 1.jpg") << all;
    // The artist list gets the whole name as its single entry; the commas do not split it.
    QTest::newRow("a name with a comma stays one artist")
        << QByteArray("Ohio") << QByteArray("Crosby, Stills, Nash & Young") << QByteArray("Déjà")
        << QByteArray("words") << 1 << 180.0 << QStringLiteral("/c.png") << all;
    // A length of 0.0 leaves mpris:length out while every other key stays.
    QTest::newRow("length not known yet: left out")
        << QByteArray("t") << QByteArray("a") << QByteArray("b") << QByteArray("w") << 1 << 0.0
        << QStringLiteral("/c.png") << QStringList{"mpris:artUrl", "mpris:trackid", "xesam:album",
                                                   "xesam:artist", "xesam:asText",  "xesam:title"};
    // The lyrics are only the nothing-matched answer and the cover path is empty, so both
    // xesam:asText and mpris:artUrl are left out.
    QTest::newRow("no cover, no lyrics: left out")
        << QByteArray("t") << QByteArray("a") << QByteArray("b") << QByteArray("没有匹配到歌词.")
        << 2 << 30.0 << QString()
        << QStringList{"mpris:length", "mpris:trackid", "xesam:album", "xesam:artist",
                       "xesam:title"};
    // Empty title, artist, album and lyrics, together with a zero length, leave only the track id.
    QTest::newRow("empty answers: only the track")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray() << 4 << 0.0 << QString()
        << QStringList{"mpris:trackid"};
    // Track number 0 gives an empty map, whatever the other fields hold.
    QTest::newRow("no song started yet: an empty map")
        << QByteArray("t") << QByteArray("a") << QByteArray("b") << QByteArray("w") << 0 << 30.0
        << QStringLiteral("/c.png") << QStringList{};
}

void TrackMetadataTest::metadata() {
    QFETCH(QByteArray, titleUtf8);
    QFETCH(QByteArray, artistUtf8);
    QFETCH(QByteArray, albumUtf8);
    QFETCH(QByteArray, lyricsUtf8);
    QFETCH(int, trackNumber);
    QFETCH(double, lengthSeconds);
    QFETCH(QString, coverPath);
    QFETCH(QStringList, keys);

    // Only the four text fields are set; the rest of CurrentSong keeps its default values.
    CurrentSong song;
    song.title = Utf8ToText(titleUtf8);
    song.artist = Utf8ToText(artistUtf8);
    song.album = Utf8ToText(albumUtf8);
    song.lyricText = Utf8ToText(lyricsUtf8);
    const QVariantMap map = TrackMetadata(song, trackNumber, lengthSeconds, coverPath);
    QCOMPARE(map.keys(), keys);

    // Each check runs only when its key is present, so rows that leave keys out are judged by the
    // key list alone.
    if (map.contains("mpris:trackid")) {
        const QVariant id = map.value("mpris:trackid");
        QCOMPARE(id.metaType(), QMetaType::fromType<QDBusObjectPath>());
        // The id is an object path built from the track number, so row 3 gives
        // /org/lumora/track/3.
        QCOMPARE(id.value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/lumora/track/%1").arg(trackNumber));
    }
    if (map.contains("xesam:title"))
        QCOMPARE(map.value("xesam:title").toString(), QString::fromUtf8(titleUtf8));
    if (map.contains("xesam:album"))
        QCOMPARE(map.value("xesam:album").toString(), QString::fromUtf8(albumUtf8));
    if (map.contains("xesam:artist")) {
        // The artist must be stored as a QStringList, not as a single string.
        QCOMPARE(map.value("xesam:artist").metaType(), QMetaType::fromType<QStringList>());
        QCOMPARE(map.value("xesam:artist").toStringList(),
                 QStringList{QString::fromUtf8(artistUtf8)});
    }
    if (map.contains("mpris:length")) {
        QCOMPARE(map.value("mpris:length").metaType(), QMetaType::fromType<qlonglong>());
        // Truncating here matches the expected value only because the rows use exact lengths: 26.5
        // gives 26500000 and 180.0 gives 180000000.
        QCOMPARE(map.value("mpris:length").toLongLong(), qlonglong(lengthSeconds * 1000000));
    }
    if (map.contains("mpris:artUrl")) {
        // The cover is given as a file URL, and the space in "cover 1.jpg" must come back intact
        // from toLocalFile.
        const QUrl url(map.value("mpris:artUrl").toString());
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        QCOMPARE(url.toLocalFile(), coverPath);
    }
    if (map.contains("xesam:asText")) {
        // The text under xesam:asText is the song's lyrics after the same cleaning that
        // PlainLyrics does.
        QCOMPARE(map.value("xesam:asText").toString(), PlainLyrics(song.lyricText));
    }
}

void TrackMetadataTest::coverFileByKind_data() {
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("suffix");
    // The suffix follows the picture's leading bytes, so only the JPEG and PNG signatures produce
    // a file.
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0 rest of a JPEG")
                          << QStringLiteral(".jpg");
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n rest of a PNG") << QStringLiteral(".png");
    // A GIF, an HTML error page or empty bytes all give an empty path and write nothing.
    QTest::newRow("GIF: no file") << QByteArray("GIF89a...") << QString();
    QTest::newRow("an error page: no file") << QByteArray("<html>404</html>") << QString();
    QTest::newRow("nothing: no file") << QByteArray() << QString();
}

void TrackMetadataTest::coverFileByKind() {
    QFETCH(QByteArray, picture);
    QFETCH(QString, suffix);
    QTemporaryDir cache;
    // This subfolder does not exist yet, so PathFor has to create it before writing.
    const QString folder = cache.filePath(QStringLiteral("lumora"));
    CoverFile cover(folder);
    const QString path = cover.PathFor(picture);
    if (suffix.isEmpty()) {
        QVERIFY(path.isEmpty());
        return;
    }
    QVERIFY(path.endsWith(suffix));
    QCOMPARE(QFileInfo(path).absolutePath(), folder);  // the folder is made when missing
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds exactly the bytes it was given.
    QCOMPARE(file.readAll(), picture);
}

void TrackMetadataTest::coverFileFollowsThePicture() {
    QTemporaryDir cache;
    const QByteArray first("\xFF\xD8\xFF first");
    const QByteArray second("\x89PNG\r\n\x1A\n second");
    QString firstPath;
    {
        // The inner scope ends the CoverFile's life before the checks after it, which look at what
        // its destruction leaves behind.
        CoverFile cover(cache.path());
        firstPath = cover.PathFor(first);
        QVERIFY(QFile::exists(firstPath));
        // The same picture again, also as another copy of its bytes: the same file.
        QCOMPARE(cover.PathFor(QByteArray(first.constData(), first.size())), firstPath);
        const QString secondPath = cover.PathFor(second);
        QVERIFY(secondPath != firstPath);  // a new address, so controls load it afresh
        QVERIFY(QFile::exists(secondPath));
        // Writing the second picture removes the first file, so at most one cover file is on disk
        // at a time.
        QVERIFY(!QFile::exists(firstPath));
        // The default cover in sight: no file at all.
        QVERIFY(cover.PathFor(QByteArray()).isEmpty());
        QVERIFY(!QFile::exists(secondPath));
        // The same first bytes again after the empty picture must write a fresh file.
        firstPath = cover.PathFor(first);
        QVERIFY(QFile::exists(firstPath));
    }
    QVERIFY(!QFile::exists(firstPath));  // removed with the object
    // After the object is gone, the cache folder holds no files at all.
    QCOMPARE(QDir(cache.path()).entryList(QDir::Files), QStringList());
}

// The test runs with a QCoreApplication and no GUI, and the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TrackMetadataTest)
#include "tst_trackmetadata.moc"
