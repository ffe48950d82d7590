// The built program asked to stop by SIGTERM (and SIGINT) closes its window the orderly way: it
// writes gcsz.ini and scgq.ini beside itself and exits with code 0. Stopped while a slow or silent
// service still holds up its start, it exits the same way and the user's style and rows stay. The
// program is copied into a temporary folder, since it keeps its files beside its executable, and
// runs on a private X server.
#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include "StartupService.h"
#include "platform/CodePage.h"
#include "support/FileContent.h"
#include "support/XvfbServer.h"

namespace {
lumora::test::XvfbServer* xvfb = nullptr;

// The built program, copied into `folder`, started on the private X server.
bool StartProgram(const QTemporaryDir& folder, QProcess& process) {
    const QString program = folder.filePath(QStringLiteral("lumora"));
    if (!QFile::copy(QStringLiteral(LUMORA_PROGRAM), program)) return false;
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb->display()));
    environment.insert(QStringLiteral("HOME"), folder.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    return process.waitForStarted(5000);
}

}  // namespace

class ProgramSignalTest : public QObject {
    Q_OBJECT
private slots:
    void stopSignalSavesBothFilesAndExitsZero_data();
    void stopSignalSavesBothFilesAndExitsZero();
    void stopSignalDuringStartKeepsTheFiles_data();
    void stopSignalDuringStartKeepsTheFiles();
};

void ProgramSignalTest::stopSignalSavesBothFilesAndExitsZero_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void ProgramSignalTest::stopSignalSavesBothFilesAndExitsZero() {
    QFETCH(int, signalNumber);
    QTemporaryDir folder;
    QProcess process;
    QVERIFY(StartProgram(folder, process));
    // Mapped: the window exists on the server.
    QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute(QStringLiteral("xdotool"),
                                               {QStringLiteral("search"), QStringLiteral("--name"),
                                                QStringLiteral("^LumoraV1.0$")}) == 0,
                             20000);
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("gcsz.ini"))));
    ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("gcsz.ini"))));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("scgq.ini"))));
}

void ProgramSignalTest::stopSignalDuringStartKeepsTheFiles_data() {
    QTest::addColumn<int>("answerAfterMs");
    QTest::newRow("slow service") << 3000;
    QTest::newRow("silent service") << -1;
}

void ProgramSignalTest::stopSignalDuringStartKeepsTheFiles() {
    QFETCH(int, answerAfterMs);
    // The built program asks the service it was built for: that address must be ours to take.
    const QByteArray host = LUMORA_SERVICE_HOST;
    if (!host.startsWith("127.0.0.1:")) QSKIP("the program was built for a service elsewhere");
    lumora::test::StartupService service(answerAfterMs);
    if (!service.Start(host.mid(10).toInt())) QSKIP("the program's service port is taken");

    QTemporaryDir folder;
    // A user's favourites and style.
    const QByteArray rows = lumora::Utf8ToText(
        "[0]\r\n0=晴天\r\n1=林夏\r\n2=http://h/1.mp3\r\n3=http://h/1.jpg\r\n4=夏日\r\n5=\r\n"
        "6=128\r\n7=\r\n");
    const QByteArray favourites = "[Rect]\r\nRows=1\r\nCols=8\r\n" + rows;
    const QByteArray style = lumora::Utf8ToText(
        "[GECI]\r\n字体型号=2\r\n字体大小=5\r\n字体加粗=假\r\n字体选中=真\r\n字体下划线=真\r\n"
        "文字颜色1=16711680\r\n文字颜色2=255\r\n文字颜色3=65280\r\n文字渐变=2\r\n");
    lumora::test::WriteFile(folder.filePath(QStringLiteral("scgq.ini")), favourites);
    lumora::test::WriteFile(folder.filePath(QStringLiteral("gcsz.ini")), style);

    QProcess process;
    QVERIFY(StartProgram(folder, process));
    QVERIFY(service.WaitForRequest(30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray saved = lumora::test::ReadFile(folder.filePath(QStringLiteral("scgq.ini")));
    QVERIFY(saved.contains("[Rect]\r\nRows=1\r\n"));
    QCOMPARE(saved.mid(saved.indexOf("[0]\r\n"), rows.size()), rows);
    QCOMPARE(lumora::test::ReadFile(folder.filePath(QStringLiteral("gcsz.ini"))), style);
}

int main(int argc, char** argv) {
    return lumora::test::ExecOnPrivateX<ProgramSignalTest, QCoreApplication>(argc, argv, &xvfb);
}

#include "tst_program_signal.moc"
