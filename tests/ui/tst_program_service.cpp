// The built program told which service to use: with --service it asks that station and no
// other (a click on the next-song button, sent through a private X server, shows a song that
// only that station has); a malformed value is refused before any window opens, with a message
// on standard error and exit code 2.
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "service/CurrentSong.h"
#include "support/FileContent.h"
#include "support/StationProcess.h"
#include "support/XvfbServer.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"

namespace {

lumora::test::XvfbServer* xvfb = nullptr;
constexpr int kWaitMs = 20000;

bool XDoTool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The X window whose title is exactly `title`, 0 while there is none.
qulonglong WindowTitled(const QString& title) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--name"),
                  QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    if (!search.waitForFinished(10000)) return 0;
    return search.readAllStandardOutput().split('\n').value(0).trimmed().toULongLong();
}

// Clicks the left button at `point` of `window` through the X server until the window's title is
// `title`. The first click may come while the window's created handler still runs; a library of
// one song shows the same song after any number of clicks. False when the title never came.
bool ClickUntilTitled(qulonglong window, QPoint point, const QString& title) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kWaitMs) {
        XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                 QString::number(window), QString::number(point.x()), QString::number(point.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        for (int i = 0; i < 20; ++i) {
            if (WindowTitled(title) == window) return true;
            QTest::qWait(100);
        }
    }
    return false;
}

// A library of one song that the demo library does not have, its music borrowed from the demo.
void WriteOneSongLibrary(const QString& folder, const QString& title, const QString& artist) {
    const QDir demo(QStringLiteral(LUMORA_DEMO_LIBRARY));
    const QByteArray mp3 = QFile::encodeName(demo.filePath(QStringLiteral("mp3/101.mp3")));
    QVERIFY(QFile::exists(QFile::decodeName(mp3)));
    lumora::test::WriteFile(QDir(folder).filePath(QStringLiteral("library.tsv")),
                            "901\t" + title.toUtf8() + '\t' + artist.toUtf8() + "\tElsewhere\t*\t" +
                                mp3 + "\t\t\t26\t128\n");
}

}  // namespace

class ProgramServiceTest : public QObject {
    Q_OBJECT
private slots:
    void serviceNamedIsAsked();
    void malformedServiceRefused_data();
    void malformedServiceRefused();

private:
    QTemporaryDir folder_;
};

void ProgramServiceTest::serviceNamedIsAsked() {
    const QString title = QStringLiteral("Far Away Song");
    const QString artist = QStringLiteral("Second Station");
    QTemporaryDir library;
    WriteOneSongLibrary(library.path(), title, artist);
    lumora::test::StationProcess station(QStringLiteral(LUMORA_STATION_PROGRAM));
    QVERIFY2(station.Start({QStringLiteral("--library"), library.path()}),
             "the second station did not start");

    // The program keeps its files beside itself: a copy of it, in a folder of the test's own.
    const QString program = folder_.filePath(QStringLiteral("lumora"));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_PROGRAM), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb->display()));
    environment.insert(QStringLiteral("HOME"), folder_.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {QStringLiteral("--service"),
                            QStringLiteral("http://") + QString::fromLatin1(station.host())});
    QVERIFY(process.waitForStarted(5000));
    qulonglong window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = WindowTitled(QStringLiteral("LumoraV1.0"))) != 0, kWaitMs);

    // Where the next-song button lies in the window: the form's fixed place.
    lumora::CurrentSong song;
    lumora::MainWindow form(song);
    lumora::PictureButton* next = form.音乐播放外形框->下一曲;
    const QPoint point = next->mapTo(&form, next->rect().center());
    QVERIFY(ClickUntilTitled(window, point, title + QStringLiteral(" - ") + artist));

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(kWaitMs));
    QCOMPARE(process.exitCode(), 0);
}

void ProgramServiceTest::malformedServiceRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    const QByteArray plainHttp = "the service is reached by plain HTTP";
    const QByteArray noTail = "nothing may follow HOST:PORT";
    const QByteArray badPort = "the port must be a number from 1 to 65535";
    QTest::newRow("no value") << QStringList{"--service"} << QByteArray("--service needs a value");
    QTest::newRow("empty value") << QStringList{"--service="}
                                 << QByteArray("--service needs a value");
    QTest::newRow("no scheme") << QStringList{"--service", "192.168.1.20:18765"} << plainHttp;
    QTest::newRow("https") << QStringList{"--service", "https://host:443"} << plainHttp;
    QTest::newRow("another scheme") << QStringList{"--service", "ftp://host:21"} << plainHttp;
    QTest::newRow("no host") << QStringList{"--service", "http://:18765"} << QByteArray("no host");
    QTest::newRow("nothing after the scheme")
        << QStringList{"--service", "http://"} << QByteArray("no host");
    QTest::newRow("a blank in the host") << QStringList{"--service", "http://my host:80"}
                                         << QByteArray("is not a host name or address");
    QTest::newRow("empty port") << QStringList{"--service", "http://host:"} << badPort;
    QTest::newRow("port not a number") << QStringList{"--service", "http://host:http"} << badPort;
    QTest::newRow("port 0") << QStringList{"--service", "http://host:0"} << badPort;
    QTest::newRow("port over 65535") << QStringList{"--service", "http://host:65536"} << badPort;
    QTest::newRow("negative port") << QStringList{"--service", "http://host:-1"} << badPort;
    QTest::newRow("a path") << QStringList{"--service", "http://host:80/radio"} << noTail;
    QTest::newRow("a query") << QStringList{"--service", "http://host:80?x=1"} << noTail;
    QTest::newRow("a fragment") << QStringList{"--service", "http://host:80#top"} << noTail;
    QTest::newRow("a user name") << QStringList{"--service", "http://me@host:80"}
                                 << QByteArray("a user name or password is not supported");
    QTest::newRow("a good value then a bad one")
        << QStringList{"--service", "http://host:80", "--service", "http://host:99999"} << badPort;
}

void ProgramServiceTest::malformedServiceRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QProcess process;
    // No display at all: a refused command line must end the run before any window is made.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMORA_PROGRAM), arguments);
    QVERIFY(process.waitForFinished(kWaitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    const QByteArray error = process.readAllStandardError();
    QVERIFY2(error.startsWith("lumora: "), error.constData());
    QVERIFY2(error.contains(message), error.constData());
    QVERIFY2(error.contains("usage: lumora [--service http://HOST:PORT]"), error.constData());
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

int main(int argc, char** argv) {
    return lumora::test::ExecOnPrivateX<ProgramServiceTest, QApplication>(argc, argv, &xvfb);
}

#include "tst_program_service.moc"
