// The station's answers, read raw: the three service requests shaped as the client's markers
// expect, the files they link to with their headers and ranges, bad requests, and a library
// folder of the user's own.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>

#include "RunningStation.h"
#include "service/Extract.h"

using lumora::station::Song;
using lumora::test::FileBytes;
using lumora::test::RunningStation;

namespace {

// Status stays at -1 when no answer arrives at all. Header gives empty bytes both for a missing
// header and for one sent with an empty value, so the tests cannot tell those two apart.
struct Answer {
    int status = -1;
    QByteArray body;
    httplib::Headers headers;
    QByteArray Header(const char* name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : QByteArray::fromStdString(it->second);
    }
};

// Each call opens a new client, so no connection state carries over between requests.
Answer Get(int port, const QByteArray& target, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    // Targets are sent exactly as written, already encoded or deliberately not.
    client.set_url_encode(false);
    // If the request fails, the answer keeps its defaults: status -1 and an empty body. The status
    // comparison that follows then reports the failure.
    Answer answer;
    if (auto result = client.Get(target.toStdString(), headers)) {
        answer.status = result->status;
        answer.body = QByteArray::fromStdString(result->body);
        answer.headers = result->headers;
    }
    return answer;
}

// A link as the answers write it: every slash escaped.
QByteArray EscapedLink(int port, const QByteArray& path) {
    QByteArray link = "http://127.0.0.1:" + QByteArray::number(port) + path;
    return link.replace("/", "\\/");
}

// The cast is needed because char may be signed. Without it, a byte of 0x80 or above would read as
// negative and pass the test. Empty bytes count as ASCII.
bool IsAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Each key appears, and after the one before it.
bool KeysInOrder(const QByteArray& answer, const QList<QByteArray>& keys) {
    // Each search starts where the previous key was found. Given {"b":1,"a":2}, the keys {"a","b"}
    // find "a" at 7, then search for "b" from 7 and fail. The quote and colon around each key keep
    // "songName" from matching inside a longer key. An empty key list is always in order.
    qsizetype at = 0;
    for (const QByteArray& key : keys) {
        at = answer.indexOf("\"" + key + "\":", at);
        if (at < 0) return false;
    }
    return true;
}

}  // namespace

// One station, started in initTestCase, serves most slots. userLibrary and oneLogLinePerRequest
// each start their own station on another port. The *_data slots supply the rows for the slot of
// the same name.
class TestStation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playlistEntriesAndShuffle();
    void songLinkAnswer_data();
    void songLinkAnswer();
    void songInfoAnswer_data();
    void songInfoAnswer();
    void files_data();
    void files();
    void ranges_data();
    void ranges();
    void badRequests_data();
    void badRequests();
    void userLibrary();
    void oneLogLinePerRequest();

private:
    // Valid only after initTestCase has started station_. Before that it is -1.
    int Port() const { return station_.port(); }
    // Dereferences without a null check. initTestCase first confirms with Find that each id used
    // here exists.
    const Song& DemoSong(int id) const { return *station_.library().Find(id); }

    // Built with the test object, so the demo library is loaded before initTestCase. Binding and
    // serving wait for Start.
    RunningStation station_{QStringLiteral(LUMORA_DEMO_LIBRARY)};
};

void TestStation::initTestCase() {
    // Start gives false if the library did not load or no port could be bound. A failure here
    // stops the remaining slots from running against a dead station.
    QVERIFY2(station_.Start(), "the demo library is built with the station");
    // These are the song ids that the rows below ask for through DemoSong or initTestCase's own
    // check.
    for (int id : {101, 102, 103, 104, 107, 110, 117, 120}) {
        QVERIFY2(station_.library().Find(id), qPrintable(QString::number(id)));
    }
}

void TestStation::playlistEntriesAndShuffle() {
    const QByteArray target = "/dev/api/?tn=playlist&id=public_tuijian_rege";
    // Identical orders collapse in the set, so its size counts the distinct orders seen.
    std::set<std::vector<QByteArray>> orders;
    std::vector<QByteArray> expected;
    for (const Song* song : station_.library().SongsOf(QStringLiteral("public_tuijian_rege"))) {
        expected.push_back(QByteArray::number(song->id));
    }
    // Sorted as byte strings, not numbers. That is fine because every order is sorted the same way
    // before comparison.
    std::sort(expected.begin(), expected.end());
    // With at least three songs there are at least six orders, so twenty identical shuffles are
    // unlikely.
    QVERIFY(expected.size() >= 3);
    for (int request = 0; request < 20; ++request) {
        const Answer answer = Get(Port(), target);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(answer.body.startsWith(
            R"({"error_code":22000,"result":{"channel":"public_tuijian_rege")"));
        // The caption "热歌" as escapes, so the whole answer is ASCII.
        QVERIFY(answer.body.contains(R"("channel_name":"\u70ed\u6b4c")"));
        QVERIFY(IsAscii(answer.body));
        lumora::TextList ids;
        // The pieces between "id": and ,"type" must equal QByteArray::number of each id, so ids
        // are written unquoted with ,"type" right after them.
        lumora::ExtractAllBetween(answer.body, "\"id\":", ",\"type\"", ids);
        std::vector<QByteArray> order(ids.begin(), ids.end());
        std::vector<QByteArray> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Every answer must hold the channel's songs exactly once each, whatever the order.
        QCOMPARE(sorted, expected);
        orders.insert(order);
    }
    // Twenty requests of five songs in one order would be a chance of 1 in 120^19.
    QVERIFY(orders.size() > 1);
}

// The expected names are the raw bytes of the JSON body, escapes and all, not decoded text.
void TestStation::songLinkAnswer_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("songName");
    QTest::addColumn<QByteArray>("artistName");
    QTest::addColumn<QByteArray>("albumName");
    QTest::addColumn<bool>("hasLyrics");

    QTest::newRow("Chinese names as \\u escapes")
        << 102 << QByteArray(R"(\u590f\u65e5\u56de\u58f0)") << QByteArray(R"(\u6797\u590f)")
        << QByteArray(R"(\u590f\u65e5\u56de\u58f0)") << true;
    QTest::newRow("a slash in a title written as \\/")
        << 101 << QByteArray(R"(\u6674\/\u96e8)") << QByteArray(R"(\u6797\u590f)")
        << QByteArray(R"(\u590f\u65e5\u56de\u58f0)") << true;
    QTest::newRow("a character beyond the BMP as a surrogate pair")
        << 104 << QByteArray(R"(\ud842\udfb7\u5149\u7247\u7fbd)") << QByteArray(R"(\u963f\u6f88)")
        << QByteArray(R"(\u5c71\u6cb3\u65e7\u68a6)") << true;
    QTest::newRow("kana as escapes")
        << 110 << QByteArray(R"(\u9752\u3044\u5098)") << QByteArray(R"(\u6c34\u57ce\u306f\u306a)")
        << QByteArray(R"(\u9752\u3044\u5098)") << true;
    QTest::newRow("English names as they are")
        << 103 << QByteArray("Paper Moon") << QByteArray("Marlow Vance")
        << QByteArray("Northbound Lights") << true;
    QTest::newRow("a song without lyrics has an empty lyrics link")
        << 107 << QByteArray("Quiet Harbour") << QByteArray("Silver Tide Orchestra")
        << QByteArray("Quiet Harbour") << false;
}

void TestStation::songLinkAnswer() {
    QFETCH(int, id);
    QFETCH(QByteArray, songName);
    QFETCH(QByteArray, artistName);
    QFETCH(QByteArray, albumName);
    QFETCH(bool, hasLyrics);
    const Song& song = DemoSong(id);
    const QByteArray number = QByteArray::number(id);

    const Answer answer = Get(Port(), "/data/music/songlink?songIds=" + number);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QVERIFY(IsAscii(answer.body));
    // The client cuts values between neighbouring keys, so the order of the keys matters as much
    // as their presence.
    QVERIFY(KeysInOrder(answer.body, {"songName", "artistId", "artistName", "albumId", "albumName",
                                      "lrcLink", "time", "songLink", "showLink", "rate", "size"}));
    // Each value directly followed by the key that ends the client's cut.
    QVERIFY(answer.body.contains("\"songName\":\"" + songName + "\",\"artistId\""));
    QVERIFY(answer.body.contains("\"artistName\":\"" + artistName + "\",\"albumId\""));
    QVERIFY(answer.body.contains("\"albumName\":\"" + albumName + "\",\"lrcLink\""));
    // A song without lyrics must still have the lrcLink key, with an empty value followed directly
    // by ,"time".
    const QByteArray lyrics = hasLyrics ? EscapedLink(Port(), "/lrc/" + number + ".lrc") : "";
    QVERIFY(answer.body.contains("\"lrcLink\":\"" + lyrics +
                                 "\",\"time\":" + QByteArray::number(song.duration)));
    QVERIFY(answer.body.contains(
        "\"songLink\":\"" + EscapedLink(Port(), "/mp3/" + number + ".mp3") + "\",\"showLink\""));
    // The size is the byte count of the MP3 file on disk, read through QFileInfo, and the rate is
    // the song's bitrate.
    QVERIFY(answer.body.contains("\"rate\":" + QByteArray::number(song.bitrate) + ",\"size\":" +
                                 QByteArray::number(QFileInfo(song.mp3Path).size())));
}

void TestStation::songInfoAnswer_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("coverPath");

    QTest::newRow("JPEG cover") << 101 << QByteArray("/cover/101.jpg");
    QTest::newRow("PNG cover") << 102 << QByteArray("/cover/102.png");
    QTest::newRow("cover of a song without lyrics") << 107 << QByteArray("/cover/107.jpg");
}

void TestStation::songInfoAnswer() {
    QFETCH(int, id);
    QFETCH(QByteArray, coverPath);

    const Answer answer = Get(Port(), "/data/music/songinfo?songIds=" + QByteArray::number(id));
    QCOMPARE(answer.status, 200);
    QVERIFY(IsAscii(answer.body));
    // The client cuts the cover link before its "@s" size suffix.
    const QByteArray left = "\"songPicRadio\":\"";
    const qsizetype at = answer.body.indexOf(left);
    QVERIFY(at >= 0);
    const QByteArray rest = answer.body.mid(at + left.size());
    QCOMPARE(rest.left(rest.indexOf("@s")), EscapedLink(Port(), coverPath));
    // The size suffix must begin "@s_"; what follows the underscore is not checked.
    QVERIFY(rest.mid(rest.indexOf("@s")).startsWith("@s_"));
}

void TestStation::files_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contentType");
    // Leading bytes that identify the format. The empty magic in the plain-lyrics row always
    // passes startsWith, so that row checks only type, length and content.
    QTest::addColumn<QByteArray>("magic");

    QTest::newRow("MP3 stream") << QByteArray("/mp3/106.mp3") << "mp3/106.mp3"
                                << QByteArray("audio/mpeg") << QByteArray("ID3");
    QTest::newRow("timed lyrics, UTF-8")
        << QByteArray("/lrc/102.lrc") << "lrc/102.lrc" << QByteArray("text/plain; charset=utf-8")
        << QByteArray("[ti:\xe5\xa4\x8f");
    QTest::newRow("lyrics without time tags")
        << QByteArray("/lrc/120.lrc") << "lrc/120.lrc" << QByteArray("text/plain; charset=utf-8")
        << QByteArray();
    QTest::newRow("JPEG cover") << QByteArray("/cover/101.jpg") << "cover/101.jpg"
                                << QByteArray("image/jpeg") << QByteArray("\xff\xd8\xff");
    QTest::newRow("PNG cover") << QByteArray("/cover/102.png") << "cover/102.png"
                               << QByteArray("image/png") << QByteArray("\x89PNG\r\n\x1a\n");
}

void TestStation::files() {
    QFETCH(QByteArray, target);
    QFETCH(QString, file);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, magic);

    // The file is read straight from the demo folder. The non-empty check keeps a missing file
    // from matching an empty body.
    const QByteArray expected = FileBytes(QDir(QStringLiteral(LUMORA_DEMO_LIBRARY)).filePath(file));
    QVERIFY(!expected.isEmpty());
    const Answer answer = Get(Port(), target);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.Header("Content-Type"), contentType);
    QCOMPARE(answer.Header("Content-Length"), QByteArray::number(expected.size()));
    // Files must advertise byte ranges even when no Range header was sent.
    QCOMPARE(answer.Header("Accept-Ranges"), QByteArray("bytes"));
    QVERIFY(answer.body == expected);
    QVERIFY(answer.body.startsWith(magic));
}

// from and to are inclusive byte offsets. For example, "bytes=-100" on a 5000-byte file expects
// 4900 to 4999.
void TestStation::ranges_data() {
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("from");  // first byte sent; -1 for none
    QTest::addColumn<qint64>("to");    // last byte sent

    const qint64 size = QFileInfo(DemoSong(101).mp3Path).size();
    // The file must be over 2000 bytes so that offset 1000 and the last hundred bytes fall inside
    // it.
    QVERIFY(size > 2000);
    // A negative argument leaves that side empty: bytes(1000, -1) gives "bytes=1000-", and
    // bytes(-1, 100) would give "bytes=-100".
    auto bytes = [](qint64 a, qint64 b) {
        return "bytes=" + (a >= 0 ? QByteArray::number(a) : QByteArray()) + "-" +
               (b >= 0 ? QByteArray::number(b) : QByteArray());
    };
    QTest::newRow("first hundred bytes") << bytes(0, 99) << 206 << qint64(0) << qint64(99);
    QTest::newRow("from an offset to the end")
        << bytes(1000, -1) << 206 << qint64(1000) << size - 1;
    QTest::newRow("last byte only") << bytes(size - 1, size - 1) << 206 << size - 1 << size - 1;
    QTest::newRow("last hundred bytes")
        << QByteArray("bytes=-100") << 206 << size - 100 << size - 1;
    QTest::newRow("an end past the file is cut at the file")
        << bytes(size - 50, size + 100000) << 206 << size - 50 << size - 1;
    // A suffix longer than the file is served as all of it, but still as 206 with a Content-Range.
    QTest::newRow("a suffix longer than the file is the whole file")
        << "bytes=-" + QByteArray::number(size + 10) << 206 << qint64(0) << size - 1;
    QTest::newRow("a start at the end is refused")
        << bytes(size, -1) << 416 << qint64(-1) << qint64(-1);
    QTest::newRow("a start past the end is refused")
        << bytes(size + 1000, size + 2000) << 416 << qint64(-1) << qint64(-1);
    // A zero-length suffix selects nothing, so it is refused rather than answered with an empty
    // 206.
    QTest::newRow("an empty suffix is refused")
        << QByteArray("bytes=-0") << 416 << qint64(-1) << qint64(-1);
    // With several ranges, a plain 200 of the whole file is expected. Setting from to 0 and to to
    // size-1 lets the length and body checks still apply.
    QTest::newRow("several ranges get the whole file")
        << QByteArray("bytes=0-1,5-6") << 200 << qint64(0) << size - 1;
}

void TestStation::ranges() {
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    const QByteArray file = FileBytes(DemoSong(101).mp3Path);

    const Answer answer = Get(Port(), "/mp3/101.mp3", {{"Range", range.toStdString()}});
    QCOMPARE(answer.status, status);
    if (status == 416) {
        QCOMPARE(answer.Header("Content-Range"), "bytes */" + QByteArray::number(file.size()));
        QVERIFY(answer.body.isEmpty());
        return;
    }
    QCOMPARE(answer.Header("Content-Type"), QByteArray("audio/mpeg"));
    // For "bytes=0-99" this is 99 - 0 + 1 = 100.
    QCOMPARE(answer.Header("Content-Length"), QByteArray::number(to - from + 1));
    // A 200 answer is checked without Content-Range.
    if (status == 206) {
        QCOMPARE(answer.Header("Content-Range"), "bytes " + QByteArray::number(from) + "-" +
                                                     QByteArray::number(to) + "/" +
                                                     QByteArray::number(file.size()));
    }
    // mid takes a start and a length, hence to - from + 1 again.
    QVERIFY(answer.body == file.mid(from, to - from + 1));
}

void TestStation::badRequests_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    // The body column is a regular expression. Literal JSON is escaped, and only the xcode value
    // and the 404 bodies are left open.
    QTest::addColumn<QString>("body");  // the whole body, as a pattern

    const QString noPlaylist = QRegularExpression::escape(
        R"({"error_code":22000,"result":{"channel":"","channel_name":"","count":0,"songlist":[]}})");
    const QString noSongLink =
        QRegularExpression::escape(R"({"errorCode":22000,"data":{"xcode":")") + "[0-9a-f]{32}" +
        QRegularExpression::escape(R"(","songList":[]}})");
    const QString noSongInfo =
        QRegularExpression::escape(R"({"errorCode":22000,"data":{"songList":[]}})");
    const QString anyText = ".*";

    QTest::newRow("unknown channel")
        << QByteArray("/dev/api/?tn=playlist&id=public_tuijian_nothing") << 200 << noPlaylist;
    QTest::newRow("playlist without a channel")
        << QByteArray("/dev/api/?tn=playlist&id=") << 200 << noPlaylist;
    QTest::newRow("playlist without a query") << QByteArray("/dev/api/") << 200 << noPlaylist;
    QTest::newRow("another tn") << QByteArray("/dev/api/?tn=songlist&id=public_tuijian_rege") << 200
                                << noPlaylist;
    // These percent escapes reach the station unencoded because Get turns URL encoding off.
    QTest::newRow("channel id of control and non-UTF-8 bytes")
        << QByteArray("/dev/api/?tn=playlist&id=%00%ff%fe%0d%0a") << 200 << noPlaylist;
    QTest::newRow("channel id of 2000 letters")
        << "/dev/api/?tn=playlist&id=" + QByteArray(2000, 'x') << 200 << noPlaylist;
    QTest::newRow("unknown song id")
        << QByteArray("/data/music/songlink?songIds=999") << 200 << noSongLink;
    QTest::newRow("song id of letters")
        << QByteArray("/data/music/songlink?songIds=abc") << 200 << noSongLink;
    QTest::newRow("negative song id")
        << QByteArray("/data/music/songlink?songIds=-101") << 200 << noSongLink;
    // Twenty digits are more than a signed 64-bit integer can hold.
    QTest::newRow("song id of twenty digits")
        << QByteArray("/data/music/songlink?songIds=10100000000000000101") << 200 << noSongLink;
    QTest::newRow("song ids of commas only")
        << QByteArray("/data/music/songlink?songIds=,,,") << 200 << noSongLink;
    QTest::newRow("song link without a query")
        << QByteArray("/data/music/songlink") << 200 << noSongLink;
    QTest::newRow("song id of zero and high bytes")
        << QByteArray("/data/music/songlink?songIds=%00%ff") << 200 << noSongLink;
    QTest::newRow("song info of an unknown id")
        << QByteArray("/data/music/songinfo?songIds=1") << 200 << noSongInfo;
    QTest::newRow("song info without an id")
        << QByteArray("/data/music/songinfo?songIds=") << 200 << noSongInfo;
    // A query of stray separators, ending in a songIds key with no value.
    QTest::newRow("song info with a garbage query")
        << QByteArray("/data/music/songinfo?%%%&&==&songIds") << 200 << noSongInfo;
    QTest::newRow("stream of an unknown song") << QByteArray("/mp3/999.mp3") << 404 << anyText;
    QTest::newRow("stream id too long to be one")
        << QByteArray("/mp3/99999999999999999999.mp3") << 404 << anyText;
    QTest::newRow("lyrics of a song without lyrics")
        << QByteArray("/lrc/107.lrc") << 404 << anyText;
    QTest::newRow("cover asked with the wrong type")
        << QByteArray("/cover/101.png") << 404 << anyText;
    QTest::newRow("a path the station does not have")
        << QByteArray("/etc/passwd") << 404 << anyText;
    // library.tsv is the manifest name used in userLibrary. A target leaving the mp3 folder must
    // get 404, not the file.
    QTest::newRow("a path climbing out") << QByteArray("/mp3/../library.tsv") << 404 << anyText;
}

void TestStation::badRequests() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QString, body);

    const Answer answer = Get(Port(), target);
    QCOMPARE(answer.status, status);
    // anchoredPattern makes the pattern cover the whole body. Latin-1 maps every byte to one
    // character, so non-UTF-8 bodies still compare. A failure prints the body.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(body),
                                QRegularExpression::DotMatchesEverythingOption)
                 .match(QString::fromLatin1(answer.body))
                 .hasMatch(),
             answer.body.constData());
    if (status == 200) {
        QCOMPARE(answer.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // The client's cut for a song name must find nothing in an empty answer.
        QCOMPARE(lumora::ExtractBetween(answer.body, "\"songName\":\"", "\",\"artistId\""),
                 lumora::Text());
    }
    // The station answers on.
    QCOMPARE(Get(Port(), "/data/music/songinfo?songIds=101").status, 200);
}

// Builds a library folder in a temporary directory. Its manifest is tab-separated: id, title,
// artist, album, channels, audio, lyrics, cover, duration in seconds, bitrate. Only the lines for
// ids 7 and 8 are meant to load.
void TestStation::userLibrary() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkpath("songs") && root.mkpath("art"));
    QVERIFY(QFile::copy(DemoSong(101).mp3Path, root.filePath("songs/a.mp3")));
    QVERIFY(QFile::copy(DemoSong(102).coverPath, root.filePath("art/a.png")));
    // An upper-case .JPEG extension, which the station must still serve as /cover/8.jpg with a
    // JPEG type.
    QVERIFY(QFile::copy(DemoSong(101).coverPath, root.filePath("art/b.JPEG")));
    const QByteArray lyrics = "[00:01.00]\xe9\x9b\xa8\xe5\xa4\x9c\n[00:03.00]Rain at night\n";
    {
        QFile lrc(root.filePath("songs/a.lrc"));
        QVERIFY(lrc.open(QIODevice::WriteOnly));
        lrc.write(lyrics);
    }
    // Written as an editor on another system might: a byte-order mark and CR LF line ends.
    const QByteArray manifest =
        "\xef\xbb\xbf# my own songs\r\n"
        "7\t\xe9\x9b\xa8\xe5\xa4\x9c\tMe\tHome Tapes\t*\tsongs/a.mp3\tsongs/a.lrc\tart/a.png\t26"
        "\t192\r\n"
        "\r\n"
        "8\tSecond\tMe\tHome Tapes\tpublic_yuzhong_oumei, public_nothing\tsongs/a.mp3\t"
        "missing.lrc\tart/b.JPEG\t30\t128\r\n"
        "9\ttoo few fields\tMe\r\n"
        "7\tsame id again\tMe\tX\t*\tsongs/a.mp3\t\t\t10\t128\r\n"
        "10\tno such file\tMe\tX\t*\tnone.mp3\t\t\t10\t128\r\n"
        "11\tbad duration\tMe\tX\t*\tsongs/a.mp3\t\t\tlong\t128\r\n";
    {
        QFile file(root.filePath("library.tsv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(manifest);
    }

    // Runs alongside station_ on a port of its own and stops when it leaves scope.
    RunningStation own(dir.path());
    QVERIFY(own.Start());
    QCOMPARE(own.library().songs().size(), size_t(2));
    // Each skipped line is named (5 to 8), and so are the lost lyrics and channel of line 4.
    QCOMPARE(own.problems().size(), 6);
    for (const char* line : {"line 4:", "line 5:", "line 6:", "line 7:", "line 8:"}) {
        QVERIFY2(own.problems().filter(QLatin1String(line)).size() >= 1, line);
    }

    auto playlist = [&own](const QByteArray& channel) {
        lumora::TextList ids;
        lumora::ExtractAllBetween(Get(own.port(), "/dev/api/?tn=playlist&id=" + channel).body,
                                  "\"id\":", ",\"type\"", ids);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // With "*", song 7 is listed in both known channels but, as the next lines show, not in
    // public_nothing.
    QCOMPARE(playlist("public_tuijian_rege"), lumora::TextList{"7"});
    QCOMPARE(playlist("public_yuzhong_oumei"), (lumora::TextList{"7", "8"}));
    // A channel named only by a skipped or unknown entry answers with an empty list.
    QCOMPARE(playlist("public_nothing"), lumora::TextList{});

    const QByteArray link = Get(own.port(), "/data/music/songlink?songIds=7").body;
    QVERIFY(link.contains(R"("songName":"\u96e8\u591c","artistId")"));
    // The bitrate column becomes the rate value.
    QVERIFY(link.contains(R"("rate":192,"size")"));
    QVERIFY(link.contains("\"lrcLink\":\"" + EscapedLink(own.port(), "/lrc/7.lrc") + "\""));
    // The lyric file that was not found: the song plays on without lyrics.
    QVERIFY(Get(own.port(), "/data/music/songlink?songIds=8")
                .body.contains(R"("lrcLink":"","time":30)"));
    QVERIFY(Get(own.port(), "/data/music/songinfo?songIds=8")
                .body.contains("\"songPicRadio\":\"" + EscapedLink(own.port(), "/cover/8.jpg") +
                               "@s_"));

    const Answer lrc = Get(own.port(), "/lrc/7.lrc");
    QCOMPARE(lrc.status, 200);
    // Lyrics are served byte for byte as written, with no re-encoding.
    QVERIFY(lrc.body == lyrics);
    const Answer png = Get(own.port(), "/cover/7.png");
    QCOMPARE(png.Header("Content-Type"), QByteArray("image/png"));
    QVERIFY(png.body == FileBytes(root.filePath("art/a.png")));
    const Answer jpeg = Get(own.port(), "/cover/8.jpg");
    QCOMPARE(jpeg.Header("Content-Type"), QByteArray("image/jpeg"));
    QVERIFY(jpeg.body == FileBytes(root.filePath("art/b.JPEG")));
    QVERIFY(Get(own.port(), "/mp3/8.mp3").body == FileBytes(root.filePath("songs/a.mp3")));
    // The demo songs are not in this library, even though station_ still serves them on its own
    // port.
    QCOMPARE(Get(own.port(), "/mp3/101.mp3").status, 404);
}

// A separate station keeps the log to these three requests alone, free of lines from the other
// slots.
void TestStation::oneLogLinePerRequest() {
    RunningStation logged{QStringLiteral(LUMORA_DEMO_LIBRARY)};
    QVERIFY(logged.Start());
    Get(logged.port(), "/data/music/songlink?songIds=101");
    Get(logged.port(), "/lrc/107.lrc");
    Get(logged.port(), "/mp3/101.mp3", {{"Range", "bytes=0-9"}});
    // Stop joins the serving thread before the log is read.
    logged.Stop();
    // Each line is the client address, the quoted method and target, and the status. Failed and
    // partial answers are logged too.
    const std::vector<std::string> expected{
        R"(127.0.0.1 "GET /data/music/songlink?songIds=101" 200)",
        R"(127.0.0.1 "GET /lrc/107.lrc" 404)",
        R"(127.0.0.1 "GET /mp3/101.mp3" 206)",
    };
    QCOMPARE(logged.Log(), expected);
}

// Runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
