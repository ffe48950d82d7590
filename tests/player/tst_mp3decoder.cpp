// The decoder fed as a stream arrives: every frame decoded whatever the pieces, the stream's
// length and rate, a change of rate midway, bytes that are not audio, and seek points.
#include <QTest>
#include <cmath>

#include "ToneMp3.h"
#include "player/Mp3Decoder.h"

using namespace lumora;

namespace {

// What decoding a whole stream gave.
struct Decoded {
    double seconds = 0;  // frames over the rate they came at
    QList<int> rates;    // each rate in the order met
    bool broken = false;
};

Decoded DecodeAll(Mp3Decoder& decoder, const QByteArray& stream, qsizetype piece) {
    Decoded out;
    for (qsizetype at = 0;;) {
        const int16_t* samples = nullptr;
        size_t frames = 0;
        const Mp3Decoder::Step step = decoder.Decode(&samples, &frames);
        if (step == Mp3Decoder::Step::Audio) {
            if (out.rates.isEmpty() || out.rates.last() != decoder.SampleRate()) {
                out.rates.append(decoder.SampleRate());
            }
            out.seconds += double(frames) / decoder.SampleRate();
            continue;
        }
        if (step == Mp3Decoder::Step::Broken) {
            out.broken = true;
            return out;
        }
        if (at >= stream.size()) return out;
        const qsizetype size = std::min(piece, stream.size() - at);
        decoder.Feed(stream.constData() + at, size_t(size));
        at += size;
    }
}

}  // namespace

class TestMp3Decoder : public QObject {
    Q_OBJECT
private slots:
    void everyFrameWhateverThePieces_data();
    void everyFrameWhateverThePieces();
    void lengthFromTheStream_data();
    void lengthFromTheStream();
    void rateChangeMidway();
    void bytesThatAreNotAudio_data();
    void bytesThatAreNotAudio();
    void seekPointInTheStream();
};

void TestMp3Decoder::everyFrameWhateverThePieces_data() {
    QTest::addColumn<int>("piece");
    QTest::newRow("the whole stream at once") << 0;
    QTest::newRow("a byte at a time") << 1;
    QTest::newRow("uneven pieces") << 417;
    QTest::newRow("network-sized pieces") << 16384;
}

void TestMp3Decoder::everyFrameWhateverThePieces() {
    QFETCH(int, piece);
    const QByteArray stream = test::EncodeTone(2);
    Mp3Decoder decoder;
    QVERIFY(decoder.Valid());
    const Decoded decoded = DecodeAll(decoder, stream, piece > 0 ? piece : stream.size());
    QVERIFY(!decoded.broken);
    QCOMPARE(decoded.rates, QList<int>{44100});
    // Two seconds, give or take the encoder's delay and padding (a frame or two).
    QVERIFY2(std::abs(decoded.seconds - 2) < 0.06, QByteArray::number(decoded.seconds).constData());
    QVERIFY(decoder.HasAudio());
    QCOMPARE(decoder.Format(), QByteArray("mp3"));
    QCOMPARE(decoder.Bitrate(), 64000.0);
}

void TestMp3Decoder::lengthFromTheStream_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("sizeTold");
    QTest::newRow("constant rate, from the size and bit rate") << test::EncodeTone(3) << true;
    QTest::newRow("Xing header, without the size") << test::EncodeToneWithXing(3) << false;
}

void TestMp3Decoder::lengthFromTheStream() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, sizeTold);
    Mp3Decoder decoder;
    if (sizeTold) decoder.SetStreamSize(stream.size());
    QCOMPARE(decoder.Duration(), 0.0);
    decoder.Feed(stream.constData(), 4096);
    const int16_t* samples = nullptr;
    size_t frames = 0;
    QCOMPARE(decoder.Decode(&samples, &frames), Mp3Decoder::Step::Audio);
    QVERIFY2(std::abs(decoder.Duration() - 3) < 0.1, QByteArray::number(decoder.Duration()));
}

void TestMp3Decoder::rateChangeMidway() {
    const QByteArray stream = test::EncodeToneAt(2, 44100) + test::EncodeToneAt(3, 22050);
    Mp3Decoder decoder;
    const Decoded decoded = DecodeAll(decoder, stream, 1000);
    QVERIFY(!decoded.broken);
    QCOMPARE(decoded.rates, (QList<int>{44100, 22050}));
    QVERIFY2(std::abs(decoded.seconds - 5) < 0.15, QByteArray::number(decoded.seconds).constData());
}

void TestMp3Decoder::bytesThatAreNotAudio_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("audioFirst");
    QTest::newRow("zeros from the start") << QByteArray(100000, '\0') << false;
    QTest::newRow("a web page")
        << QByteArray("<html><body>not found</body></html>\n").repeated(3000) << false;
    QTest::newRow("audio, then zeros") << test::EncodeTone(1) + QByteArray(100000, '\0') << true;
}

void TestMp3Decoder::bytesThatAreNotAudio() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, audioFirst);
    Mp3Decoder decoder;
    const Decoded decoded = DecodeAll(decoder, stream, 4096);
    QVERIFY(decoded.broken);
    QCOMPARE(decoder.HasAudio(), audioFirst);
    if (audioFirst) QVERIFY(decoded.seconds > 0.9);
}

void TestMp3Decoder::seekPointInTheStream() {
    const QByteArray stream = test::EncodeTone(4);
    Mp3Decoder decoder;
    QVERIFY(!decoder.Seek(1).has_value());  // nothing decoded yet: no point to go to
    decoder.Feed(stream.constData(), 2048);
    const int16_t* samples = nullptr;
    size_t frames = 0;
    QCOMPARE(decoder.Decode(&samples, &frames), Mp3Decoder::Step::Audio);
    const std::optional<Mp3Decoder::SeekPoint> point = decoder.Seek(2.5);
    QVERIFY(point.has_value());
    const QByteArray where = QByteArray::number(point->byteOffset) + " bytes, " +
                             QByteArray::number(point->seconds) + " s";
    // 64 kbit/s: 8000 bytes a second. Without a seek table the offset is libmpg123's estimate
    // from the frames seen: never past the target's frame, and within a quarter second before it.
    QVERIFY2(point->byteOffset <= 20000 + 209 && point->byteOffset >= 20000 - 2000,
             where.constData());
    QVERIFY2(std::abs(point->seconds - 2.5) < 0.06, where.constData());
    // Fed from there, it goes on decoding the tone.
    decoder.Feed(stream.constData() + point->byteOffset, size_t(stream.size() - point->byteOffset));
    QCOMPARE(decoder.Decode(&samples, &frames), Mp3Decoder::Step::Audio);
    QVERIFY(frames > 0);
}

QTEST_APPLESS_MAIN(TestMp3Decoder)
#include "tst_mp3decoder.moc"
