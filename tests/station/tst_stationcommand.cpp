// lumora-station as a program: its command line, the address it prints, one log line per
// request, a clean stop on SIGINT and SIGTERM, and refusals of bad arguments.
#include <signal.h>

#include <httplib.h>

#include <QProcess>
#include <QTest>

#include "RunningStation.h"

using lumora::test::RunningStation;

namespace {

constexpr int kWaitMs = 20000;

int PlaylistStatus(int port) {
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Get("/dev/api/?tn=playlist&id=public_tuijian_rege");
    return result ? result->status : -1;
}

// Starts the station with `arguments`: the port of the address it prints first, which must be on
// `host`; 0 when it did not start or printed anything else.
int StartStation(QProcess& station, const QStringList& arguments, const QByteArray& host) {
    station.start(QStringLiteral(LUMORA_STATION_BINARY), arguments);
    if (!station.waitForStarted(kWaitMs) || !station.waitForReadyRead(kWaitMs)) return 0;
    const QByteArray address = station.readLine().trimmed();
    if (!address.startsWith(host + ':')) return 0;
    return address.mid(host.size() + 1).toInt();
}

}  // namespace

class TestStationCommand : public QObject {
    Q_OBJECT
private slots:
    void servesAndStops_data();
    void servesAndStops();
    void refusals_data();
    void refusals();
    void addressInUse();
    void allAddressesServeOtherMachines();
};

void TestStationCommand::servesAndStops_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal");

    QTest::newRow("the demo library by default, SIGTERM")
        << QStringList{"--listen", "127.0.0.1:0"} << SIGTERM;
    QTest::newRow("a library named, SIGINT")
        << QStringList{"--library", LUMORA_DEMO_LIBRARY, "--listen", "127.0.0.1:0"} << SIGINT;
    QTest::newRow("options written with =")
        << QStringList{"--listen=127.0.0.1:0", "--library=" LUMORA_DEMO_LIBRARY} << SIGTERM;
}

void TestStationCommand::servesAndStops() {
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);

    QProcess station;
    const int port = StartStation(station, arguments, "127.0.0.1");
    QVERIFY(port > 0);

    QCOMPARE(PlaylistStatus(port), 200);
    ::kill(static_cast<pid_t>(station.processId()), signal);
    QVERIFY(station.waitForFinished(kWaitMs));
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), 0);
    const QByteArray log = station.readAllStandardError();
    QVERIFY2(log.contains("songs from"), log.constData());
    QCOMPARE(log.count(R"(127.0.0.1 "GET /dev/api/?tn=playlist&id=public_tuijian_rege" 200)"), 1);
    QVERIFY2(log.endsWith("lumora-station: stopped\n"), log.constData());
}

void TestStationCommand::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("usage: lumora-station");
    QTest::newRow("unknown argument")
        << QStringList{"--port", "1"} << 2 << QByteArray("unknown argument \"--port\"");
    QTest::newRow("listen without a value")
        << QStringList{"--listen"} << 2 << QByteArray("--listen needs a value");
    QTest::newRow("listen without a port")
        << QStringList{"--listen", "127.0.0.1"} << 2 << QByteArray("--listen wants HOST:PORT");
    QTest::newRow("port out of range") << QStringList{"--listen", "127.0.0.1:65536"} << 2
                                       << QByteArray("--listen wants HOST:PORT");
    QTest::newRow("port not a number")
        << QStringList{"--listen", "127.0.0.1:http"} << 2 << QByteArray("--listen wants HOST:PORT");
    QTest::newRow("a folder without a manifest")
        << QStringList{"--listen", "127.0.0.1:0", "--library", "/nonexistent-folder"} << 1
        << QByteArray("no library at /nonexistent-folder");
}

void TestStationCommand::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    QProcess station;
    station.start(QStringLiteral(LUMORA_STATION_BINARY), arguments);
    QVERIFY(station.waitForFinished(kWaitMs));
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), exitCode);
    const QByteArray output = station.readAllStandardOutput() + station.readAllStandardError();
    QVERIFY2(output.contains(message), output.constData());
}

void TestStationCommand::addressInUse() {
    RunningStation other{QStringLiteral(LUMORA_DEMO_LIBRARY)};
    QVERIFY(other.Start());
    QProcess station;
    station.start(QStringLiteral(LUMORA_STATION_BINARY),
                  {"--listen", "127.0.0.1:" + QString::number(other.port())});
    QVERIFY(station.waitForFinished(kWaitMs));
    QCOMPARE(station.exitCode(), 1);
    QVERIFY(station.readAllStandardError().contains("cannot listen on 127.0.0.1:"));
    // The station that holds the port serves on.
    QCOMPARE(PlaylistStatus(other.port()), 200);
}

// --listen 0.0.0.0:PORT, as for the other machines of a household: a request that comes in on
// another address of this machine than the loopback one (127.0.0.2 here, which a station bound
// to 127.0.0.1 never hears) is answered, with links that lead back through that address.
void TestStationCommand::allAddressesServeOtherMachines() {
    QProcess station;
    const int port = StartStation(station, {"--listen", "0.0.0.0:0"}, "0.0.0.0");
    QVERIFY(port > 0);

    httplib::Client client("127.0.0.2", port);
    const auto answer = client.Get("/data/music/songlink?songIds=101");
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    const std::string link = R"("songLink":"http:\/\/127.0.0.2:)" + std::to_string(port) + R"(\/)";
    QVERIFY2(answer->body.find(link) != std::string::npos, answer->body.c_str());
    station.terminate();
    QVERIFY(station.waitForFinished(kWaitMs));
    QCOMPARE(station.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestStationCommand)
#include "tst_stationcommand.moc"
