// The built program asked to stop by SIGTERM (and SIGINT) closes its window the orderly way: it
// writes gcsz.ini and scgq.ini beside itself and exits with code 0. The program is copied into a
// temporary folder, since it keeps its files beside its executable, and runs on a private X server.
#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/XvfbServer.h"

namespace {
lumora::test::XvfbServer* xvfb = nullptr;
}

class ProgramSignalTest : public QObject {
    Q_OBJECT
private slots:
    void stopSignalSavesBothFilesAndExitsZero_data();
    void stopSignalSavesBothFilesAndExitsZero();
};

void ProgramSignalTest::stopSignalSavesBothFilesAndExitsZero_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void ProgramSignalTest::stopSignalSavesBothFilesAndExitsZero() {
    QFETCH(int, signalNumber);
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("lumora"));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_PROGRAM), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb->display()));
    environment.insert(QStringLiteral("HOME"), folder.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    QVERIFY(process.waitForStarted(5000));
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

int main(int argc, char** argv) {
    return lumora::test::ExecOnPrivateX<ProgramSignalTest, QCoreApplication>(argc, argv, &xvfb);
}

#include "tst_program_signal.moc"
