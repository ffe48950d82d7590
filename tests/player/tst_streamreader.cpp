// The stream reader against a bare server on 127.0.0.1 that answers exactly as told: a stream
// cut off mid-way is resumed with a Range request, and the answer to it is placed by its
// Content-Range (an answer that starts earlier than asked is not heard twice, one that starts
// later or does not say where it starts is asked for again whole); an address with spaces is
// sent escaped; the Content-Range header read strictly.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "player/ByteRing.h"
#include "player/StreamReader.h"
#include "support/LoopbackListener.h"

using namespace lumora;

namespace {

// Bound, in milliseconds, on each wait for the reader. A reader that never finishes fails the test
// after this time instead of hanging it.
constexpr int kWaitMs = 20000;

// Answers each connection with what `answer` makes of its request head (the raw bytes of a whole
// response), then closes it.
class BareServer {
public:
    using Answer = std::function<QByteArray(int index, const QByteArray& head)>;

    // The serving thread starts only when a listening socket came back. Otherwise listening() is
    // false and each test stops at its QVERIFY.
    explicit BareServer(Answer answer) : answer_(std::move(answer)) {
        listener_ = test::ListenOnLoopback(0, &port_);
        if (listener_ >= 0) thread_ = std::thread([this] { Serve(); });
    }
    // stop_ is set before the join, so Serve leaves its loop at its next turn, after at most the
    // connection in hand and one 50 ms poll. The listener is closed only after the thread has
    // ended, so Serve never polls a closed descriptor.
    ~BareServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    bool listening() const { return listener_ >= 0; }
    QByteArray Url(const QByteArray& path) const {
        return "http://127.0.0.1:" + QByteArray::number(port_) + path;
    }
    // Returns a copy taken under the lock, because Serve appends to heads_ from its own thread.
    QList<QByteArray> Heads() {
        std::lock_guard lock(mutex_);
        return heads_;
    }

private:
    // Handles one connection at a time. It reads until the blank line that ends the request head,
    // or until 2 s pass with no data or the peer closes. It then records the head, sends the whole
    // answer and closes. The 50 ms poll on the listener lets the loop notice stop_ soon after it
    // is set.
    void Serve() {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            QByteArray head;
            char buffer[4096];
            // Only the head is read, and a head that arrives over several recv calls is joined
            // here.
            while (!head.contains("\r\n\r\n")) {
                pollfd readable{connection, POLLIN, 0};
                if (poll(&readable, 1, 2000) <= 0) break;
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                head.append(buffer, got);
            }
            // The index is the head's position in heads_, taken under the same lock as the append.
            // The answer function therefore sees 0 for the first connection, 1 for the second, and
            // so on.
            int index = 0;
            {
                std::lock_guard lock(mutex_);
                index = int(heads_.size());
                heads_.append(head);
            }
            const QByteArray response = answer_(index, head);
            for (qsizetype at = 0; at < response.size();) {
                const ssize_t sent =
                    send(connection, response.constData() + at, response.size() - at, MSG_NOSIGNAL);
                if (sent <= 0) break;
                at += sent;
            }
            close(connection);
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    QList<QByteArray> heads_;
};

// Deterministic bytes that differ from offset to offset, so a byte placed at a wrong offset or
// received twice shows in the comparison. The i/251 term keeps the 256-byte cycle of i*13 from
// repeating: byte 0 is 0, but byte 256 is (3328 % 256) + 1 = 1.
QByteArray Body(int size) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 13 + i / 251) % 256);
    return out;
}

// Matches the header name case-insensitively and returns the value after "range:", trimmed. For
// example, "Range: bytes=50000-\r" gives "bytes=50000-", and trimming also drops the \r that
// splitting on \n leaves. Gives an empty array when there is no such header.
QByteArray RangeAsked(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith("range:")) return line.mid(6).trimmed();
    }
    return {};
}

QByteArray Whole(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// A partial answer holding body from `first`, with `contentRange` as its header (none if empty).
QByteArray Partial(const QByteArray& body, qsizetype first, const QByteArray& contentRange) {
    const QByteArray part = body.mid(first);
    QByteArray out =
        "HTTP/1.1 206 Partial Content\r\nContent-Length: " + QByteArray::number(part.size()) +
        "\r\nConnection: close\r\n";
    // With an empty contentRange no header is written, which is how the "not saying where" rows
    // are answered.
    if (!contentRange.isEmpty()) out += "Content-Range: " + contentRange + "\r\n";
    return out + "\r\n" + part;
}

// Always runs to the last byte. For example, RangeOf(47000, 200000) gives "bytes
// 47000-199999/200000".
QByteArray RangeOf(qsizetype first, qsizetype size) {
    return "bytes " + QByteArray::number(first) + '-' + QByteArray::number(size - 1) + '/' +
           QByteArray::number(size);
}

// Everything the reader put in the ring, once it has finished.
QByteArray ReceiveAll(StreamReader& reader) {
    QByteArray out;
    char buffer[8192];
    // Keeps draining the ring while waiting. It finishes only when the reader is Done and the ring
    // is empty, so bytes written just before Done are still collected.
    const bool done = QTest::qWaitFor(
        [&] {
            const size_t got = reader.ring()->Read(buffer, sizeof buffer, 20);
            out.append(buffer, qsizetype(got));
            return reader.Done() && reader.ring()->Size() == 0;
        },
        kWaitMs);
    // On a timeout the prefix makes any comparison against the body fail.
    return done ? out : QByteArray("(not finished) ") + out;
}

}  // namespace

class TestStreamReader : public QObject {
    Q_OBJECT
private slots:
    void contentRange_data();
    void contentRange();
    void resumedAnswerPlacedByItsRange_data();
    void resumedAnswerPlacedByItsRange();
    void addressWithSpacesSentEscaped_data();
    void addressWithSpacesSentEscaped();
    void unopenableStreamFails();
};

// Rows give the expected first, last and total, with total -1 when the length is "*". Invalid rows
// carry zeros that are never read, because contentRange returns before comparing them.
void TestStreamReader::contentRange_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("total");
    QTest::newRow("a range of a known length")
        << QByteArray("bytes 100-199/1000") << true << 100LL << 199LL << 1000LL;
    QTest::newRow("length not told") << QByteArray("bytes 5-9/*") << true << 5LL << 9LL << -1LL;
    QTest::newRow("unit in capitals") << QByteArray("Bytes 0-0/1") << true << 0LL << 0LL << 1LL;
    QTest::newRow("end before start") << QByteArray("bytes 9-5/100") << false << 0LL << 0LL << 0LL;
    QTest::newRow("end past the length")
        << QByteArray("bytes 0-99/50") << false << 0LL << 0LL << 0LL;
    QTest::newRow("no start") << QByteArray("bytes -5/100") << false << 0LL << 0LL << 0LL;
    QTest::newRow("a sign") << QByteArray("bytes +1-5/10") << false << 0LL << 0LL << 0LL;
    QTest::newRow("no length part") << QByteArray("bytes 1-5") << false << 0LL << 0LL << 0LL;
    QTest::newRow("another unit") << QByteArray("items 0-1/2") << false << 0LL << 0LL << 0LL;
    QTest::newRow("unsatisfied range") << QByteArray("bytes */1000") << false << 0LL << 0LL << 0LL;
    QTest::newRow("empty") << QByteArray() << false << 0LL << 0LL << 0LL;
}

// QTEST compares each field with the same-named column of the current row.
void TestStreamReader::contentRange() {
    QFETCH(QByteArray, value);
    QFETCH(bool, valid);
    const std::optional<ByteRange> range = ParseContentRange(value);
    QCOMPARE(range.has_value(), valid);
    if (!valid) return;
    QTEST(qint64(range->first), "first");
    QTEST(qint64(range->last), "last");
    QTEST(qint64(range->total), "total");
}

// A shift of -3000 makes the resumed answer start at byte 47000 when 50000 was asked, so 3000
// bytes already held must be dropped. A shift of +3000 starts at 53000 and leaves a gap that only
// a fresh whole request can fill.
void TestStreamReader::resumedAnswerPlacedByItsRange_data() {
    QTest::addColumn<int>("shift");  // where the resumed answer starts, against where asked
    QTest::addColumn<bool>("told");  // whether it carries a Content-Range
    QTest::addColumn<bool>("partial");
    QTest::addColumn<bool>("askedWhole");  // a third request without a Range header
    QTest::newRow("from the byte asked") << 0 << true << true << false;
    QTest::newRow("from earlier: the bytes already had are dropped")
        << -3000 << true << true << false;
    QTest::newRow("from later: asked again for the whole stream") << 3000 << true << true << true;
    QTest::newRow("not saying where: asked again for the whole stream")
        << 0 << false << true << true;
    QTest::newRow("the whole stream in place of a part: the bytes already had are dropped")
        << 0 << false << false << false;
}

void TestStreamReader::resumedAnswerPlacedByItsRange() {
    QFETCH(int, shift);
    QFETCH(bool, told);
    QFETCH(bool, partial);
    QFETCH(bool, askedWhole);
    const QByteArray body = Body(200000);
    constexpr qsizetype kCut = 50000;
    BareServer server([&](int index, const QByteArray& head) -> QByteArray {
        const QByteArray range = RangeAsked(head);
        // This is the 200 head, whose Content-Length is the whole 200000, but only the first 50000
        // body bytes follow before the close. That short stream is the cut. The head's length is
        // Whole(body).size() minus body.size().
        if (index == 0) return Whole(body).left(Whole(body).size() - body.size() + kCut);
        // Any later request without a Range header gets the whole body.
        if (range.isEmpty()) return Whole(body);
        // Reads the offset from a value such as "bytes=50000-". mid(6) skips "bytes=", and the
        // part before '-' gives 50000.
        const qsizetype asked = range.mid(6).split('-').value(0).toLongLong();
        // A plain 200 answer with the whole body, sent in reply to a Range request.
        if (!partial) return Whole(body);
        const qsizetype first = asked + shift;
        // For example, a shift of -3000 gives first 47000, the header "bytes 47000-199999/200000"
        // and the body from byte 47000 on.
        return Partial(body, first, told ? RangeOf(first, body.size()) : QByteArray());
    });
    QVERIFY(server.listening());
    // The 1 MB ring can hold the whole 200000-byte body.
    auto ring = std::make_shared<ByteRing>(1 << 20);
    std::unique_ptr<StreamReader> reader = StreamReader::Start(server.Url("/song.mp3"), 0, ring);
    const QByteArray received = ReceiveAll(*reader);
    QCOMPARE(reader->outcome(), StreamReader::Outcome::Complete);
    QCOMPARE(received.size(), body.size());
    QVERIFY(received == body);
    // The total must be the full length whether it was learnt from the cut answer, a Content-Range
    // or the third answer.
    QCOMPARE(reader->TotalSize(), qint64(body.size()));
    const QList<QByteArray> heads = server.Heads();
    // Checked before heads[1] is indexed, so a reader that never resumed fails here instead of
    // reading out of range.
    QVERIFY(heads.size() >= 2);
    QCOMPARE(RangeAsked(heads[0]), QByteArray());
    // The resume asks from exactly the cut, open-ended.
    QCOMPARE(RangeAsked(heads[1]), QByteArray("bytes=50000-"));
    // A third request appears only in the askedWhole rows, and no row allows a fourth.
    QCOMPARE(heads.size(), askedWhole ? 3 : 2);
    if (askedWhole) QCOMPARE(RangeAsked(heads[2]), QByteArray());
}

// Each row pairs the path given to Start with the request target expected on the wire. Every byte
// above 0x7f is expected as an upper-case percent escape, and an existing %20 must not be escaped
// again.
void TestStreamReader::addressWithSpacesSentEscaped_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("a space in the name")
        << QByteArray("/mp3/a song.mp3") << QByteArray("/mp3/a%20song.mp3");
    QTest::newRow("spaces and a query")
        << QByteArray("/mp3/x y.mp3?name=a b") << QByteArray("/mp3/x%20y.mp3?name=a%20b");
    QTest::newRow("characters beyond ASCII")
        << QByteArray("/mp3/\xe6\xad\x8c.mp3") << QByteArray("/mp3/%E6%AD%8C.mp3");
    QTest::newRow("already escaped: left as it is")
        << QByteArray("/mp3/a%20b.mp3") << QByteArray("/mp3/a%20b.mp3");
}

void TestStreamReader::addressWithSpacesSentEscaped() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, sent);
    const QByteArray body = Body(5000);
    BareServer server([&](int, const QByteArray&) { return Whole(body); });
    QVERIFY(server.listening());
    auto ring = std::make_shared<ByteRing>(1 << 20);
    std::unique_ptr<StreamReader> reader = StreamReader::Start(server.Url(path), 0, ring);
    QVERIFY(ReceiveAll(*reader) == body);
    QCOMPARE(reader->outcome(), StreamReader::Outcome::Complete);
    const QList<QByteArray> heads = server.Heads();
    // Exactly one request, because a complete answer is not asked for again.
    QCOMPARE(heads.size(), 1);
    // Compares only the request line, up to the first CRLF.
    QCOMPARE(heads[0].left(heads[0].indexOf("\r\n")), "GET " + sent + " HTTP/1.1");
}

void TestStreamReader::unopenableStreamFails() {
    BareServer server([](int, const QByteArray&) {
        return QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
    QVERIFY(server.listening());
    auto ring = std::make_shared<ByteRing>(4096);
    std::unique_ptr<StreamReader> reader = StreamReader::Start(server.Url("/none.mp3"), 0, ring);
    // Waits only for Done, since a 404 with no body leaves nothing to drain.
    QVERIFY(QTest::qWaitFor([&] { return reader->Done(); }, kWaitMs));
    QCOMPARE(reader->outcome(), StreamReader::Outcome::Failed);
    // Not asked again: a stream that never gave a byte cannot be opened.
    QCOMPARE(server.Heads().size(), 1);
}

QTEST_GUILESS_MAIN(TestStreamReader)
#include "tst_streamreader.moc"
