// The media player's streaming against an in-test server that logs the ranges it is asked for
// and breaks its answers on purpose: connections that drop or stall mid-song, streams that turn
// into bytes that are not audio, seeking, what the stream says about itself (length, tags in
// the encodings Chinese files use) and a stream in another format. Silent output.
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "ToneMp3.h"
#include "platform/CodePage.h"
#include "player/MediaPlayer.h"
#include "player/PlayStates.h"
#include "player/PlayerComponent.h"
#include "support/LocalServer.h"
#include "support/StationProcess.h"

using namespace lumora;
using lumora::test::LocalServer;

namespace {

constexpr int kWaitMs = 30000;         // generous bound on any wait for the player
constexpr int kBytesPerSecond = 8000;  // the test tone's 64 kbit/s

Text T(const char* utf8) {
    return Utf8ToText(utf8);
}

QByteArray Gbk(const char* utf8) {
    return ConvertCodePage(utf8, "UTF-8", "GB18030");
}

QByteArray Utf16WithMark(const char* utf8) {
    const QString text = QString::fromUtf8(utf8);
    return QByteArray("\xff\xfe", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray Utf16BigEndian(const char* utf8) {
    QByteArray out;
    for (const QChar c : QString::fromUtf8(utf8)) {
        out += char(c.unicode() >> 8);
        out += char(c.unicode() & 0xff);
    }
    return out;
}

// How the first answer to a song goes wrong; answers with a Range header never do.
enum class Fault { None, Close, Stall, Chunked };
// The first answer sends this many bytes before it breaks.
constexpr size_t kBreakAt = 3 * kBytesPerSecond;

// What the polls saw: distinct play states in order, and the positions read while playing.
struct Polled {
    QList<int> states;
    double highest = 0;
    bool wentBack = false;
    bool reached = false;
};

Polled PollUntilState(const MediaPlayer& player, int wanted) {
    Polled polled;
    double last = 0;
    polled.reached = QTest::qWaitFor(
        [&] {
            const int state = player.GetPlayState();
            if (polled.states.isEmpty() || polled.states.last() != state) {
                polled.states.append(state);
            }
            if (state == 3) {
                const double position = player.GetPosition();
                if (player.GetPlayState() == 3) {
                    polled.wentBack = polled.wentBack || position < last - 0.3;
                    polled.highest = std::max(polled.highest, position);
                    last = position;
                }
            }
            return state == wanted;
        },
        kWaitMs);
    return polled;
}

}  // namespace

class TestStreaming : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void brokenConnectionResumesWhereItBroke_data();
    void brokenConnectionResumesWhereItBroke();
    void notAudioMidSongEndsTheSong();
    void seekAsksForTheByteOffset();
    void durationFromTheStream_data();
    void durationFromTheStream();
    void tagTexts_data();
    void tagTexts();
    void otherFormatPlaysThroughMpv();
    void stationSongs_data();
    void stationSongs();

private:
    void Serve(const QByteArray& body, Fault fault = Fault::None) {
        std::lock_guard lock(mutex_);
        body_ = body.toStdString();
        fault_ = fault;
        ranges_.clear();
        resumedDuringStall_ = false;
    }
    QList<QByteArray> Ranges() {
        std::lock_guard lock(mutex_);
        return ranges_;
    }
    void Answer(const httplib::Request& request, httplib::Response& response);

    LocalServer server_;
    std::mutex mutex_;
    std::string body_;
    Fault fault_ = Fault::None;
    QList<QByteArray> ranges_;  // the Range header of every request, "" when none
    std::atomic<bool> stalling_{false};
    std::atomic<bool> resumedDuringStall_{false};  // asked again while a stalled answer hung on
    QByteArray tone8_;
    std::shared_ptr<PlayerComponent> component_;
    std::unique_ptr<MediaPlayer> player_;
};

void TestStreaming::Answer(const httplib::Request& request, httplib::Response& response) {
    std::string body;
    Fault fault = Fault::None;
    {
        std::lock_guard lock(mutex_);
        ranges_.append(QByteArray::fromStdString(request.get_header_value("Range")));
        body = body_;
        fault = fault_;
    }
    const bool first = !request.has_header("Range");
    if (!first) resumedDuringStall_ = stalling_.load();
    if (fault == Fault::Chunked) {
        response.set_chunked_content_provider(
            "audio/mpeg", [body](size_t offset, httplib::DataSink& sink) {
                const size_t size = std::min<size_t>(4096, body.size() - offset);
                sink.write(body.data() + offset, size);
                if (offset + size == body.size()) sink.done();
                return true;
            });
        return;
    }
    // A resumed stream after a stall keeps the player waiting a moment more.
    if (!first && fault == Fault::Stall) std::this_thread::sleep_for(std::chrono::seconds(1));
    const bool breaks = first && fault != Fault::None;
    response.set_content_provider(
        body.size(), "audio/mpeg",
        [this, body, fault, breaks](size_t offset, size_t length, httplib::DataSink& sink) {
            const size_t end = breaks ? std::min(offset + length, kBreakAt) : offset + length;
            for (size_t at = offset; at < end;) {
                const size_t size = std::min<size_t>(4096, end - at);
                if (!sink.write(body.data() + at, size)) return false;
                at += size;
            }
            if (end == offset + length) return true;
            if (fault == Fault::Stall) {
                stalling_ = true;
                std::this_thread::sleep_for(std::chrono::seconds(6));
                stalling_ = false;
            }
            return false;  // the connection drops
        });
}

void TestStreaming::initTestCase() {
    tone8_ = test::EncodeTone(8);
    server_.server().Get("/song.mp3",
                         [this](const httplib::Request& request, httplib::Response& response) {
                             Answer(request, response);
                         });
    QVERIFY(server_.Start());
}

void TestStreaming::init() {
    component_ = PlayerComponent::Create(PlayerComponent::Options{"null"});
    QVERIFY(component_);
    player_ = std::make_unique<MediaPlayer>(component_);
}

void TestStreaming::cleanup() {
    player_.reset();
    component_.reset();
}

void TestStreaming::brokenConnectionResumesWhereItBroke_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QList<int>>("states");
    // Three seconds are in hand when the connection drops: it is asked again at once, unheard.
    QTest::newRow("connection closed mid-song") << int(Fault::Close) << QList<int>{9, 3, 1};
    // A stalled connection is given up after about two seconds; the sound stops meanwhile.
    QTest::newRow("connection stalled mid-song") << int(Fault::Stall) << QList<int>{9, 3, 6, 3, 1};
}

void TestStreaming::brokenConnectionResumesWhereItBroke() {
    QFETCH(int, fault);
    QFETCH(QList<int>, states);
    Serve(tone8_, Fault(fault));
    player_->OpenUrl(server_.Url("/song.mp3"));
    const Polled polled = PollUntilState(*player_, 1);
    QVERIFY(polled.reached);
    COMPARE_STATES(polled.states, states);
    // Asked again from the last byte received, and the song went on from where it was.
    QCOMPARE(Ranges(), (QList<QByteArray>{"", "bytes=" + QByteArray::number(kBreakAt) + "-"}));
    QVERIFY(!polled.wentBack);
    QVERIFY2(polled.highest > 7.0, QByteArray::number(polled.highest).constData());
    if (Fault(fault) == Fault::Stall) {
        QCOMPARE(player_->GetBufferingCount(), Text("1"));
        // The player gave up on the stalled connection itself, not waiting for the server.
        QVERIFY(resumedDuringStall_);
    }
}

void TestStreaming::notAudioMidSongEndsTheSong() {
    // Three seconds of song, then a page of text claiming to be the rest of a long song.
    QByteArray body = test::EncodeTone(3);
    while (body.size() < 60 * kBytesPerSecond)
        body += "<p>Service unavailable</p>\n";
    Serve(body);
    player_->OpenUrl(server_.Url("/song.mp3"));
    const Polled polled = PollUntilState(*player_, 1);
    QVERIFY(polled.reached);
    COMPARE_STATES(polled.states, QList<int>{9, 3, 1});
    QVERIFY(polled.highest > 2.0);
    QVERIFY2(polled.highest < 4.0, QByteArray::number(polled.highest).constData());
}

void TestStreaming::seekAsksForTheByteOffset() {
    Serve(test::EncodeTone(20));
    player_->OpenUrl(server_.Url("/song.mp3"));
    QVERIFY(PollUntilState(*player_, 3).reached);
    player_->SetPosition("12");
    QVERIFY(QTest::qWaitFor(
        [&] {
            const double position = player_->GetPosition();
            return player_->GetPlayState() == 3 && position >= 12.5 && position < 13.5;
        },
        kWaitMs));
    const QList<QByteArray> ranges = Ranges();
    QCOMPARE(ranges.size(), 2);
    QVERIFY(ranges[1].startsWith("bytes=") && ranges[1].endsWith("-"));
    // Twelve seconds into a constant 64 kbit/s: 96000 bytes, give or take a quarter second.
    const qint64 offset = ranges[1].mid(6).chopped(1).toLongLong();
    QVERIFY2(qAbs(offset - 12 * kBytesPerSecond) < kBytesPerSecond / 4, ranges[1].constData());
}

void TestStreaming::durationFromTheStream_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<double>("duration");
    QTest::newRow("length and bit rate") << test::EncodeTone(6) << false << 6.0;
    QTest::newRow("Xing header, length unknown") << test::EncodeToneWithXing(7) << true << 7.0;
    QTest::newRow("Xing header behind a tag")
        << test::Id3v2Tag("t", "a", "c") + test::EncodeToneWithXing(5) << false << 5.0;
}

void TestStreaming::durationFromTheStream() {
    QFETCH(QByteArray, body);
    QFETCH(bool, chunked);
    QFETCH(double, duration);
    Serve(body, chunked ? Fault::Chunked : Fault::None);
    player_->OpenUrl(server_.Url("/song.mp3"));
    QVERIFY(PollUntilState(*player_, 3).reached);
    QVERIFY2(qAbs(player_->GetDuration() - duration) < 0.2,
             QByteArray::number(player_->GetDuration()).constData());
    QCOMPARE(player_->GetMediaType(), Text("mp3"));
}

void TestStreaming::tagTexts_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<Text>("title");
    QTest::addColumn<Text>("author");
    QTest::addColumn<Text>("copyright");
    using test::Id3v2TagOf;
    using test::Id3v2TextFrame;
    QTest::newRow("ID3v2 UTF-16 with byte-order mark")
        << Id3v2TagOf(Id3v2TextFrame("TIT2", 1, Utf16WithMark("月亮代表我的心")) +
                      Id3v2TextFrame("TPE1", 1, Utf16WithMark("邓丽君")) +
                      Id3v2TextFrame("TCOP", 1, Utf16WithMark("℗ 1977 宝丽金")))
        << QByteArray() << T("月亮代表我的心") << T("邓丽君") << T("℗ 1977 宝丽金");
    QTest::newRow("ID3v2 UTF-16 big-endian")
        << Id3v2TagOf(Id3v2TextFrame("TIT2", 2, Utf16BigEndian("甜蜜蜜")) +
                      Id3v2TextFrame("TPE1", 2, Utf16BigEndian("邓丽君")))
        << QByteArray() << T("甜蜜蜜") << T("邓丽君") << T("未知版权");
    QTest::newRow("ID3v2 GBK bytes in a Latin-1 frame")
        << Id3v2TagOf(Id3v2TextFrame("TIT2", 0, Gbk("后来")) +
                      Id3v2TextFrame("TPE1", 0, Gbk("刘若英")))
        << QByteArray() << T("后来") << T("刘若英") << T("未知版权");
    QTest::newRow("ID3v2 Latin-1 stays Latin-1")
        << Id3v2TagOf(Id3v2TextFrame("TIT2", 0, "Caf\xe9 del Mar") +
                      Id3v2TextFrame("TCOP", 0, "\xa9 2001"))
        << QByteArray() << T("Café del Mar") << T("未知作者") << T("© 2001");
    QTest::newRow("ID3v1 GBK at the end")
        << QByteArray() << test::Id3v1Tag(Gbk("童年"), Gbk("罗大佑")) << T("童年") << T("罗大佑")
        << T("未知版权");
}

void TestStreaming::tagTexts() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    QFETCH(Text, title);
    QFETCH(Text, author);
    QFETCH(Text, copyright);
    Serve(head + test::EncodeTone(2) + tail);
    player_->OpenUrl(server_.Url("/song.mp3"));
    // An ID3v1 tag is known once the stream has been read to its end.
    QVERIFY(QTest::qWaitFor([&] { return player_->GetTitle() == title; }, kWaitMs));
    QCOMPARE(player_->GetAuthor(), author);
    QCOMPARE(player_->GetCopyright(), copyright);
    QVERIFY(PollUntilState(*player_, 1).reached);
}

void TestStreaming::otherFormatPlaysThroughMpv() {
    Serve(test::EncodeWav(3));
    player_->OpenUrl(server_.Url("/song.mp3"));
    const Polled polled = PollUntilState(*player_, 1);
    QVERIFY(polled.reached);
    COMPARE_STATES(polled.states, QList<int>{9, 3, 1});
    QVERIFY(polled.highest > 2.0);
    QCOMPARE(player_->GetMediaType(), Text("wav"));
    QVERIFY(qAbs(player_->GetDuration() - 3.0) < 0.2);
}

void TestStreaming::stationSongs_data() {
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("Chinese tags") << QByteArray("101");
    QTest::newRow("Latin tags") << QByteArray("103");
    QTest::newRow("title beyond the BMP") << QByteArray("104");
}

void TestStreaming::stationSongs() {
    QFETCH(QByteArray, id);
    // The station's own list says what each song is: id, title, artist, ..., duration, bitrate.
    QFile list(QStringLiteral(LUMORA_DEMO_LIBRARY "/library.tsv"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QList<QByteArray> row;
    while (!list.atEnd() && (row.isEmpty() || row[0] != id))
        row = list.readLine().trimmed().split('\t');
    QCOMPARE(row.value(0), id);
    test::StationProcess station(QStringLiteral(LUMORA_STATION_PROGRAM));
    QVERIFY(station.Start());
    player_->OpenUrl("http://" + station.host() + "/mp3/" + id + ".mp3");
    const Polled polled = PollUntilState(*player_, 3);
    QVERIFY(polled.reached);
    COMPARE_STATES(polled.states, QList<int>{9, 3});
    QCOMPARE(player_->GetTitle(), Utf8ToText(row[1]));
    QCOMPARE(player_->GetAuthor(), Utf8ToText(row[2]));
    QVERIFY(qAbs(player_->GetDuration() - row[8].toDouble()) < 1.0);
    QCOMPARE(player_->GetBitrate(), Text(row[9] + " kbit/sec"));
    QCOMPARE(player_->GetMediaType(), Text("mp3"));
}

QTEST_GUILESS_MAIN(TestStreaming)
#include "tst_streaming.moc"
