// The built program on a desktop, on a private X server (with openbox) and a private session bus,
// against the built station:
// - --help, -h, --version print and exit 0, a refused option prints the usage and exits 2, all
//   without a display; --quit with no copy running opens nothing;
// - the tray icon is made when a StatusNotifierItem host appears after the program started;
// - a second start hands its actions to the running copy and exits 0 (no second copy appears):
//   --next, --play-pause, --show-lyrics, --toggle-window, nothing (the window comes back),
//   --quit;
// - the tray's menu drives the same handlers, 退出 ending the run the orderly way;
// - a favourite added is in scgq.ini after a kill -9 a second later;
// - --hot-key moves the global key or switches it off; Home and --toggle-window bring back a
//   minimised window;
// - from a prefix with no station running, the program starts the station beside itself, plays
//   after 下一曲 and stops the station when it ends; with --service, or with something answering
//   at the built-in address, it starts none.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "desktop/BundledStation.h"
#include "platform/CodePage.h"
#include "support/ProgramOnDesktop.h"
#include "support/SessionBus.h"
#include "support/StationProcess.h"
#include "support/XvfbServer.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// Bus name of the running copy's media-player interface; PlaybackStatus and PlayingTitle query it,
// and cleanupTestCase builds per-process names from it by appending ".instance" and a pid.
const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.lumora");
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Standard D-Bus properties interface: each Get call passes the interface name, then the property
// name.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Set by main before the test object runs, so initTestCase can start openbox on the private X
// server; null until then.
test::XvfbServer* xServer = nullptr;

// An unreadable or missing file gives an empty array, so callers' contains() checks simply fail;
// an empty file and a missing one look the same.
QByteArray test_ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True while process `pid` has at least one visible window matched by "HalvikLyricsWindow"; Check
// uses it for both "strip" and "nostrip".
bool StripShown(qint64 pid) {
    return !VisibleWindows(pid, QStringLiteral("HalvikLyricsWindow")).isEmpty();
}

// Blocking Get with a 5 s limit. An error reply or a reply with no arguments gives an empty
// string, which matches neither "Playing" nor "Paused", so Check keeps polling instead of failing
// early.
QString PlaybackStatus() {
    QDBusMessage get = QDBusMessage::createMethodCall(kMpris, kMprisPath, kProperties, "Get");
    get << kPlayer << QStringLiteral("PlaybackStatus");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // The property arrives wrapped in a variant: unwrap the QDBusVariant, then its QVariant.
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// Same Get for Metadata. The a{sv} map arrives as a QDBusArgument and is demarshalled with
// qdbus_cast. The result is empty on any error or when the map has no xesam:title.
QString PlayingTitle() {
    QDBusMessage get = QDBusMessage::createMethodCall(kMpris, kMprisPath, kProperties, "Get");
    get << kPlayer << QStringLiteral("Metadata");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    const QVariantMap metadata = qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return metadata.value(QStringLiteral("xesam:title")).toString();
}

// The processes whose parent is `pid`, read from /proc.
QList<qint64> ChildrenOf(qint64 pid) {
    // Scans every entry of /proc; only the numeric ones are processes, and entries such as "self"
    // are skipped by the number check.
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number) continue;
        // A process that ended between the listing and this read gives an empty array: lastIndexOf
        // is -1, mid(1) is empty, split gives one empty field, and the size check drops it.
        const QByteArray stat = test_ReadFile(QStringLiteral("/proc/%1/stat").arg(candidate));
        // pid (comm) state ppid ...: the command may hold blanks, so read after its ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // Example: "812 (my prog) S 640 ..." leaves "S 640 ..." after the ')', so field 0 is the
        // state "S" and field 1 the parent pid 640, compared with `pid`.
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid) children << candidate;
    }
    return children;
}

}  // namespace

// A panel's StatusNotifierWatcher with a host, as the tray icon meets it on the bus.
class NotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Always reports a host, so the tray code on the other side sees a tray it can put its item
    // in.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // items_ is public so tests read the registered items directly, without a bus call.
    QStringList items() const { return items_; }
    QStringList items_;

public slots:
    // Stores the argument as the caller sent it, either a bus name or "busname/path"; TrayMenu and
    // trayIconMadeWhenHostAppears split off the path themselves.
    void RegisterStatusNotifierItem(const QString& service) {
        items_ << service;
        emit StatusNotifierItemRegistered(service);
    }
    // Hosts are ignored: hostRegistered already answers true.
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();
};

// One menu item of a dbusmenu layout: (ia{sv}av).
struct MenuItem {
    // The dbusmenu id; the Event call needs it to click this item.
    int id = 0;
    QVariantMap properties;
    // Filled recursively from the layout's av field; TrayMenu reads only the first level.
    QList<MenuItem> children;
};

// Reads the layout struct (ia{sv}av). Each child in the array is a variant wrapping another struct
// of the same shape, so the operator calls itself for every child, to any depth.
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    // Reads children until the array ends; an item with no children leaves `children` empty.
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        MenuItem childItem;
        // The child variant holds a QDBusArgument, which is read with this same operator.
        child.variant().value<QDBusArgument>() >> childItem;
        item.children << childItem;
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// QTest runs the private slots in declaration order, and the tray, hand-over and tray-menu tests
// all share first_: trayIconMadeWhenHostAppears starts it, secondStartHandsOver and
// trayMenuDrivesHandlers drive it, and the last tray-menu row ends it.
class ProgramDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsAndExitsWithoutWindow_data();
    void printsAndExitsWithoutWindow();
    void trayIconMadeWhenHostAppears();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
    void trayMenuDrivesHandlers_data();
    void trayMenuDrivesHandlers();
    void favouriteSurvivesKill();
    void hotKeyMovedOrOff_data();
    void hotKeyMovedOrOff();
    void minimisedWindowComesBack_data();
    void minimisedWindowComesBack();
    void bundledStationStartedOnlyWhenNeeded_data();
    void bundledStationStartedOnlyWhenNeeded();

private:
    // Starts a copy of the built program in a folder of its own (it keeps its files beside
    // itself) and waits until it holds the instance name.
    bool StartCopy(QProcess& process, QTemporaryDir& folder, const QStringList& arguments);
    // Runs the built program again, to its end.
    Run Again(const QStringList& arguments,
              const QString& program = QStringLiteral(LUMORA_PROGRAM));
    // The labels of the tray menu's items and their ids.
    QMap<QString, int> TrayMenu();
    // Polls every 100 ms for up to 20 s until `process` reaches the named state; an unknown name
    // is never met and returns false after the full wait.
    bool Check(const QString& expected, QProcess& process);

    // The system environment plus the XDG folders set in initTestCase; every program started here
    // gets it.
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    // Backs XDG_CACHE_HOME and XDG_CONFIG_HOME, so the runs write into a temporary tree of their
    // own.
    QTemporaryDir cache_;
    // Started in initTestCase and stopped last in cleanupTestCase; its host is the --service
    // address passed to the copies.
    std::unique_ptr<test::StationProcess> station_;
    // Exported on the bus only in trayIconMadeWhenHostAppears; TrayMenu later reads what was
    // registered with it.
    NotifierWatcher watcher_;
    // first_'s own folder; the 退出 row checks that gcsz.ini and scgq.ini were written here.
    QTemporaryDir firstFolder_;
    QProcess first_;  // the copy the second starts and the tray talk to
    // The pid of every run of Again, checked in cleanupTestCase.
    QList<qint64> laterStarts_;
    // Set by TrayMenu and used as the target of the dbusmenu Event call.
    QString trayService_;
    QString trayMenuPath_;
};

bool ProgramDesktopTest::StartCopy(QProcess& process, QTemporaryDir& folder,
                                   const QStringList& arguments) {
    // Puts the copy's error output into the test log.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    return test::StartCopy(QStringLiteral(LUMORA_PROGRAM), process, folder, arguments,
                           environment_);
}

// Returns an empty Run when the program does not start within 10 s, is still running after 40 s
// (it is then killed) or does not exit normally.
Run ProgramDesktopTest::Again(const QStringList& arguments, const QString& program) {
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {};
    // Recorded before the wait, so cleanupTestCase also checks runs that hung.
    laterStarts_ << process.processId();
    QSignalSpy finished(&process, &QProcess::finished);
    // A short run may already have ended before the spy existed; waiting for its finished signal
    // would then wait the whole 40 s for a signal that has already gone.
    if (process.state() != QProcess::NotRunning && !finished.wait(40000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crash counts as failure whatever the exit code says.
    if (process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void ProgramDesktopTest::initTestCase() {
    // The window manager is started here, after main has made the server and the application.
    QVERIFY(xServer->StartWindowManager());
    QVERIFY(xServer->WaitForWindowManager());
    // XDG folders point into cache_; the config folder sits inside it at config/.
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), cache_.path());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                        cache_.filePath(QStringLiteral("config")));
    // The station built with this tree; the copies reach it through --service and its host.
    station_ = std::make_unique<test::StationProcess>(QStringLiteral(LUMORA_STATION_PROGRAM));
    QVERIFY2(station_->Start(), "the station did not start");
}

void ProgramDesktopTest::cleanupTestCase() {
    // first_ is still up if the tray-menu rows failed before 退出 ended it.
    if (first_.state() != QProcess::NotRunning) {
        first_.kill();
        first_.waitForFinished();
    }
    // No later start became a copy of its own: none took a player name on the bus.
    for (qint64 pid : laterStarts_) {
        // For example pid 4321 gives "org.mpris.MediaPlayer2.lumora.instance4321"; none of the
        // later starts may own such a name.
        const QString name = kMpris + QStringLiteral(".instance") + QString::number(pid);
        QVERIFY2(!NameOwned(name), qPrintable(name));
    }
    // The station goes last, after every copy is gone.
    station_.reset();
}

void ProgramDesktopTest::printsAndExitsWithoutWindow_data() {
    // `output` and `errors` are substrings each stream must contain; an empty QByteArray is
    // contained in any output.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("--toggle-window")
                            << QByteArray();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << QByteArray("--hot-key=KEY") << QByteArray();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("lumora ")
                               << QByteArray();
    // --help comes after --next here and still only prints the usage.
    QTest::newRow("--help wins over actions")
        << QStringList{"--next", "--help"} << 0 << QByteArray("usage: lumora") << QByteArray();
    QTest::newRow("an unknown option")
        << QStringList{"--bogus"} << 2 << QByteArray() << QByteArray("usage: lumora");
    QTest::newRow("a word after a single dash")
        << QStringList{"-verbose"} << 2 << QByteArray() << QByteArray("unknown option");
    QTest::newRow("a key the hot key cannot take")
        << QStringList{"--hot-key=Escape"} << 2 << QByteArray() << QByteArray("usage: lumora");
}

void ProgramDesktopTest::printsAndExitsWithoutWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    // No display and no bus: a window or a hand-over could not even be tried.
    QProcessEnvironment bare = environment_;
    // DISPLAY is removed and the platform forced to xcb, so a window could not be opened.
    bare.remove(QStringLiteral("DISPLAY"));
    bare.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A bus address at a path with no socket behind it, so no bus connection can be made.
    bare.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nowhere"));
    const Run run = RunToEnd(QStringLiteral(LUMORA_PROGRAM), arguments, bare);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.output.contains(output), run.output.constData());
    QVERIFY2(run.errors.contains(errors), run.errors.constData());
    // A run that succeeds must also leave standard error empty.
    if (exitCode == 0) QVERIFY(run.errors.isEmpty());
}

void ProgramDesktopTest::trayIconMadeWhenHostAppears() {
    // first_ is started here and stays up for the hand-over and tray-menu tests.
    QVERIFY(StartCopy(first_, firstFolder_,
                      {QStringLiteral("--service"),
                       QStringLiteral("http://") + QString::fromLatin1(station_->host())}));
    QSignalSpy registered(&watcher_, &NotifierWatcher::StatusNotifierItemRegistered);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The panel starts after the program.
    QTest::qWait(500);
    // Exports the watcher's slots, signals and properties, so the program can call
    // RegisterStatusNotifierItem on it.
    QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_,
                               QDBusConnection::ExportAllContents));
    // Taking the watcher's well-known name is the moment the panel appears; the running program
    // has to notice it and register its item.
    QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    // Up to 15 s for the item's registration.
    QTRY_VERIFY_WITH_TIMEOUT(!watcher_.items_.isEmpty(), 15000);
    QString item = watcher_.items_.first();
    // An item sent as "busname/path" keeps only its bus name.
    if (item.contains(u'/')) item = item.left(item.indexOf(u'/'));
    // The item must come from first_, the copy started above.
    QCOMPARE(OwnerPid(item), uint(first_.processId()));
}

bool ProgramDesktopTest::Check(const QString& expected, QProcess& process) {
    // The pid is read once; "ended" looks at the process state instead.
    const qint64 pid = process.processId();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        bool met = false;
        if (expected == u"playing") met = PlaybackStatus() == u"Playing";
        if (expected == u"paused") met = PlaybackStatus() == u"Paused";
        if (expected == u"strip") met = StripShown(pid);
        if (expected == u"nostrip") met = !StripShown(pid);
        if (expected == u"hidden") met = !MainWindowShown(pid);
        if (expected == u"shown") met = MainWindowShown(pid);
        // QTest::qWait below runs the event loop, which lets QProcess notice the exit.
        if (expected == u"ended") met = process.state() == QProcess::NotRunning;
        if (met) return true;
        QTest::qWait(100);
    }
    return false;
}

// The rows run in this order against the same first_, each depending on the state the one before
// left: the second --play-pause resumes only because the first paused.
void ProgramDesktopTest::secondStartHandsOver_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--next starts a song") << QStringList{"--next"} << "playing";
    QTest::newRow("--play-pause pauses") << QStringList{"--play-pause"} << "paused";
    QTest::newRow("--play-pause resumes") << QStringList{"--play-pause"} << "playing";
    QTest::newRow("--show-lyrics shows the strip") << QStringList{"--show-lyrics"} << "strip";
    // --show-lyrics shows and does not toggle, so a second one leaves the strip up.
    QTest::newRow("--show-lyrics again leaves it shown") << QStringList{"--show-lyrics"} << "strip";
    QTest::newRow("--toggle-window hides the window") << QStringList{"--toggle-window"} << "hidden";
    // A start with no action still goes to the running copy, which shows its window.
    QTest::newRow("no action brings it back") << QStringList{} << "shown";
    QTest::newRow("--toggle-window hides it again") << QStringList{"--toggle-window"} << "hidden";
    QTest::newRow("--toggle-window shows it") << QStringList{"--toggle-window"} << "shown";
}

void ProgramDesktopTest::secondStartHandsOver() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QVERIFY2(first_.state() == QProcess::Running, "the first copy is not running");
    // Each row is a second start that must exit 0 after handing over its action.
    const Run run = Again(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(Check(expected, first_));
    // The instance name still belongs to first_, so the second start did not take over.
    QCOMPARE(OwnerPid(kInstanceName), uint(first_.processId()));
}

QMap<QString, int> ProgramDesktopTest::TrayMenu() {
    QMap<QString, int> labels;
    // No registered item means no menu: the empty map fails every label check of the caller.
    if (watcher_.items_.isEmpty()) return labels;
    QString service = watcher_.items_.first();
    QString path = QStringLiteral("/StatusNotifierItem");
    // For "busname/path" the path part addresses the item; otherwise the default
    // /StatusNotifierItem path is used.
    if (service.contains(u'/')) {
        path = service.mid(service.indexOf(u'/'));
        service = service.left(service.indexOf(u'/'));
    }
    // Asks the item for its Menu property, the object path of its dbusmenu.
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, kProperties, "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuReply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (menuReply.arguments().isEmpty()) return labels;
    const QDBusObjectPath menu =
        qdbus_cast<QDBusObjectPath>(menuReply.arguments().first().value<QDBusVariant>().variant());
    QDBusMessage layout = QDBusMessage::createMethodCall(
        service, menu.path(), QStringLiteral("com.canonical.dbusmenu"), "GetLayout");
    // GetLayout(parent 0, depth -1 for every level, no property filter) answers (revision,
    // layout), so the layout is argument 1.
    layout << 0 << -1 << QStringList{};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(layout, QDBus::Block, 5000);
    if (reply.arguments().size() < 2) return labels;
    MenuItem root;
    reply.arguments().at(1).value<QDBusArgument>() >> root;
    // Only top-level items; items with no label, such as separators, are left out, and a label
    // that occurs twice keeps the later id.
    for (const MenuItem& child : root.children) {
        const QString label = child.properties.value(QStringLiteral("label")).toString();
        if (!label.isEmpty()) labels.insert(label, child.id);
    }
    // Remembered only once a full layout was read.
    trayService_ = service;
    trayMenuPath_ = menu.path();
    return labels;
}

// Rows run in order against first_; 退出 must be last because it ends the copy the others need.
void ProgramDesktopTest::trayMenuDrivesHandlers_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    QTest::newRow("暂停/继续播放 pauses") << QStringLiteral("暂停/继续播放") << "paused";
    QTest::newRow("暂停/继续播放 resumes") << QStringLiteral("暂停/继续播放") << "playing";
    QTest::newRow("显示/隐藏窗口 hides the window") << QStringLiteral("显示/隐藏窗口") << "hidden";
    QTest::newRow("显示/隐藏窗口 shows it") << QStringLiteral("显示/隐藏窗口") << "shown";
    QTest::newRow("显示/隐藏桌面歌词 hides the strip")
        << QStringLiteral("显示/隐藏桌面歌词") << "nostrip";
    QTest::newRow("显示/隐藏桌面歌词 shows it") << QStringLiteral("显示/隐藏桌面歌词") << "strip";
    QTest::newRow("下一曲 plays") << QStringLiteral("下一曲") << "playing";
    QTest::newRow("退出 ends the run") << QStringLiteral("退出") << "ended";
}

void ProgramDesktopTest::trayMenuDrivesHandlers() {
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QVERIFY2(first_.state() == QProcess::Running, "the first copy is not running");
    // The menu is read afresh for every row.
    const QMap<QString, int> menu = TrayMenu();
    const QStringList all{QStringLiteral("显示/隐藏窗口"), QStringLiteral("下一曲"),
                          QStringLiteral("暂停/继续播放"), QStringLiteral("显示/隐藏桌面歌词"),
                          QStringLiteral("退出")};
    // Each row first requires all five labels in the menu.
    for (const QString& item : all)
        QVERIFY2(menu.contains(item), qPrintable(item));
    const QString titleBefore = PlayingTitle();
    QDBusMessage event = QDBusMessage::createMethodCall(
        trayService_, trayMenuPath_, QStringLiteral("com.canonical.dbusmenu"), "Event");
    // Event(id, "clicked", variant data, timestamp). A label missing from the map gives id 0, the
    // root, but the check above has already failed by then.
    event << menu.value(label) << QStringLiteral("clicked")
          << QVariant::fromValue(QDBusVariant(QVariant(0))) << uint(0);
    // The reply is not looked at; the effect is checked through Check.
    QDBusConnection::sessionBus().call(event, QDBus::Block, 5000);
    QVERIFY(Check(expected, first_));
    // Playing can already hold from earlier rows, so a changed title is what shows a next song was
    // started.
    if (label == u"下一曲") QTRY_VERIFY_WITH_TIMEOUT(PlayingTitle() != titleBefore, 20000);
    // The orderly end: a normal exit with code 0, both settings files written beside the program,
    // and the instance name given up.
    if (expected == u"ended") {
        QCOMPARE(first_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first_.exitCode(), 0);
        QVERIFY(QFile::exists(firstFolder_.filePath(QStringLiteral("gcsz.ini"))));
        QVERIFY(QFile::exists(firstFolder_.filePath(QStringLiteral("scgq.ini"))));
        QTRY_VERIFY_WITH_TIMEOUT(!NameOwned(kInstanceName), 10000);
    }
}

void ProgramDesktopTest::favouriteSurvivesKill() {
    QTemporaryDir folder;
    // One favourite from before, of a song the station does not have.
    const QByteArray before = Utf8ToText(
        "[Rect]\r\nRows=1\r\nCols=8\r\n[0]\r\n0=旧歌\r\n1=某人\r\n2=http://h/1.mp3\r\n"
        "3=http://h/1.jpg\r\n4=\r\n5=\r\n6=128\r\n7=\r\n");
    {
        QFile file(folder.filePath(QStringLiteral("scgq.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of the block, before the program starts and reads it.
        file.write(before);
    }
    QProcess program;
    QVERIFY(StartCopy(program, folder,
                      {QStringLiteral("--service"),
                       QStringLiteral("http://") + QString::fromLatin1(station_->host())}));
    // The --next goes through a second start to the running copy.
    QCOMPARE(Again({QStringLiteral("--next")}).exitCode, 0);
    QVERIFY(Check(QStringLiteral("playing"), program));
    // The title may come after the status turns to Playing.
    QTRY_VERIFY_WITH_TIMEOUT(!PlayingTitle().isEmpty(), 20000);
    const QString title = PlayingTitle();
    // The heart 收藏歌曲: at 39,156 (30 x 30) of the player view, which sits at -16,-1.
    const QString window =
        VisibleWindows(program.processId(), QStringLiteral("lumora")).section(u'\n', 0, 0);
    QVERIFY(!window.isEmpty());
    // The heart's centre in window coordinates: x 39 - 16 + 15 = 38 and y 156 - 1 + 15 = 170.
    QVERIFY(
        XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                 window, QStringLiteral("38"), QStringLiteral("170")}));
    QVERIFY(XDoTool({QStringLiteral("click"), QStringLiteral("1")}));
    // Within a second the file holds it; then the program dies without a word.
    const QString path = folder.filePath(QStringLiteral("scgq.ini"));
    // The new row's first field is the song title, converted as the file is.
    const QByteArray row = "0=" + Utf8ToText(title.toUtf8());
    // The added row must reach the file within one second, before the kill.
    QTRY_VERIFY_WITH_TIMEOUT(test_ReadFile(path).contains("Rows=2"), 1000);
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    // With the program gone, the file must still hold both rows.
    QVERIFY(Ended(program));
    const QByteArray after = test_ReadFile(path);
    QVERIFY2(after.contains("Rows=2"), after.constData());
    // Row [1] is accepted with either line ending.
    QVERIFY2(after.contains("[1]\r\n" + row + "\r\n") || after.contains("[1]\n" + row + "\n"),
             after.constData());
    // The earlier favourite keeps its place.
    QVERIFY(after.contains(Utf8ToText("0=旧歌")));
    // The bus gives the name up once the killed program's connection is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!NameOwned(kInstanceName), 10000);
}

void ProgramDesktopTest::hotKeyMovedOrOff_data() {
    QTest::addColumn<QStringList>("arguments");
    // Home is the key when no --hot-key is given.
    QTest::addColumn<QStringList>("later");  // a later start's arguments, before the key
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("hides");
    QTest::newRow("Home by default") << QStringList{} << QStringList{} << "Home" << true;
    QTest::newRow("--hot-key=F9: F9 hides")
        << QStringList{"--hot-key=F9"} << QStringList{} << "F9" << true;
    QTest::newRow("--hot-key=F9: Home is left alone")
        << QStringList{"--hot-key=F9"} << QStringList{} << "Home" << false;
    QTest::newRow("--hot-key=ctrl+alt+l")
        << QStringList{"--hot-key=ctrl+alt+l"} << QStringList{} << "ctrl+alt+l" << true;
    QTest::newRow("--hot-key=none: Home is left alone")
        << QStringList{"--hot-key=none"} << QStringList{} << "Home" << false;
    QTest::newRow("a later start moves the key: F10 hides")
        << QStringList{} << QStringList{"--hot-key=F10"} << "F10" << true;
    QTest::newRow("a later start moves the key: Home let go")
        << QStringList{} << QStringList{"--hot-key=F10"} << "Home" << false;
    // The first start sets F10 and the later one switches it off, so F10 no longer hides.
    QTest::newRow("a later start switches it off")
        << QStringList{"--hot-key=F10"} << QStringList{"--hot-key=none"} << "F10" << false;
}

void ProgramDesktopTest::hotKeyMovedOrOff() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, later);
    QFETCH(QString, pressed);
    QFETCH(bool, hides);
    // Each row uses a copy in a folder of its own, not first_.
    QTemporaryDir folder;
    QProcess program;
    QVERIFY(StartCopy(program, folder,
                      arguments + QStringList{QStringLiteral("--service"),
                                              QStringLiteral("http://") +
                                                  QString::fromLatin1(station_->host())}));
    // The key is only pressed once the window is up, so "hidden" proves the key acted.
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowShown(program.processId()), 10000);
    if (!later.isEmpty()) {
        QCOMPARE(Again(later).exitCode, 0);
        QTest::qWait(500);  // taken over after the later start has its answer
        QVERIFY(MainWindowShown(program.processId()));  // a key alone does not raise
    }
    // xdotool sends the key through the X server; only a key the program has taken globally
    // reaches it.
    QVERIFY(XDoTool({QStringLiteral("key"), pressed}));
    // A key that hides also shows again on the second press.
    if (hides) {
        QVERIFY(Check(QStringLiteral("hidden"), program));
        QVERIFY(XDoTool({QStringLiteral("key"), pressed}));
        QVERIFY(Check(QStringLiteral("shown"), program));
    } else {
        // A key the program does not hold goes by: the window stays.
        QTest::qWait(1500);
        QVERIFY(MainWindowShown(program.processId()));
        // --toggle-window still does what the key would.
        QCOMPARE(Again({QStringLiteral("--toggle-window")}).exitCode, 0);
        QVERIFY(Check(QStringLiteral("hidden"), program));
    }
    // The copy is ended by a hand-over; it has to exit with code 0.
    QCOMPARE(Again({QStringLiteral("--quit")}).exitCode, 0);
    QVERIFY(Ended(program));
    QCOMPARE(program.exitCode(), 0);
}

void ProgramDesktopTest::minimisedWindowComesBack_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Home") << true;
    QTest::newRow("--toggle-window") << false;
}

void ProgramDesktopTest::minimisedWindowComesBack() {
    QFETCH(bool, byKey);
    QTemporaryDir folder;
    QProcess program;
    QVERIFY(StartCopy(program, folder,
                      {QStringLiteral("--service"),
                       QStringLiteral("http://") + QString::fromLatin1(station_->host())}));
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowShown(program.processId()), 10000);
    const QString window =
        VisibleWindows(program.processId(), QStringLiteral("lumora")).section(u'\n', 0, 0);
    // --sync waits until the window is minimised.
    QVERIFY(XDoTool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window}));
    // A minimised window counts as hidden.
    QVERIFY(Check(QStringLiteral("hidden"), program));
    // The program learns of it from the window manager's note on the window, a moment later;
    // no user presses the key within that moment.
    QTest::qWait(500);
    // Either way of toggling counts as done when the key was sent or the second start exited 0.
    const auto toggle = [byKey, this] {
        return byKey ? XDoTool({QStringLiteral("key"), QStringLiteral("Home")})
                     : Again({QStringLiteral("--toggle-window")}).exitCode == 0;
    };
    // The first toggle after minimising must show the window, not hide it.
    QVERIFY(toggle());
    QVERIFY(Check(QStringLiteral("shown"), program));
    // The toggle goes on from there: the next one hides the window.
    QTest::qWait(300);
    // Then the toggle alternates as usual: hide, then show.
    QVERIFY(toggle());
    QVERIFY(Check(QStringLiteral("hidden"), program));
    QVERIFY(toggle());
    QVERIFY(Check(QStringLiteral("shown"), program));
    QCOMPARE(Again({QStringLiteral("--quit")}).exitCode, 0);
    QVERIFY(Ended(program));
}

void ProgramDesktopTest::bundledStationStartedOnlyWhenNeeded_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("nothing answers: the station beside the program") << "none";
    QTest::newRow("--service given: none started") << "service";
    QTest::newRow("a station answers: none started") << "answering";
}

void ProgramDesktopTest::bundledStationStartedOnlyWhenNeeded() {
    QFETCH(QString, situation);
    // The address the program was built to use when no --service is given.
    const QByteArray host = LUMORA_SERVICE_HOST;
    if (!IsLoopbackHost(host)) QSKIP("the program was built for a service elsewhere");
    // The built-in address has to be silent at the start, or no row could tell who answered.
    if (LoopbackAnswers(host, 500)) QSKIP("something else answers at the built-in address");
    // An installed tree: bin/ with both programs, the station's library under share/.
    QTemporaryDir prefix;
    // bin/ holds copies of both programs, so the program finds the station beside itself.
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/lumora-station")));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_PROGRAM), bin + QStringLiteral("/lumora")));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_STATION_PROGRAM),
                        bin + QStringLiteral("/lumora-station")));
    for (const char* name : {"/lumora", "/lumora-station"}) {
        // Owner read, write and execute, so both copies can be run.
        QFile::setPermissions(bin + QLatin1String(name),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A link to the demo library at the place the layout above gives it.
    QVERIFY(QFile::link(QStringLiteral(LUMORA_DEMO_LIBRARY),
                        prefix.filePath(QStringLiteral("share/lumora-station/library"))));
    // A station of the user's own at the built-in address.
    BundledStation own;
    if (situation == u"answering") {
        QVERIFY(own.Start(QStringLiteral(LUMORA_STATION_PROGRAM), host));
    }
    QStringList arguments;
    // --service sends the program to the test station, so nothing should start at the built-in
    // address.
    if (situation == u"service") {
        arguments << QStringLiteral("--service")
                  << QStringLiteral("http://") + QString::fromLatin1(station_->host());
    }
    QProcess program;
    program.setProcessEnvironment(environment_);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(bin + QStringLiteral("/lumora"), arguments);
    QVERIFY(program.waitForStarted(5000));
    // Up to 30 s for the copy to take its instance name.
    QTRY_VERIFY_WITH_TIMEOUT(NameOwned(kInstanceName), 30000);
    if (situation == u"none") {
        // The station is started after the name is taken, and answers once it has started.
        QTRY_VERIFY_WITH_TIMEOUT(LoopbackAnswers(host, 1000), 10000);
        // The hand-over goes through the copied program in bin/.
        QCOMPARE(Again({QStringLiteral("--next")}, bin + QStringLiteral("/lumora")).exitCode, 0);
        QVERIFY(Check(QStringLiteral("playing"), program));
        QTRY_VERIFY_WITH_TIMEOUT(!PlayingTitle().isEmpty(), 20000);
    } else if (situation == u"service") {
        QTest::qWait(500);
        // With --service nothing may answer at the built-in address.
        QVERIFY(!LoopbackAnswers(host, 500));
    }
    // No station of its own among the program's children, but where it needed one.
    QCOMPARE(!ChildrenOf(program.processId()).isEmpty(), situation == u"none");
    // The copy is ended through the copied program; it has to exit with code 0.
    QCOMPARE(Again({QStringLiteral("--quit")}, bin + QStringLiteral("/lumora")).exitCode, 0);
    QVERIFY(Ended(program));
    QCOMPARE(program.exitCode(), 0);
    if (situation == u"answering") {
        // The user's own station is still running after the program ended.
        QVERIFY(own.Running());  // never replaced
        own.Stop();
    }
    // The station went with the program.
    QTRY_VERIFY_WITH_TIMEOUT(!LoopbackAnswers(host, 500), 5000);
}

int main(int argc, char** argv) {
    test::XvfbServer server;
    test::SessionBus bus;
    // A negative result means the X server, openbox tools and session bus are ready; any other
    // value is returned as the exit code.
    const int unready =
        test::PrepareDesktop({"Xvfb", "xdotool", "dbus-daemon", "openbox", "xprop"}, server, bus);
    if (unready >= 0) return unready;
    // Published for initTestCase.
    xServer = &server;
    // The test process itself uses the private X server through xcb.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    ProgramDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_desktop.moc"
