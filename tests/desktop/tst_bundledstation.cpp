// The station the program starts for itself: which service addresses are this machine's, whether
// something answers at one (bounded), and the built station started on a free port (answering
// once Start returns, gone after Stop), refused on a port already taken and when the program is
// missing, with nothing left running either way.
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include "desktop/BundledStation.h"
#include "support/LoopbackListener.h"

using namespace lumora;

namespace {

// A port that was free a moment ago.
int FreePort() {
    int port = 0;
    // ListenOnLoopback is asked for port 0 so the system picks a free one, and it hands back the
    // port it bound through the pointer.
    const int listener = test::ListenOnLoopback(0, &port);
    if (listener >= 0) ::close(listener);
    // A failed listen gives 0, which is not a usable port; startedStationAnswersUntilStopped
    // checks port > 0 before relying on it.
    return listener >= 0 ? port : 0;
}

QByteArray Loopback(int port) {
    return "127.0.0.1:" + QByteArray::number(port);
}

}  // namespace

class BundledStationTest : public QObject {
    Q_OBJECT
private slots:
    void loopbackHost_data();
    void loopbackHost();
    void answersWhileSomethingListens();
    void startedStationAnswersUntilStopped();
    void portTakenIsAFailure();
    void missingProgramIsAFailure();
};

void BundledStationTest::loopbackHost_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("the built-in address") << QByteArray("127.0.0.1:18765") << true;
    QTest::newRow("anywhere in 127/8") << QByteArray("127.5.6.7:80") << true;
    QTest::newRow("localhost, no port") << QByteArray("localhost") << true;
    QTest::newRow("LOCALHOST in capitals") << QByteArray("LOCALHOST:9") << true;
    QTest::newRow("IPv6 loopback in brackets") << QByteArray("[::1]:18765") << true;
    QTest::newRow("a household address") << QByteArray("192.168.1.20:18765") << false;
    QTest::newRow("a name") << QByteArray("radio.home:18765") << false;
    // The name only begins like a dotted address, so the 127/8 rule must not match on the prefix
    // alone.
    QTest::newRow("a name that starts like loopback") << QByteArray("127.example:1") << false;
    QTest::newRow("another IPv6 address") << QByteArray("[fe80::1]:18765") << false;
}

void BundledStationTest::loopbackHost() {
    QFETCH(QByteArray, host);
    QFETCH(bool, loopback);
    QCOMPARE(IsLoopbackHost(host), loopback);
}

void BundledStationTest::answersWhileSomethingListens() {
    int port = 0;
    const int listener = test::ListenOnLoopback(0, &port);
    QVERIFY(listener >= 0);
    // The order of the two checks matters: something answers while the listener is open, and
    // nothing answers once it is closed. A check that always says yes fails the first, and one
    // that always says no fails the other.
    QVERIFY(LoopbackAnswers(Loopback(port), 1000));
    ::close(listener);
    QVERIFY(!LoopbackAnswers(Loopback(port), 1000));
}

void BundledStationTest::startedStationAnswersUntilStopped() {
    const int port = FreePort();
    QVERIFY(port > 0);
    // This is checked before Start, so an answer afterwards can only come from the station, not
    // from something that already held the port.
    QVERIFY(!LoopbackAnswers(Loopback(port), 500));
    BundledStation station;
    QVERIFY(station.Start(QStringLiteral(LUMORA_STATION_PROGRAM), Loopback(port)));
    QVERIFY(station.Running());
    // There is no wait or retry here, so Start must not return true before the station answers.
    QVERIFY(LoopbackAnswers(Loopback(port), 1000));
    station.Stop();
    QVERIFY(!station.Running());
    // The port must be silent after Stop, which shows the process is gone and not merely marked as
    // stopped.
    QVERIFY(!LoopbackAnswers(Loopback(port), 500));
}

void BundledStationTest::portTakenIsAFailure() {
    int port = 0;
    const int listener = test::ListenOnLoopback(0, &port);
    QVERIFY(listener >= 0);
    BundledStation station;
    // The listener still holds the port, so Start has to notice that the station could not take it
    // and return false. The listener is closed only after the checks.
    QVERIFY(!station.Start(QStringLiteral(LUMORA_STATION_PROGRAM), Loopback(port)));
    QVERIFY(!station.Running());
    ::close(listener);
}

void BundledStationTest::missingProgramIsAFailure() {
    BundledStation station;
    // Running() being false afterwards shows that a failed launch leaves nothing behind.
    QVERIFY(!station.Start(QStringLiteral("/nonexistent/lumora-station"), Loopback(FreePort())));
    QVERIFY(!station.Running());
}

QTEST_GUILESS_MAIN(BundledStationTest)
#include "tst_bundledstation.moc"
