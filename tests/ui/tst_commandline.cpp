// The program's command line as read before the application starts: the forms of --service
// that are taken and the service host they give; arguments of others pass by untouched. The
// refused forms are run against the built program in tst_program_service.
#include <QTest>
#include <vector>

#include "ui/CommandLine.h"

using lumora::ParseCommandLine;

namespace {

lumora::CommandLine Parse(const QList<QByteArray>& arguments) {
    std::vector<const char*> argv{"lumora"};
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void serviceTaken_data();
    void serviceTaken();
};

void CommandLineTest::serviceTaken_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("serviceHost");

    QTest::newRow("no arguments: the built-in host") << QList<QByteArray>{} << QByteArray();
    QTest::newRow("host and port") << QList<QByteArray>{"--service", "http://192.168.1.20:18765"}
                                   << QByteArray("192.168.1.20:18765");
    QTest::newRow("written with =")
        << QList<QByteArray>{"--service=http://music.home:8080"} << QByteArray("music.home:8080");
    QTest::newRow("no port: the host alone, port 80")
        << QList<QByteArray>{"--service", "http://radio-box"} << QByteArray("radio-box");
    QTest::newRow("one closing slash")
        << QList<QByteArray>{"--service", "http://10.0.0.5:1/"} << QByteArray("10.0.0.5:1");
    QTest::newRow("scheme in capitals")
        << QList<QByteArray>{"--service", "HTTP://host:65535"} << QByteArray("host:65535");
    QTest::newRow("IPv6 address in brackets")
        << QList<QByteArray>{"--service", "http://[fe80::1]:18765"}
        << QByteArray("[fe80::1]:18765");
    QTest::newRow("the last --service counts")
        << QList<QByteArray>{"--service", "http://first:1", "--service=http://second:2"}
        << QByteArray("second:2");
    QTest::newRow("a session manager's arguments pass by")
        << QList<QByteArray>{"-session", "1234abcd", "--service", "http://host:9", "-name", "x"}
        << QByteArray("host:9");
    QTest::newRow("other arguments alone change nothing")
        << QList<QByteArray>{"-session", "1234abcd", "--verbose"} << QByteArray();
}

void CommandLineTest::serviceTaken() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, serviceHost);
    const lumora::CommandLine commandLine = Parse(arguments);
    QCOMPARE(commandLine.error, QByteArray());
    QCOMPARE(commandLine.serviceHost, serviceHost);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
