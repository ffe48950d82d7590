// The shared libraries the dynamic loader maps when the built program starts (its listing with
// LD_TRACE_LOADED_OBJECTS, the way ldd gets it, without running the program): what the start
// uses is there, and what only other callers use is not, so it costs the start nothing.
#include <QProcess>
#include <QTest>

class ProgramLibrariesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void loadedAtStart_data();
    void loadedAtStart();

private:
    QList<QByteArray> loaded_;  // the file names the loader lists, "libQt6Core.so.6"
};

void ProgramLibrariesTest::initTestCase() {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMORA_PROGRAM), {});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // "\tlibQt6Core.so.6 => /lib/x86_64-linux-gnu/libQt6Core.so.6 (0x...)"
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QByteArray name = line.trimmed().split(' ').value(0);
        if (!name.isEmpty()) loaded_.append(name);
    }
}

void ProgramLibrariesTest::loadedAtStart_data() {
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("Qt's widgets, which draw the window")
        << QByteArray("libQt6Widgets.so.6") << true;
    QTest::newRow("libcurl, which asks the service") << QByteArray("libcurl.so.4") << true;
    QTest::newRow("not Qt's JavaScript engine: only the scripting objects use it")
        << QByteArray("libQt6Qml.so.6") << false;
    QTest::newRow("not Qt's network library, which came with the JavaScript engine")
        << QByteArray("libQt6Network.so.6") << false;
}

void ProgramLibrariesTest::loadedAtStart() {
    QFETCH(QByteArray, library);
    QFETCH(bool, loaded);
    if (loaded_.contains(library) != loaded) {
        QFAIL(qPrintable(QStringLiteral("%1 %2 among the libraries loaded at start: %3")
                             .arg(QString::fromLatin1(library), loaded ? "not" : "listed",
                                  QString::fromLatin1(loaded_.join(' ')))));
    }
}

QTEST_GUILESS_MAIN(ProgramLibrariesTest)
#include "tst_program_libraries.moc"
