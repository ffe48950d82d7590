// Telling other audio formats from MPEG audio by a stream's first bytes: those go to libmpv,
// MPEG audio (and whatever is no audio at all) to the player's own decoder.
#include <QTest>

#include "player/StreamSniff.h"

using namespace lumora;

class TestStreamSniff : public QObject {
    Q_OBJECT
private slots:
    void firstBytes_data();
    void firstBytes();
};

// The literals carry their lengths explicitly because they hold zero bytes, where a QByteArray
// built from a bare C string would stop.
void TestStreamSniff::firstBytes_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("other");
    QTest::newRow("MPEG-1 layer 3 frame")
        << QByteArray("\xff\xfb\x90\x64\x00\x00\x00\x00", 8) << false;
    QTest::newRow("MPEG-2.5 layer 3 frame")
        << QByteArray("\xff\xe3\x18\xc4\x00\x00\x00\x00", 8) << false;
    QTest::newRow("MPEG-1 layer 2 frame")
        << QByteArray("\xff\xfd\x94\x04\x00\x00\x00\x00", 8) << false;
    QTest::newRow("ID3v2 tag") << QByteArray("ID3\x04\x00\x00\x00\x00\x01\x07", 10) << false;
    QTest::newRow("an HTML page") << QByteArray("<html><body>") << false;
    // An empty head is expected to give false.
    QTest::newRow("nothing") << QByteArray() << false;
    // Both ADTS rows begin with the same 0xff byte as the MPEG frame rows, so the verdict has to
    // depend on more than the first byte.
    QTest::newRow("AAC in ADTS, MPEG-4") << QByteArray("\xff\xf1\x50\x80\x00\x1f\xfc", 7) << true;
    QTest::newRow("AAC in ADTS, MPEG-2") << QByteArray("\xff\xf9\x50\x80\x00\x1f\xfc", 7) << true;
    QTest::newRow("Ogg") << QByteArray("OggS\x00\x02\x00\x00", 8) << true;
    QTest::newRow("FLAC") << QByteArray("fLaC\x00\x00\x00\x22", 8) << true;
    QTest::newRow("WAV") << QByteArray("RIFF\x24\x00\x00\x00WAVE", 12) << true;
    // The literal is split in two because "\x20" followed directly by "f" would be read as a
    // single hex escape.
    QTest::newRow("MP4 audio") << QByteArray(
                                      "\x00\x00\x00\x20"
                                      "ftypM4A ",
                                      12)
                               << true;
    QTest::newRow("WebM") << QByteArray("\x1a\x45\xdf\xa3\x9f\x42\x86\x81", 8) << true;
}

// Compares IsOtherAudioFormat's verdict on each row's head with the expected one.
void TestStreamSniff::firstBytes() {
    QFETCH(QByteArray, head);
    QFETCH(bool, other);
    QCOMPARE(IsOtherAudioFormat(head), other);
}

QTEST_GUILESS_MAIN(TestStreamSniff)
#include "tst_streamsniff.moc"
