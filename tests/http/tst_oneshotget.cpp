// The one-call GET behind the byte downloads, against a real server on loopback.
#include <QTest>

#include "http/OneShotGet.h"
#include "http/RecordingServer.h"

using namespace lumora;
using lumora::test::RecordingServer;

// get_data supplies the rows and get runs each one against the single recording server that
// initTestCase starts, so the server's counters and reply carry over from row to row.
class TestOneShotGet : public QObject {
    Q_OBJECT
private slots:
    // If the server cannot start, QVERIFY ends the whole test case before any row runs.
    void initTestCase() { QVERIFY(server_.Start()); }
    void get_data();
    void get();

private:
    RecordingServer server_;
};

void TestOneShotGet::get_data() {
    QTest::addColumn<QByteArray>("url");  // "/..." on the local server; "CLOSED": nobody listens
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QByteArray>("body");
    // A row with 0 hits expects OneShotGet never to reach this server, because the URL is rejected
    // or points at another port.
    QTest::addColumn<int>("hits");

    const qint64 mib = 1024 * 1024;
    QTest::newRow("200: the body") << QByteArray("/reply") << mib << QByteArray("reply") << 1;
    QTest::newRow("404: the body all the same")
        << QByteArray("/status/404") << mib << QByteArray("status 404") << 1;
    // Two hits mean the redirect and its target both land on the same server.
    QTest::newRow("redirect followed") << QByteArray("/redirect") << mib << QByteArray("ok") << 2;
    // The bound includes its edge: a 1024-byte body with maxBytes 1024 comes back whole, while
    // 1025 bytes give an empty result.
    QTest::newRow("body at the bound")
        << QByteArray("/sized/1024") << qint64(1024) << QByteArray(1024, 'x') << 1;
    QTest::newRow("declared body over the bound: empty")
        << QByteArray("/sized/1025") << qint64(1024) << QByteArray() << 1;
    QTest::newRow("close-delimited body within the bound")
        << QByteArray("/unsized/1000") << qint64(1024) << QByteArray(1000, 'x') << 1;
    QTest::newRow("close-delimited body over the bound: empty")
        << QByteArray("/unsized/2048") << qint64(1024) << QByteArray() << 1;
    QTest::newRow("connection dropped mid-body: empty")
        << QByteArray("/cut") << mib << QByteArray() << 1;
    QTest::newRow("empty URL: empty") << QByteArray() << mib << QByteArray() << 0;
    QTest::newRow("ftp URL: empty")
        << QByteArray("ftp://127.0.0.1:1/x") << mib << QByteArray() << 0;
    QTest::newRow("space in the URL goes escaped")
        << QByteArray("/reply?a b") << mib << QByteArray("reply") << 1;
    // Unlike the space two rows up, which is escaped and sent, a control byte stops the request
    // before any connection is made.
    QTest::newRow("control character in the URL: not requested")
        << QByteArray("/reply?a\x01") << mib << QByteArray() << 0;
    // A byte every half second never trips the 10 s silence check; 60 of them take 30 s.
    QTest::newRow("trickle past the total deadline: empty")
        << QByteArray("/trickle?bytes=60&ms=500") << mib << QByteArray() << 1;
    QTest::newRow("refused connection: empty") << QByteArray("CLOSED") << mib << QByteArray() << 0;
}

void TestOneShotGet::get() {
    QFETCH(QByteArray, url);
    QFETCH(qint64, maxBytes);
    QFETCH(QByteArray, body);
    QFETCH(int, hits);

    // A second server is started only to get a port, then stopped, so the request goes to a port
    // that was just freed and counts no hit here.
    if (url == "CLOSED") {
        lumora::test::LocalServer probe;
        QVERIFY(probe.Start());
        url = probe.Url("/");
        probe.Stop();
    }
    if (url.startsWith('/')) url = server_.Url(url);
    // The reply is set again on every row so that "/reply" answers "reply" whatever earlier rows
    // did.
    server_.SetReply(200, "text/plain", "reply");
    // Hits only grows over the run, so each row checks the difference.
    const int before = server_.Hits();
    QCOMPARE(OneShotGet(url, maxBytes), body);
    QCOMPARE(server_.Hits() - before, hits);
    if (hits > 0) {
        // For the redirect row, Last is the followed request, so the header checks cover that
        // request too.
        const lumora::test::SeenRequest seen = server_.Last();
        QCOMPARE(seen.method, QByteArray("GET"));
        QCOMPARE(seen.version, QByteArray("HTTP/1.0"));
        QCOMPARE(seen.Header("Accept"), QByteArray("*/*"));
        QCOMPARE(seen.Header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(seen.Header("Pragma"), QByteArray("no-cache"));
    }
}

QTEST_APPLESS_MAIN(TestOneShotGet)
#include "tst_oneshotget.moc"
