// What an install ships to start the station on demand and to document both programs: the
// systemd user units pass `systemd-analyze verify`, the socket is enabled for every user, and the
// installed station, handed a listening socket as its socket unit would hand it, serves on it;
// the manual pages render without a warning and name every option.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include "Shipped.h"

using lumora::test::RunTool;

namespace {

constexpr int kWaitMs = 20000;

// The value of `key` in a unit file's `group` ("[Socket]"); empty when missing.
QByteArray UnitValue(const QString& path, const QByteArray& group, const QByteArray& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inGroup = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('[')) inGroup = line.trimmed() == group;
        if (inGroup && line.startsWith(key + '=')) return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

// A port of 127.0.0.1 that nothing listens on just now.
quint16 FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace

class UnitsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void unitsVerify();
    void socketEnabledForEveryUser();
    void socketActivatedStationServes();
    void manualPagesRender_data();
    void manualPagesRender();

private:
    QString Installed(const QString& relative) const { return prefix_.filePath(relative); }

    QTemporaryDir prefix_;
};

void UnitsTest::initTestCase() {
    QVERIFY(prefix_.isValid());
    QByteArray output;
    const int code = lumora::test::InstallInto(prefix_.path(), &output);
    QVERIFY2(code == 0, output.constData());
}

void UnitsTest::unitsVerify() {
    // The user manager's checks, run offline; it wants a runtime folder of its own.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    verify.setProcessEnvironment(environment);
    verify.start(QStringLiteral("systemd-analyze"),
                 {QStringLiteral("--user"), QStringLiteral("verify"), QStringLiteral("--man=no"),
                  Installed(lumora::test::kSocketUnit), Installed(lumora::test::kServiceUnit)});
    if (!verify.waitForStarted(kWaitMs)) QSKIP("systemd-analyze is not installed (systemd)");
    QVERIFY(verify.waitForFinished(kWaitMs));
    const QByteArray output = verify.readAll();
    QVERIFY2(verify.exitCode() == 0, output.constData());
    QVERIFY2(output.trimmed().isEmpty(), output.constData());

    // The socket is the client's built-in service address; the service runs the installed
    // station.
    QCOMPARE(UnitValue(Installed(lumora::test::kSocketUnit), "[Socket]", "ListenStream"),
             QByteArray("127.0.0.1:18765"));
    QCOMPARE(UnitValue(Installed(lumora::test::kServiceUnit), "[Service]", "ExecStart"),
             QFile::encodeName(QDir::cleanPath(Installed(QStringLiteral("bin/lumora-station")))));
}

void UnitsTest::socketEnabledForEveryUser() {
    const QFileInfo link(Installed(lumora::test::kSocketEnabledLink));
    QVERIFY(link.isSymLink());
    QCOMPARE(
        QFile::encodeName(QFile::symLinkTarget(link.filePath())),
        QFile::encodeName(QFileInfo(Installed(lumora::test::kSocketUnit)).canonicalFilePath()));
    QCOMPARE(UnitValue(Installed(lumora::test::kSocketUnit), "[Install]", "WantedBy"),
             QByteArray("sockets.target"));
}

// The socket unit's part done by systemd-socket-activate: it listens, and starts the service's
// command with the listening socket (LISTEN_FDS) on the first connection. A free port stands for
// 18765, which a station of the machine may hold.
void UnitsTest::socketActivatedStationServes() {
    const QByteArray command =
        UnitValue(Installed(lumora::test::kServiceUnit), "[Service]", "ExecStart");
    QVERIFY(!command.isEmpty());
    const quint16 port = FreePort();
    QVERIFY(port > 0);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    QProcess activator;
    activator.start(QStringLiteral("systemd-socket-activate"),
                    {QStringLiteral("--listen"), address, QString::fromLocal8Bit(command),
                     QStringLiteral("--listen"), QStringLiteral("127.0.0.1:1")});
    if (!activator.waitForStarted(kWaitMs)) QSKIP("systemd-socket-activate is not installed");

    // The first connection starts the station, which answers it on the socket it was handed
    // (the --listen of its own command line is not used).
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10);
    client.set_read_timeout(20);
    int status = -1;
    std::string body;
    for (int attempt = 0; attempt < 100 && status < 0; ++attempt) {
        if (const auto answer = client.Get("/data/music/songlink?songIds=101")) {
            status = answer->status;
            body = answer->body;
        } else {
            QTest::qWait(100);
        }
    }
    QCOMPARE(status, 200);
    const std::string link = R"("songLink":"http:\/\/127.0.0.1:)" + std::to_string(port) + R"(\/)";
    QVERIFY2(body.find(link) != std::string::npos, body.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(activator.canReadLine(), kWaitMs);
    QCOMPARE(activator.readLine().trimmed(), address.toLatin1());

    activator.terminate();
    QVERIFY(activator.waitForFinished(kWaitMs));
    QCOMPARE(activator.exitCode(), 0);
    QVERIFY(activator.readAllStandardError().contains("lumora-station: stopped"));
}

void UnitsTest::manualPagesRender_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("lumora, its options and actions")
        << lumora::test::kManualPages.at(0)
        << QStringList{"--service",     "--hot-key=KEY",   "--hot-key=none", "--help",
                       "--version",     "--toggle-window", "--next",         "--play-pause",
                       "--show-lyrics", "--quit"};
    QTest::newRow("lumora-station, its options and socket activation")
        << lumora::test::kManualPages.at(1)
        << QStringList{"--listen", "--library", "--help", "lumora-station.socket", "LISTEN_FDS"};
}

void UnitsTest::manualPagesRender() {
    QFETCH(QString, page);
    QFETCH(QStringList, options);

    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    man.setProcessEnvironment(environment);
    man.start(QStringLiteral("man"),
              {QStringLiteral("--warnings"), QStringLiteral("--local-file"), Installed(page)});
    if (!man.waitForStarted(kWaitMs)) QSKIP("man is not installed (man-db)");
    QVERIFY(man.waitForFinished(kWaitMs));
    QCOMPARE(man.exitCode(), 0);
    const QByteArray warnings = man.readAllStandardError();
    QVERIFY2(warnings.isEmpty(), warnings.constData());
    // Without bold and underlining: the text as read.
    const QString text =
        QString::fromUtf8(man.readAllStandardOutput()).remove(QRegularExpression(".\\x08"));
    QVERIFY(text.contains(QStringLiteral("NAME")) && text.contains(QStringLiteral("SYNOPSIS")));
    for (const QString& option : options) {
        QVERIFY2(text.contains(option), qPrintable(option));
    }
}

QTEST_GUILESS_MAIN(UnitsTest)
#include "tst_units.moc"
