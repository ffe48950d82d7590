// Which addresses the player opens and how it reads them.
#include <QDir>
#include <QTest>

#include "player/PlayerUrl.h"

using namespace lumora;

class TestPlayerUrl : public QObject {
    Q_OBJECT
private slots:
    void playableAddress_data();
    void playableAddress();
    void isStreamLink_data();
    void isStreamLink();
};

// Rows with opened false carry an empty address, which is never compared because playableAddress
// reads the address only when a result came back.
void TestPlayerUrl::playableAddress_data() {
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QByteArray>("address");
    // Read once when the rows are built, so the relative rows expect paths under whatever
    // directory the test runs from.
    const QByteArray cwd = QDir::currentPath().toUtf8();
    QTest::newRow("plain http") << QByteArray("http://h:8/mp3/1.mp3") << true
                                << QByteArray("http://h:8/mp3/1.mp3");
    QTest::newRow("service link with escaped slashes")
        << QByteArray(R"(http:\/\/127.0.0.1:18765\/mp3\/101.mp3)") << true
        << QByteArray("http://127.0.0.1:18765/mp3/101.mp3");
    // A backslash not followed by a slash also becomes a slash, and the query after the path is
    // kept as it is.
    QTest::newRow("lone backslashes read as slashes")
        << QByteArray(R"(http:\\h\a\b.mp3?x=1)") << true << QByteArray("http://h/a/b.mp3?x=1");
    QTest::newRow("https, scheme in capitals")
        << QByteArray("HTTPS://h/x.mp3") << true << QByteArray("https://h/x.mp3");
    // Any number of slashes after the scheme, zero to four here, comes out as exactly two.
    QTest::newRow("slashes after the scheme optional")
        << QByteArray("http:h/x.mp3") << true << QByteArray("http://h/x.mp3");
    QTest::newRow("many slashes after the scheme")
        << QByteArray("http:////h/x.mp3") << true << QByteArray("http://h/x.mp3");
    QTest::newRow("blanks around, tab and line break inside")
        << QByteArray(" \thttp://h/a\tb\r\n.mp3 \n") << true << QByteArray("http://h/ab.mp3");
    // Local paths are returned as plain paths, not file URLs, with the space left unescaped.
    QTest::newRow("absolute path")
        << QByteArray("/tmp/a b.mp3") << true << QByteArray("/tmp/a b.mp3");
    QTest::newRow("relative path made absolute")
        << QByteArray("songs/a.mp3") << true << cwd + "/songs/a.mp3";
    // A lone dash gets no special meaning and is resolved like any other relative name.
    QTest::newRow("dash is a file, not standard input") << QByteArray("-") << true << cwd + "/-";
    QTest::newRow("file url") << QByteArray("file:///tmp/a.mp3") << true
                              << QByteArray("file:///tmp/a.mp3");
    QTest::newRow("file url of another host refused")
        << QByteArray("file://server/a.mp3") << false << QByteArray();
    QTest::newRow("ftp refused") << QByteArray("ftp://h/a.mp3") << false << QByteArray();
    QTest::newRow("engine generator refused")
        << QByteArray("av://lavfi:sine=frequency=440") << false << QByteArray();
    QTest::newRow("memory refused") << QByteArray("memory://abc") << false << QByteArray();
    QTest::newRow("edit list refused") << QByteArray("edl://a.mp3,0,5") << false << QByteArray();
    QTest::newRow("drive letter refused")
        << QByteArray(R"(C:\music\a.mp3)") << false << QByteArray();
    QTest::newRow("http without host refused")
        << QByteArray(R"(http:\/\/)") << false << QByteArray();
    QTest::newRow("control character refused")
        << QByteArray("http://h/a\x01.mp3") << false << QByteArray();
    QTest::newRow("zero byte refused")
        << QByteArray("http://h/a\0.mp3", 15) << false << QByteArray();
    QTest::newRow("empty refused") << QByteArray() << false << QByteArray();
    QTest::newRow("blanks only refused") << QByteArray(" \t ") << false << QByteArray();
}

// An empty optional means refused, so the result is dereferenced only when a value was expected.
void TestPlayerUrl::playableAddress() {
    QFETCH(QByteArray, url);
    QFETCH(bool, opened);
    QFETCH(QByteArray, address);
    const std::optional<QByteArray> result = PlayableAddress(url);
    QCOMPARE(result.has_value(), opened);
    if (opened) QCOMPARE(*result, address);
}

// Only http and https links with a host count as streams, read with the same unescaping, case
// folding and trimming as above; anything local is not a stream.
void TestPlayerUrl::isStreamLink_data() {
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("stream");
    QTest::newRow("http") << QByteArray("http://h:8/mp3/1.mp3") << true;
    QTest::newRow("service link with escaped slashes")
        << QByteArray(R"(http:\/\/h\/mp3\/101.mp3)") << true;
    QTest::newRow("https, scheme in capitals") << QByteArray("HTTPS://h/x.mp3") << true;
    QTest::newRow("blanks around a web link") << QByteArray(" http://h/x.mp3 ") << true;
    // Devices and pipes are not streams, whether named by a path or by a file URL.
    QTest::newRow("random device") << QByteArray("/dev/urandom") << false;
    QTest::newRow("zero device as a file URL") << QByteArray("file:///dev/zero") << false;
    QTest::newRow("named pipe by its path") << QByteArray("/tmp/lumora.fifo") << false;
    QTest::newRow("relative path") << QByteArray("songs/a.mp3") << false;
    QTest::newRow("ftp") << QByteArray("ftp://h/a.mp3") << false;
    QTest::newRow("http without host") << QByteArray(R"(http:\/\/)") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestPlayerUrl::isStreamLink() {
    QFETCH(QByteArray, url);
    QFETCH(bool, stream);
    QCOMPARE(IsStreamLink(url), stream);
}

QTEST_APPLESS_MAIN(TestPlayerUrl)
#include "tst_playerurl.moc"
