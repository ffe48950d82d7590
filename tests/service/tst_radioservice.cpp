// The service client against a real HTTP server on loopback that answers what each test sets,
// including malformed, oversized and broken answers.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "RecordingSongView.h"
#include "http/HttpRequest.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"
#include "service/Downloads.h"
#include "service/RadioService.h"
#include "service/SongIdQueue.h"
#include "support/LocalServer.h"

using namespace lumora;
using lumora::test::LocalServer;
using lumora::test::RecordingSongView;

namespace {

Text T(const char* utf8) {
    return Utf8ToText(utf8);
}

// While it lives, the process may take at most `extra` bytes of address space more than it holds
// now: an allocation beyond that fails (and fails the test) instead of taking the machine's memory.
class AddressSpaceBound {
public:
    // Saves the current limits first, so the destructor can put them back even when no bound was
    // set.
    explicit AddressSpaceBound(qint64 extra) {
        getrlimit(RLIMIT_AS, &saved_);
        QFile statm("/proc/self/statm");
        if (!statm.open(QIODevice::ReadOnly)) return;
        // The first field of /proc/self/statm is the process's total size in pages. A missing
        // field gives an empty value, which toLongLong reads as 0. With 50,000 pages of 4096 bytes
        // and a 1 GiB extra, the soft limit becomes 204,800,000 + 1,073,741,824 bytes.
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        rlimit bound = saved_;
        bound.rlim_cur = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + extra);
        // A soft limit may not exceed the hard one. When the computed bound would reach a finite
        // hard limit, no bound is set and the test runs unbounded.
        if (saved_.rlim_max == RLIM_INFINITY || bound.rlim_cur < saved_.rlim_max)
            setrlimit(RLIMIT_AS, &bound);
    }
    // Restores the saved limits whether or not the constructor lowered them.
    ~AddressSpaceBound() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceBound(const AddressSpaceBound&) = delete;
    AddressSpaceBound& operator=(const AddressSpaceBound&) = delete;

private:
    // The limits in force before construction; the destructor writes them back.
    rlimit saved_{};
};

// What the server sends for one request target.
struct Canned {
    std::string body;
    // The default type that most canned service answers use; lyric and cover answers pass their
    // own.
    std::string contentType = "text/html;charset=utf-8";
    bool chunked = false;     // no Content-Length: the body arrives in chunks
    bool closeEarly = false;  // announce the full length, send half, then drop the connection
    int delayMs = 0;          // wait this long before answering
    int trickleMs = 0;        // send the body a byte at a time, this long apart
};

// A link as the service writes it: every slash escaped.
std::string EscapedLink(const QByteArray& host, const std::string& path) {
    const std::string url = "http://" + host.toStdString() + path;
    std::string escaped;
    for (char c : url) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// A song-link answer with every marker in place and its names escaped.
std::string SongLinkAnswerFor(const QByteArray& host, const std::string& title) {
    return R"({"errorCode":22000,"data":{"songList":[{"songId":42,"songName":")" + title +
           R"(","artistId":"7","artistName":"\u6797\u95f4\u4e50\u961f","albumId":9,"albumName":"\u56db\u5b63","lrcLink":")" +
           EscapedLink(host, "/lrc/42.lrc") + R"(","time":31,"linkCode":22000,"songLink":")" +
           EscapedLink(host, "/mp3/42.mp3") + R"(","showLink":")" +
           EscapedLink(host, "/mp3/42.mp3") + R"(","format":"mp3","rate":320,"size":1234567}]}})";
}

}  // namespace

class TestRadioService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void songLinkFillsEveryField();
    void songLinkMalformed_data();
    void songLinkMalformed();
    void songInfo_data();
    void songInfo();
    void playlist_data();
    void playlist();
    void playlistOfOverlappingMarkersStaysSmall();
    void lyricText_data();
    void lyricText();
    void oversizedAndBrokenBodies_data();
    void oversizedAndBrokenBodies();
    void unsafeUrlsAreNotRequested_data();
    void unsafeUrlsAreNotRequested();
    void deadServiceGivesEmptyFields();
    void unreachableServiceIsToldOncePerRun();
    void spacesInLinksGoEscaped();
    void songIdsGoEncoded_data();
    void songIdsGoEncoded();
    void eventsRunWhileTheServiceAnswers();
    void cancelStopsTheStartInFlight();
    void trickledAnswerEndsAtTheDeadline();

private:
    // Replaces any earlier answer for the same target. The lock matters because the server's
    // handler reads canned_ when a request arrives.
    void Serve(const std::string& target, Canned canned) {
        std::lock_guard lock(mutex_);
        canned_[target] = std::move(canned);
    }
    // Returns a copy taken under the lock, so comparisons never read the vector while the handler
    // appends to it.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string Link(const std::string& path) { return EscapedLink(server_.HostPort(), path); }
    std::string SongLinkAnswer(const std::string& title) {
        return SongLinkAnswerFor(server_.HostPort(), title);
    }

    LocalServer server_;
    // Guards canned_ and requests_, which the handler installed in initTestCase and the test
    // methods both touch.
    std::mutex mutex_;
    std::map<std::string, Canned> canned_;
    std::vector<std::string> requests_;
    // Each test builds its own RadioService over these four by reference. init resets the last
    // three between tests but keeps http_.
    HttpRequest http_;
    CurrentSong song_;
    SongIdQueue queue_;
    RecordingSongView view_;
};

void TestRadioService::initTestCase() {
    // One handler serves every target. Tests change what it answers only through canned_.
    server_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Canned canned;
        {
            std::lock_guard lock(mutex_);
            // Every target is recorded before the lookup, so requests answered with 404 still show
            // up in Requests().
            requests_.push_back(req.target);
            auto it = canned_.find(req.target);
            if (it == canned_.end()) {
                res.status = 404;
                return;
            }
            // The answer is copied out so the lock is released before any delay or trickle.
            // Sleeping under the lock would stall Serve and Requests on the test thread for as
            // long as the server waits.
            canned = it->second;
        }
        // Held by shared pointer because the content providers below run after the handler returns
        // and must keep the body alive.
        auto body = std::make_shared<std::string>(canned.body);
        if (canned.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(canned.delayMs));
        if (canned.trickleMs > 0) {
            const int pauseMs = canned.trickleMs;
            // Announces the full length, then sends one byte per provider call with a pause before
            // each. About 700 bytes at 100 ms take some 70 s.
            res.set_content_provider(
                body->size(), canned.contentType,
                [body, pauseMs](size_t offset, size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                    return sink.write(body->data() + offset, 1);
                });
        } else if (canned.chunked) {
            // No length is announced; each call sends up to 64 KiB. A body of 4 MiB + 1 goes out
            // as 64 full pieces plus one byte before done().
            res.set_chunked_content_provider(
                canned.contentType, [body](size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    const size_t n = std::min<size_t>(64 * 1024, body->size() - offset);
                    sink.write(body->data() + offset, n);
                    return true;
                });
        } else if (canned.closeEarly) {
            res.set_content_provider(body->size(), canned.contentType,
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call sends the first half. The next call
                                         // starts at that offset and returns false, which drops
                                         // the connection short of the announced length. A
                                         // 200,000-byte body sends 100,000 bytes.
                                         if (offset >= body->size() / 2) return false;
                                         sink.write(body->data(), body->size() / 2);
                                         return true;
                                     });
        } else {
            res.set_content(*body, canned.contentType);
        }
    });
    // A failure here ends the whole run, since no test can work without the server.
    QVERIFY(server_.Start());
}

// Runs before each test function, so answers, recorded requests and view captions from one test
// cannot reach the next.
void TestRadioService::init() {
    std::lock_guard lock(mutex_);
    canned_.clear();
    requests_.clear();
    song_ = CurrentSong{};
    queue_ = SongIdQueue{};
    view_ = RecordingSongView{};
}

void TestRadioService::songLinkFillsEveryField() {
    Serve("/data/music/songlink?songIds=42", {SongLinkAnswer(R"(\u6708\u5149\u5c0f\u8def)")});
    Serve("/lrc/42.lrc",
          {"[00:01.00]\xe6\x9c\x88\xe5\x85\x89\n[00:05.00]Moonlight\n", "text/plain"});
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    service.FetchSongLink("42");

    QCOMPARE(song_.title, T("月光小路"));
    QCOMPARE(song_.artist, T("林间乐队"));
    QCOMPARE(song_.album, T("四季"));
    // The numeric rate becomes plain text; the view's rate caption appends "Kbps".
    QCOMPARE(song_.rate, Text("320"));
    // lrcLink keeps the answer's escaped slashes, while lyricsUrl holds the unescaped address that
    // is actually fetched.
    QCOMPARE(song_.lrcLink, Text(Link("/lrc/42.lrc").c_str()));
    QCOMPARE(song_.lyricsUrl, server_.Url("/lrc/42.lrc"));
    QCOMPARE(song_.songLink, Text(Link("/mp3/42.mp3").c_str()));
    QCOMPARE(song_.lyricText, T("[00:01.00]月光\n[00:05.00]Moonlight\n"));

    QCOMPARE(view_.titleCaption, T("月光小路"));
    QCOMPARE(view_.albumCaption, T("四季"));
    QCOMPARE(view_.rateCaption, Text("320Kbps"));
    QCOMPARE(view_.windowCaption, T("月光小路 - 林间乐队"));
    QCOMPARE(view_.stripText, T("月光小路 - 林间乐队"));
    QCOMPARE(view_.stripProgress, 0.0);
    // Exactly the song link and then its lyric file, in that order; the mp3 link is stored but not
    // requested.
    const std::vector<std::string> expected{"/data/music/songlink?songIds=42", "/lrc/42.lrc"};
    QCOMPARE(Requests(), expected);
}

void TestRadioService::songLinkMalformed_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Text>("title");
    QTest::addColumn<Text>("artist");
    QTest::addColumn<Text>("rateCaption");
    QTest::addColumn<Text>("windowCaption");

    // With nothing parsed, the captions are still built from empty fields, which leaves only
    // "Kbps" and the separator " - ".
    QTest::newRow("empty answer: every field empty")
        << QByteArray() << Text() << Text() << Text("Kbps") << Text(" - ");
    QTest::newRow("not JSON at all")
        << QByteArray("<html>busy</html>") << Text() << Text() << Text("Kbps") << Text(" - ");
    // Unlike the full answer, this one has no artistId key after songName. The title comes out
    // empty while the artist and the rate are still found.
    QTest::newRow("title's right marker missing, the rest still found")
        << QByteArray(
               R"({"songName":"Lost","artistName":"Band","albumId":1,"albumName":"A","lrcLink":"","time":1,"songLink":"x","showLink":"","rate":128,"size":1})")
        << Text() << Text("Band") << Text("128Kbps") << Text(" - Band");
    QTest::newRow("escaped slash in a title shows as a slash")
        << QByteArray(R"({"songName":"AC\/DC","artistId":"1","artistName":"X","albumId":1})")
        << Text("AC/DC") << Text("X") << Text("Kbps") << Text("AC/DC - X");
    QTest::newRow("escaped quote and backslash show as themselves")
        << QByteArray(R"({"songName":"say \"hi\"","artistId":"1","artistName":"A\\B","albumId":1})")
        << Text(R"(say "hi")") << Text(R"(A\B)") << Text("Kbps") << Text(R"(say "hi" - A\B)");
    // The override, isolate and control characters in both names are dropped, and the rest of each
    // name is kept.
    QTest::newRow("bidirectional override and control characters are not shown")
        << QByteArray(
               "{\"songName\":\"abc\\u202Edef\x07\",\"artistId\":\"1\",\"artistName\":"
               "\"\\u2067X\\u2069\\n\",\"albumId\":1}")
        << Text("abcdef") << Text("X") << Text("Kbps") << Text("abcdef - X");
    // Cut inside the artistName key: the title is found, the artist is empty.
    QTest::newRow("truncated answer")
        << QByteArray(R"({"songName":"Half","artistId":"1","artistNa)") << Text("Half") << Text()
        << Text("Kbps") << Text("Half - ");
    // A title of exactly kSongFieldMaxLength characters is already rejected, so a kept title is
    // shorter than that constant.
    QTest::newRow("a title longer than any title counts as missing")
        << QByteArray(R"({"songName":")" + QByteArray(kSongFieldMaxLength, 'x') +
                      R"(","artistId":"1","artistName":"X","albumId":1})")
        << Text() << Text("X") << Text("Kbps") << Text(" - X");
    // The length is given because the literal starts with a zero byte; without it the array would
    // be empty.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe\x81\x00songName", 11) << Text()
                                    << Text() << Text("Kbps") << Text(" - ");
}

void TestRadioService::songLinkMalformed() {
    QFETCH(QByteArray, answer);
    QFETCH(Text, title);
    QFETCH(Text, artist);
    QFETCH(Text, rateCaption);
    QFETCH(Text, windowCaption);
    Serve("/data/music/songlink?songIds=7", {answer.toStdString()});
    // Stale lyrics and URL from an earlier song. The last two comparisons show that any answer,
    // even a broken one, clears them.
    song_.lyricText = "old lyrics";
    song_.lyricsUrl = "http://old";
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    service.FetchSongLink("7");
    QCOMPARE(song_.title, title);
    QCOMPARE(song_.artist, artist);
    QCOMPARE(view_.rateCaption, rateCaption);
    QCOMPARE(view_.windowCaption, windowCaption);
    QCOMPARE(view_.stripText, windowCaption);
    QCOMPARE(song_.lyricsUrl, Text());
    QCOMPARE(song_.lyricText, Text());
}

void TestRadioService::songInfo_data() {
    QTest::addColumn<bool>("withSuffix");
    QTest::addColumn<bool>("coverServed");
    QTest::newRow("cover link with its @s suffix") << true << true;
    QTest::newRow("cover link without @s: no link, no picture") << false << true;
    QTest::newRow("cover missing on its server: the 404 body is what arrives") << true << false;
}

void TestRadioService::songInfo() {
    QFETCH(bool, withSuffix);
    QFETCH(bool, coverServed);
    const std::string link = Link("/cover/42.jpg");
    // Both picture links come from one path. Only songPicRadio's suffix is "@s_1,w_300,h_300"; the
    // rows without a suffix leave both links bare.
    Serve("/data/music/songinfo?songIds=42",
          {R"({"errorCode":22000,"data":{"songList":[{"songId":42,"songPicSmall":")" + link +
           (withSuffix ? "@s_1,w_90" : "") + R"(","songPicRadio":")" + link +
           (withSuffix ? "@s_1,w_300,h_300" : "") + R"("}]}})"});
    const std::string picture("\xff\xd8\xff\xe0 not really a jpeg", 23);
    // When not served, the handler answers 404 with an empty body.
    if (coverServed) Serve("/cover/42.jpg", {picture, "image/jpeg"});
    song_.pictureUrl = "stale";
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    service.FetchSongInfo("42");
    // The view is given a cover exactly once in every row, even an empty one when there is no
    // link.
    QCOMPARE(view_.coverCalls, 1);
    // Without the suffix, songPicRadio stays empty and the stale pictureUrl is cleared, so nothing
    // is downloaded.
    if (!withSuffix) {
        QCOMPARE(song_.songPicRadio, Text());
        QCOMPARE(song_.pictureUrl, Text());
        QCOMPARE(view_.cover, Bytes());
        return;
    }
    QCOMPARE(song_.songPicRadio, Text(link.c_str()));
    // The picture URL is the link with its suffix removed and its slashes unescaped.
    QCOMPARE(song_.pictureUrl, server_.Url("/cover/42.jpg"));
    // The one-shot GET returns the body whatever the status; the server's 404 has none.
    QCOMPARE(view_.cover, coverServed ? Bytes(picture.data(), picture.size()) : Bytes());
}

void TestRadioService::playlist_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<TextList>("ids");
    QTest::newRow("three ids in answer order")
        << QByteArray(
               R"({"result":{"songlist":[{"id":301,"type":0},{"id":12,"type":0},{"id":7,"type":0}]}})")
        << TextList{"301", "12", "7"};
    // No "result" wrapper is needed; the ids are found by their markers, not by the nesting.
    QTest::newRow("one id") << QByteArray(R"({"songlist":[{"id":5,"type":0}]})") << TextList{"5"};
    QTest::newRow("no id key: empty list")
        << QByteArray(R"({"songlist":[{"sid":5,"type":0}]})") << TextList{};
    QTest::newRow("empty answer: empty list") << QByteArray() << TextList{};
    // An item of kSongIdMaxLength digits is skipped, and the next item is still read.
    QTest::newRow("an item too long to be an id is passed over")
        << QByteArray(R"({"songlist":[{"id":)" + QByteArray(kSongIdMaxLength, '1') +
                      R"(,"type":0},{"id":5,"type":0}]})")
        << TextList{"5"};
    // Each "id": starts an item that runs to the next comma. Three overlapping markers therefore
    // give three items, each nested inside the previous one.
    QTest::newRow("overlapping markers: only the items short enough to be ids")
        << QByteArray(R"({"songlist":[{"id":"id":"id":5,"type":0}]})")
        << TextList{R"("id":"id":5)", R"("id":5)", "5"};
}

void TestRadioService::playlist() {
    QFETCH(QByteArray, answer);
    QFETCH(TextList, ids);
    Serve("/dev/api/?tn=playlist&id=public_tuijian_rege", {answer.toStdString()});
    // The old ids and cursor are set up to show that the new list replaces the ids but leaves the
    // cursor at 2, even when the list becomes shorter or empty.
    queue_.channelId = "public_tuijian_rege";
    queue_.ids = {"old1", "old2"};
    queue_.cursor = 2;
    // No view here: the playlist fetch runs with a null view.
    RadioService service(http_, song_, queue_, nullptr, server_.HostPort());
    service.FetchPlaylist();
    QCOMPARE(queue_.ids, ids);
    QCOMPARE(queue_.cursor, 2);
}

// 200,000 "id": markers with the one right marker behind them all. Every item overlaps the next,
// and each one runs to the end of the answer: kept whole they would take many gigabytes, so the
// process is given a bound on its address space that only a copy of such items can cross.
void TestRadioService::playlistOfOverlappingMarkersStaysSmall() {
    // The answer is about 1 MB. Item k from the end is k markers plus "5", 5k + 1 bytes long. Kept
    // whole, the items would average about 500,000 bytes, some 10^11 bytes for all 200,000.
    constexpr int kMarkers = 200000;
    QByteArray answer = R"({"songlist":[{)";
    for (int i = 0; i < kMarkers; ++i)
        answer += R"("id":)";
    answer += R"(5,"type":0}]})";
    Serve("/dev/api/?tn=playlist&id=public_tuijian_rege", {answer.toStdString()});
    queue_.channelId = "public_tuijian_rege";
    RadioService service(http_, song_, queue_, nullptr, server_.HostPort());
    {
        // One GiB above the current size. The bound's scope ends before the comparisons, so they
        // run under the old limits.
        const AddressSpaceBound bound(qint64(1) << 30);
        service.FetchPlaylist();
    }
    // Only the items shorter than an id may be ("id": is 5 bytes) were kept.
    const int kept = (kSongIdMaxLength - 1 - 1) / 5 + 1;
    QCOMPARE(int(queue_.ids.size()), kept);
    QCOMPARE(queue_.ids.last(), Text("5"));
    // The first id kept is the longest: kept - 1 markers followed by "5".
    QCOMPARE(queue_.ids.first().size(), (kept - 1) * 5 + 1);
}

void TestRadioService::lyricText_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Text>("text");
    QTest::newRow("UTF-8 Chinese becomes program text")
        << QByteArray("[00:02.10]\xe6\x99\x9a\xe9\xa3\x8e") << T("[00:02.10]晚风");
    // The length is given because of the zero byte; 17 bytes cover both lines, and only the part
    // before the zero byte is kept.
    QTest::newRow("cut at the first zero byte")
        << QByteArray("[00:01]a\0[00:02]b", 17) << Text("[00:01]a");
    // The bad byte becomes the bytes the comparison expects, and the "b" after it is still kept.
    QTest::newRow("invalid UTF-8 is replaced, not cut") << QByteArray(
                                                               "a\xff"
                                                               "b")
                                                        << Text(
                                                               "a\x84\x31\xA4\x37"
                                                               "b");
    QTest::newRow("empty file") << QByteArray() << Text();
    // The escape character is dropped but the "[1m" after it stays; CR LF and LF are kept.
    QTest::newRow("line breaks kept, control and override characters left out")
        << QByteArray("[00:01]a\x1b[1m\xe2\x80\xae\r\n[00:02]b\n")
        << Text("[00:01]a[1m\r\n[00:02]b\n");
}

void TestRadioService::lyricText() {
    QFETCH(QByteArray, file);
    QFETCH(Text, text);
    Serve("/lrc/1.lrc", {file.toStdString(), "text/plain"});
    // A free function: lyric downloads need no RadioService.
    QCOMPARE(FetchLyricText(server_.Url("/lrc/1.lrc")), text);
}

void TestRadioService::oversizedAndBrokenBodies_data() {
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("closeEarly");
    QTest::newRow("service answer over 4 MB without a length")
        << QByteArray("answer") << true << false;
    QTest::newRow("service answer cut mid-body") << QByteArray("answer") << false << true;
    QTest::newRow("lyric file over 1 MB without a length") << QByteArray("lyric") << true << false;
    QTest::newRow("lyric file cut mid-body") << QByteArray("lyric") << false << true;
    QTest::newRow("cover over 8 MB without a length") << QByteArray("cover") << true << false;
    QTest::newRow("cover cut mid-body") << QByteArray("cover") << false << true;
}

void TestRadioService::oversizedAndBrokenBodies() {
    QFETCH(QByteArray, what);
    QFETCH(bool, chunked);
    QFETCH(bool, closeEarly);
    // Each size is one byte over its kind's bound; a lyric file, for example, is 1,048,577 bytes.
    const size_t over = (what == "answer" ? 4 : what == "lyric" ? 1 : 8) * 1024 * 1024 + 1;
    // Cut rows use a small body, so the dropped connection, not the size, is what fails.
    const size_t size = closeEarly ? 200000 : over;
    // Members in declaration order: body, content type, chunked, close early.
    Canned big{std::string(size, 'x'), "text/plain", chunked, closeEarly};
    if (what == "answer") {
        // A valid answer at the front: only the bound or the cut can make it fail.
        const std::string valid = SongLinkAnswer("Big");
        // The valid answer overwrites the front of the body, so the body's size is unchanged.
        big.body.replace(0, valid.size(), valid);
        Serve("/data/music/songlink?songIds=1", big);
        RadioService service(http_, song_, queue_, &view_, server_.HostPort());
        service.FetchSongLink("1");
        QCOMPARE(song_.title, Text());
        // An empty title and artist leave only the separator.
        QCOMPARE(view_.windowCaption, Text(" - "));
    } else if (what == "lyric") {
        Serve("/lrc/big.lrc", big);
        QCOMPARE(FetchLyricText(server_.Url("/lrc/big.lrc")), Text());
    } else {
        Serve("/cover/big.png", big);
        // Called without a bound argument, a cover body of 8 MiB + 1 comes back empty.
        QCOMPARE(DownloadBytes(server_.Url("/cover/big.png")), Bytes());
    }
    // Just under each bound still arrives whole.
    if (!closeEarly) {
        // Only for the chunked rows: one byte under the size, fetched with that size as an
        // explicit bound, arrives in full.
        big.body.resize(over - 1);
        Serve("/under", big);
        const qint64 bound = static_cast<qint64>(over - 1);
        QCOMPARE(DownloadBytes(server_.Url("/under"), bound).size(), bound);
    }
}

void TestRadioService::unsafeUrlsAreNotRequested_data() {
    QTest::addColumn<QByteArray>("songId");
    // A CR LF in the id would end the request line and start a header of its own.
    QTest::newRow("line break in the id") << QByteArray("1\r\nX-Evil: 1");
    QTest::newRow("control character in the id") << QByteArray("1\x01");
}

void TestRadioService::unsafeUrlsAreNotRequested() {
    QFETCH(QByteArray, songId);
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    service.FetchSongLink(songId);
    service.FetchSongInfo(songId);
    // Neither fetch sends anything to the server.
    QCOMPARE(Requests().size(), size_t(0));
    QCOMPARE(song_.title, Text());
    QCOMPARE(view_.cover, Bytes());
    // Lyric and cover links from an answer are held to the same rule, and to http(s) only.
    QCOMPARE(DownloadBytes("http://" + server_.HostPort() + "/a\x01b"), Bytes());
    QCOMPARE(DownloadBytes("file:///etc/passwd"), Bytes());
    QCOMPARE(Requests().size(), size_t(0));
}

void TestRadioService::deadServiceGivesEmptyFields() {
    // Bind a port, then close it: nobody listens there.
    LocalServer dead;
    QVERIFY(dead.Start());
    const Text host = dead.HostPort();
    dead.Stop();
    queue_.channelId = "public_tuijian_rege";
    queue_.ids = {"1"};
    RadioService service(http_, song_, queue_, &view_, host);
    service.FetchPlaylist();
    service.FetchSongLink("1");
    service.FetchSongInfo("1");
    // The old id list is emptied when the playlist fetch fails.
    QCOMPARE(queue_.ids, TextList{});
    QCOMPARE(view_.windowCaption, Text(" - "));
    QCOMPARE(view_.rateCaption, Text("Kbps"));
    QCOMPARE(view_.cover, Bytes());
    QCOMPARE(song_.pictureUrl, Text());
}

// Nothing at the service's address: the tip line is told once for a whole run of failed requests;
// a service that answers, even with an error, ends the run, and the next run is told again.
void TestRadioService::unreachableServiceIsToldOncePerRun() {
    LocalServer gone;
    QVERIFY(gone.Start());
    // Kept so `back` can listen at the very address the service was built with.
    const int port = gone.port();
    const Text host = gone.HostPort();
    gone.Stop();
    queue_.channelId = "public_tuijian_rege";
    RadioService service(http_, song_, queue_, &view_, host);
    service.FetchPlaylist();
    service.FetchSongLink("1");
    service.FetchSongInfo("1");
    // Three failed requests in a row, one tip.
    QCOMPARE(view_.unreachableTips, 1);

    LocalServer back;
    back.server().Get(
        ".*", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    QVERIFY(back.Start(port));
    service.FetchPlaylist();
    service.FetchSongLink("1");
    QCOMPARE(view_.unreachableTips, 1);

    back.Stop();
    service.FetchPlaylist();
    service.FetchSongLink("1");
    // After the server stops again, a new run of failures brings a second tip.
    QCOMPARE(view_.unreachableTips, 2);
}

void TestRadioService::spacesInLinksGoEscaped() {
    // Links as the service writes them, a space in the lyric file's and the cover's names.
    Serve("/data/music/songlink?songIds=9", {R"({"songName":"A","artistId":"1","lrcLink":")" +
                                             Link("/lrc/moon light.lrc") + R"(","time":1})"});
    // Served only at the %20 path: a request with a raw space would get a 404, and the lyric text
    // would stay empty.
    Serve("/lrc/moon%20light.lrc", {"[00:01.00]words", "text/plain"});
    Serve("/data/music/songinfo?songIds=9",
          {R"({"songPicRadio":")" + Link("/cover/front page.jpg") + R"(@s_1,w_300"})"});
    Serve("/cover/front%20page.jpg", {"picture bytes", "image/jpeg"});
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    service.FetchSongLink("9");
    service.FetchSongInfo("9");
    QCOMPARE(song_.lyricText, Text("[00:01.00]words"));
    QCOMPARE(view_.cover, Bytes("picture bytes"));
}

void TestRadioService::songIdsGoEncoded_data() {
    QTest::addColumn<Text>("songId");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("digits as they are") << Text("42") << QByteArray("42");
    QTest::newRow("a second parameter and a fragment stay inside the id")
        << Text("3&songIds=999#frag") << QByteArray("3%26songIds%3D999%23frag");
    QTest::newRow("a space and a slash escaped") << Text("1 /2") << QByteArray("1%20%2F2");
    // The id's UTF-8 bytes are percent-escaped in upper-case hex.
    QTest::newRow("a Chinese id as escaped UTF-8") << T("歌") << QByteArray("%E6%AD%8C");
}

// Ids come from the service's playlist: whatever one holds, it stays one value of one parameter.
void TestRadioService::songIdsGoEncoded() {
    QFETCH(Text, songId);
    QFETCH(QByteArray, query);
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    service.FetchSongLink(songId);
    service.FetchSongInfo(songId);
    const std::vector<std::string> expected{"/data/music/songlink?songIds=" + query.toStdString(),
                                            "/data/music/songinfo?songIds=" + query.toStdString()};
    // Exactly one request per fetch, each carrying the id as one encoded value.
    QCOMPARE(Requests(), expected);
}

// The wait for an answer lets the thread's events run: a 20 ms timer keeps firing through a
// second of the service's silence.
void TestRadioService::eventsRunWhileTheServiceAnswers() {
    Canned slow{SongLinkAnswer("Slow")};
    // The server holds the answer back for a second.
    slow.delayMs = 1000;
    Serve("/data/music/songlink?songIds=5", slow);
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&ticks, &service] {
        // Ticks are counted only while the service reports that it is waiting, so they prove the
        // event loop ran during the wait, not before or after it.
        if (service.Waiting()) ++ticks;
    });
    timer.start();
    service.FetchSongLink("5");
    timer.stop();
    QCOMPARE(song_.title, Text("Slow"));
    // At 20 ms a second allows about 50 ticks; 10 leaves room for a slow machine.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

// A newer choice cancels the start in flight from inside the wait: the request ends at once, no
// field is filled, nothing is shown, and no later request of that start goes out until the next
// start begins.
void TestRadioService::cancelStopsTheStartInFlight() {
    Canned slow{SongLinkAnswer("Old")};
    slow.delayMs = 3000;
    Serve("/data/music/songlink?songIds=1", slow);
    Serve("/data/music/songlink?songIds=2", {SongLinkAnswer("New")});
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    song_.title = "before";
    // The cancel comes from the event loop 300 ms into the wait, while the server is still
    // sleeping.
    QTimer::singleShot(300, [&service] { service.Cancel(); });
    QElapsedTimer took;
    took.start();
    service.FetchSongLink("1");
    // The server sleeps 3000 ms, so staying under 2000 shows the wait ended at the cancel and not
    // at the answer.
    QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
    QVERIFY(service.Cancelled());
    QCOMPARE(song_.title, Text("before"));
    QCOMPARE(view_.titleCaption, Text());
    QCOMPARE(view_.windowCaption, Text());
    // Later fetches of the cancelled start send no request, as the list of requests afterwards
    // shows.
    service.FetchSongInfo("1");
    service.FetchPlaylist();
    QCOMPARE(Requests(), std::vector<std::string>{"/data/music/songlink?songIds=1"});

    // A new start clears the cancel, so the next fetch goes out and fills the fields.
    service.BeginSongStart();
    service.FetchSongLink("2");
    QCOMPARE(song_.title, Text("New"));
    QCOMPARE(view_.windowCaption, Text("New - ") + T("林间乐队"));
}

// A service answer that trickles in a byte at a time never trips the silence check; the song
// start's own bound ends it after 20 s, as it does for the lyric file and the cover.
void TestRadioService::trickledAnswerEndsAtTheDeadline() {
    Canned trickled{SongLinkAnswer("Trickled")};
    // About 700 bytes at 100 ms each would take some 70 s to arrive.
    trickled.trickleMs = 100;  // the answer is some 700 bytes: over a minute
    Serve("/data/music/songlink?songIds=7", trickled);
    RadioService service(http_, song_, queue_, &view_, server_.HostPort());
    QElapsedTimer took;
    took.start();
    service.FetchSongLink("7");
    // 30 s leaves room above the 20 s bound while staying well short of the full trickle.
    QVERIFY2(took.elapsed() < 30000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(song_.title, Text());
    QCOMPARE(view_.windowCaption, Text(" - "));
}

int main(int argc, char** argv) {
    // Needed for the event loop that the timer and cancel tests rely on.
    QCoreApplication app(argc, argv);
    TestRadioService test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_radioservice.moc"
