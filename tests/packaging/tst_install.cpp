// `cmake --install` of this build into a temporary prefix: every file is in place and nothing
// else is; the icons are rendered at their sizes; the desktop entry and the AppStream metainfo
// pass their validators and name what is installed; the installed station serves its installed
// library, and the installed program, run against it on a private X server, has the window class
// its desktop entry names and keeps its INI files in the per-user configuration folder.
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "Shipped.h"
#include "support/XvfbServer.h"

using lumora::test::RunTool;

namespace {

// main passes this pointer's address to ExecOnPrivateX; WindowTitled and the run test call X tools
// on that server through it.
lumora::test::XvfbServer* xvfb = nullptr;
// Every wait for a process, a window or a log line gives up after 20 seconds.
constexpr int kWaitMs = 20000;

// The value of `key` in the [Desktop Entry] group of a desktop entry file; empty when missing.
QByteArray DesktopEntryValue(const QString& path, const QByteArray& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inGroup = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Every group header resets the flag, so a key with the same name in a later group, such
        // as an action group, is never returned.
        if (line.startsWith('[')) inGroup = line == "[Desktop Entry]";
        // Matching on key plus '=' keeps "Name" from matching "Name[zh_CN]=" or "NameX="; the
        // first match wins, and its value is returned without trimming.
        if (inGroup && line.startsWith(key + '=')) return line.mid(key.size() + 1);
    }
    return {};
}

// The X window titled exactly `title`, 0 while there is none.
QString WindowTitled(const QString& title) {
    // The title is regex-escaped and anchored, so the dot in a title like LumoraV1.0 matches only
    // a dot and titles that merely contain it are skipped. The first listed id is returned, or an
    // empty string when the search finds none.
    return xvfb
        ->Run(QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--name"),
               QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
        .split(QLatin1Char('\n'))
        .value(0)
        .trimmed();
}

}  // namespace

class InstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filesInPlace_data();
    void filesInPlace();
    void nothingElseInstalled();
    void iconsRendered_data();
    void iconsRendered();
    void validatorsAccept_data();
    void validatorsAccept();
    void entriesNameWhatIsInstalled();
    void installedProgramAndStationRun();

private:
    // A path relative to the install prefix, turned into its place inside the temporary prefix.
    QString Installed(const QString& relative) const { return prefix_.filePath(relative); }

    // One install, made once in initTestCase, is shared by every test below.
    QTemporaryDir prefix_;
};

void InstallTest::initTestCase() {
    QVERIFY(prefix_.isValid());
    QByteArray output;
    // If the install fails, initTestCase fails, which stops every other test in this class.
    const int code = lumora::test::InstallInto(prefix_.path(), &output);
    QVERIFY2(code == 0, output.constData());
}

void InstallTest::filesInPlace_data() {
    lumora::test::AddShippedFileRows();
}

void InstallTest::filesInPlace() {
    QFETCH(QString, path);
    const QFileInfo file(Installed(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QVERIFY(file.size() > 0);
    // Only the two programs may have the executable bit; units, manual pages, icons and documents
    // must not.
    QCOMPARE(file.isExecutable(), lumora::test::kInstalledPrograms.contains(path));
}

void InstallTest::nothingElseInstalled() {
    const QStringList places{QStringLiteral("share/lumora-station/library/"),
                             QStringLiteral("share/icons/hicolor/")};
    const QStringList shipped = lumora::test::ShippedFiles();
    int songs = 0;
    // Hidden files are listed too, so a stray dot file anywhere under the prefix is also caught.
    QDirIterator files(prefix_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QDir(prefix_.path()).relativeFilePath(files.next());
        // A file outside ShippedFiles is allowed only under the library folder (songs, lyrics,
        // covers) or the hicolor theme.
        const bool inPlace = shipped.contains(path) ||
                             std::any_of(places.begin(), places.end(), [&](const QString& place) {
                                 return path.startsWith(place);
                             });
        QVERIFY2(inPlace, qPrintable(path));
        // Build stamp files are rejected even inside the allowed folders.
        QVERIFY2(!path.endsWith(QStringLiteral(".stamp")), qPrintable(path));
        if (path.startsWith(QStringLiteral("share/lumora-station/library/mp3/"))) ++songs;
    }
    // At least one song must sit in the library's mp3 folder.
    QVERIFY(songs > 0);
}

void InstallTest::iconsRendered_data() {
    QTest::addColumn<int>("size");
    for (int size : lumora::test::kIconSizes)
        QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(size))) << size;
}

void InstallTest::iconsRendered() {
    QFETCH(int, size);
    QImage icon(Installed(lumora::test::IconPath(size)), "PNG");
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    // The tile is drawn: opaque in the middle, its rounded corner transparent.
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
}

void InstallTest::validatorsAccept_data() {
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop entry")
        << QStringLiteral("desktop-file-validate") << QStringList{}
        << QStringLiteral("share/applications/org.lumora.lumora.desktop");
    QTest::newRow("metainfo") << QStringLiteral("appstreamcli")
                              << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             QStringLiteral("--pedantic")}
                              << QStringLiteral("share/metainfo/org.lumora.lumora.metainfo.xml");
}

void InstallTest::validatorsAccept() {
    QFETCH(QString, validator);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    // A validator that is not on the PATH fails the test with its name rather than skipping it.
    const QString program = QStandardPaths::findExecutable(validator);
    QVERIFY2(!program.isEmpty(), qPrintable(validator + QStringLiteral(" is not installed")));
    QByteArray output;
    // The installed file's path is added as the last argument, and the validator must exit with 0.
    QCOMPARE(RunTool(program, arguments << Installed(file), &output), 0);
    // Hints and warnings count too: none is wanted.
    QVERIFY2(!output.contains("warning") && !output.contains("hint") && !output.contains("P: "),
             output.constData());
}

void InstallTest::entriesNameWhatIsInstalled() {
    const QString entry = Installed(QStringLiteral("share/applications/org.lumora.lumora.desktop"));
    const QByteArray icon = DesktopEntryValue(entry, "Icon");
    // The Icon value, with .svg appended, must name the scalable icon that is installed.
    QVERIFY(QFile::exists(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/") +
                                    QString::fromUtf8(icon) + QStringLiteral(".svg"))));
    const QByteArray exec = DesktopEntryValue(entry, "Exec");
    // Exec is looked up as a file under bin/, so it must be a bare program name with no arguments
    // or field codes.
    QVERIFY(QFileInfo(Installed(QStringLiteral("bin/") + QString::fromUtf8(exec))).isExecutable());
    QCOMPARE(DesktopEntryValue(entry, "Categories"), QByteArray("AudioVideo;Audio;Player;"));
    // Each of the three keys needs a plain value and a zh_CN value.
    for (const QByteArray key : {"Name", "GenericName", "Comment"}) {
        QVERIFY2(!DesktopEntryValue(entry, key).isEmpty(), key.constData());
        QVERIFY2(!DesktopEntryValue(entry, key + "[zh_CN]").isEmpty(), key.constData());
    }

    QFile metainfo(Installed(QStringLiteral("share/metainfo/org.lumora.lumora.metainfo.xml")));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QByteArray xml = metainfo.readAll();
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">org.lumora.lumora.desktop</launchable>"));
    // The metainfo's stock icon must be the same name as the desktop entry's Icon value.
    QVERIFY(xml.contains("<icon type=\"stock\">" + icon + "</icon>"));
}

void InstallTest::installedProgramAndStationRun() {
    QProcess station;
    // Port 0 lets the system choose a free port; the station's first output line is taken as the
    // host and port to connect to.
    station.start(Installed(QStringLiteral("bin/lumora-station")),
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QVERIFY(station.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(station.canReadLine(), kWaitMs);
    const QString host = QString::fromLatin1(station.readLine().trimmed());
    const QString library =
        QDir::cleanPath(Installed(QStringLiteral("share/lumora-station/library")));

    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb->display()));
    // HOME and XDG_CONFIG_HOME point into a temporary folder, so the program's settings land in a
    // place this test can inspect.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(Installed(QStringLiteral("bin/lumora")),
                  {QStringLiteral("--service"), QStringLiteral("http://") + host});
    QVERIFY(program.waitForStarted(kWaitMs));
    QString window;
    // The assignment inside the condition keeps the window id for the xprop call below.
    QTRY_VERIFY_WITH_TIMEOUT(!(window = WindowTitled(QStringLiteral("LumoraV1.0"))).isEmpty(),
                             kWaitMs);

    // The station answered the program's first playlist from the installed library.
    QByteArray log;
    // Reading standard error drains it, so the log is built up across polls before the request is
    // looked for.
    QTRY_VERIFY_WITH_TIMEOUT((log += station.readAllStandardError()).contains("tn=playlist"),
                             kWaitMs);
    // The library path is compared as local-encoded bytes, the way it is written in the station's
    // log.
    QVERIFY2(log.contains("songs from " + QFile::encodeName(library)), log.constData());

    // WM_CLASS(STRING) = "instance", "class": the class is what StartupWMClass names.
    const QString wmClass = xvfb->Run(QStringLiteral("xprop"),
                                      {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")});
    const QByteArray named =
        DesktopEntryValue(Installed(QStringLiteral("share/applications/org.lumora.lumora.desktop")),
                          "StartupWMClass");
    QVERIFY(!named.isEmpty());
    // The class is the last quoted string, so StartupWMClass=X requires the output to end with ,
    // "X".
    QVERIFY2(wmClass.trimmed().endsWith(QStringLiteral(", \"%1\"").arg(QString::fromUtf8(named))),
             qPrintable(wmClass));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(kWaitMs));
    // The program must treat SIGTERM as a normal shutdown and exit with code 0.
    QCOMPARE(program.exitCode(), 0);
    // Both INI files must be written under config/lumora in the temporary home, and neither next
    // to the installed binary.
    for (const QString& name : {QStringLiteral("gcsz.ini"), QStringLiteral("scgq.ini")}) {
        QVERIFY2(QFile::exists(config + QStringLiteral("/lumora/") + name), qPrintable(name));
        QVERIFY2(!QFile::exists(Installed(QStringLiteral("bin/")) + name), qPrintable(name));
    }
    station.terminate();
    QVERIFY(station.waitForFinished(kWaitMs));
}

int main(int argc, char** argv) {
    // The test class runs under a QGuiApplication, with xvfb pointing at the private X server
    // during the run.
    return lumora::test::ExecOnPrivateX<InstallTest, QGuiApplication>(argc, argv, &xvfb);
}

#include "tst_install.moc"
