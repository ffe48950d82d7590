// The ring between the thread that receives a stream and the one that decodes it: order kept
// across the wrap, writes that take only what fits, reads bounded in time, the end of the stream.
#include <QTest>
#include <chrono>
#include <thread>

#include "player/ByteRing.h"

using namespace lumora;

namespace {

QByteArray Pattern(int size, int seed) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + seed) % 251);
    return out;
}

QByteArray ReadSome(ByteRing& ring, size_t size, int waitMs = 0) {
    QByteArray out(qsizetype(size), '\0');
    out.resize(qsizetype(ring.Read(out.data(), size, waitMs)));
    return out;
}

}  // namespace

class TestByteRing : public QObject {
    Q_OBJECT
private slots:
    void bytesComeOutInOrder_data();
    void bytesComeOutInOrder();
    void writeTakesWhatFits();
    void emptyReadWaitsItsBoundOnly();
    void finishedRingDrainsThenEnds();
    void clearTakesWritesAgain();
    void writerAndReaderOnTwoThreads();
};

void TestByteRing::bytesComeOutInOrder_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QList<int>>("writes");  // sizes written, each read back before the next
    QTest::newRow("within the capacity") << 64 << QList<int>{10, 20, 30};
    QTest::newRow("across the end of the buffer") << 16 << QList<int>{10, 10, 10, 16};
    QTest::newRow("exactly full") << 16 << QList<int>{16, 16};
    QTest::newRow("single bytes") << 3 << QList<int>{1, 1, 1, 1, 1};
}

void TestByteRing::bytesComeOutInOrder() {
    QFETCH(int, capacity);
    QFETCH(QList<int>, writes);
    ByteRing ring(capacity);
    for (int i = 0; i < writes.size(); ++i) {
        const QByteArray bytes = Pattern(writes[i], i);
        QCOMPARE(ring.Write(bytes.constData(), size_t(bytes.size())), size_t(bytes.size()));
        QCOMPARE(ring.Size(), size_t(bytes.size()));
        QCOMPARE(ring.Free(), size_t(capacity - bytes.size()));
        // Read in two pieces, so that a read also ends mid-way.
        const QByteArray first = ReadSome(ring, size_t(bytes.size() / 2));
        const QByteArray rest = ReadSome(ring, size_t(capacity));
        QCOMPARE(first + rest, bytes);
        QCOMPARE(ring.Size(), size_t(0));
    }
}

void TestByteRing::writeTakesWhatFits() {
    ByteRing ring(10);
    const QByteArray bytes = Pattern(25, 3);
    QCOMPARE(ring.Write(bytes.constData(), 25), size_t(10));
    QCOMPARE(ring.Write(bytes.constData() + 10, 15), size_t(0));
    QCOMPARE(ReadSome(ring, 4), bytes.left(4));
    QCOMPARE(ring.Write(bytes.constData() + 10, 15), size_t(4));
    QCOMPARE(ReadSome(ring, 100), bytes.mid(4, 10));
}

void TestByteRing::emptyReadWaitsItsBoundOnly() {
    ByteRing ring(10);
    const auto start = std::chrono::steady_clock::now();
    QCOMPARE(ReadSome(ring, 5, 100), QByteArray());
    const auto waited = std::chrono::steady_clock::now() - start;
    // It waited (about) its bound for bytes that did not come; never far beyond it.
    QVERIFY(waited >= std::chrono::milliseconds(90));
    QVERIFY(waited < std::chrono::seconds(5));
}

void TestByteRing::finishedRingDrainsThenEnds() {
    ByteRing ring(10);
    ring.Write("abc", 3);
    ring.Finish();
    QVERIFY(ring.Finished());
    QCOMPARE(ReadSome(ring, 10, 5000), QByteArray("abc"));
    // Finished and drained: the read returns at once instead of waiting its bound.
    const auto start = std::chrono::steady_clock::now();
    QCOMPARE(ReadSome(ring, 10, 5000), QByteArray());
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(2));
}

void TestByteRing::clearTakesWritesAgain() {
    ByteRing ring(10);
    ring.Write("abcdef", 6);
    ring.Finish();
    ring.Clear();
    QVERIFY(!ring.Finished());
    QCOMPARE(ring.Size(), size_t(0));
    QCOMPARE(ring.Write("xyz", 3), size_t(3));
    QCOMPARE(ReadSome(ring, 10), QByteArray("xyz"));
}

void TestByteRing::writerAndReaderOnTwoThreads() {
    const QByteArray bytes = Pattern(1 << 20, 11);
    ByteRing ring(4096);
    std::thread writer([&] {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const size_t size = std::min<qsizetype>(1000, bytes.size() - at);
            at += qsizetype(ring.Write(bytes.constData() + at, size));
            if (ring.Free() == 0) std::this_thread::yield();
        }
        ring.Finish();
    });
    QByteArray received;
    for (;;) {
        const QByteArray piece = ReadSome(ring, 777, 1000);
        if (piece.isEmpty() && ring.Finished() && ring.Size() == 0) break;
        received += piece;
    }
    writer.join();
    QCOMPARE(received.size(), bytes.size());
    QVERIFY(received == bytes);
}

QTEST_APPLESS_MAIN(TestByteRing)
#include "tst_bytering.moc"
