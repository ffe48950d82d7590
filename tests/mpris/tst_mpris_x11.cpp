// The program as desktop media controls meet it, on a private session bus and X server against
// the built station, steered by real bus clients (playerctl, gdbus): it is listed as a player;
// Next starts a song whose title, artist, album, length, cover file and lyrics the metadata then
// holds, as after Play with nothing loaded; Pause, Play, PlayPause and Stop change the playback
// status and the transport buttons alike; a volume set from the bus moves the slider; Raise brings
// back a window that the hot key or edge docking took away; every change is announced by
// PropertiesChanged, and nothing when nothing changed. The built program quits from the bus the
// orderly way (both files written, exit code 0), a second run takes a bus name of its own, and a
// run without a session bus goes on as before, silently.
#include <signal.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <clocale>
#include <cstdio>
#include <memory>

#include "platform/CodePage.h"
#include "player/MediaPlayer.h"
#include "support/SessionBus.h"
#include "support/StationProcess.h"
#include "support/XvfbServer.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"
#include "ui/SliderBar.h"

using namespace lumora;

namespace {

// The well-known bus name the program takes. A second run takes this name with an instance suffix
// instead.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.lumora");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The standard interface used both for Get and for the PropertiesChanged signal.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A client that failed to start, crashed or hung is reported through the default -1.
struct ClientRun {
    int exitCode = -1;  // -1: did not start, crashed or hung
    QString output;
};

// Runs a bus client to its end while this process goes on answering the bus.
ClientRun RunClient(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    // QSignalSpy::wait runs an event loop, so the program living in this process can answer the
    // client's bus calls while the test waits. A blocking waitForFinished would stall both.
    QProcess client;
    client.setProcessEnvironment(environment);
    // The client's errors go to the test's stderr, and only its stdout is kept as output.
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&client, &QProcess::finished);
    client.start(program, arguments);
    // The client gets 10 s to start and 30 s to finish. One still running after that is killed and
    // reported as a failure.
    if (!client.waitForStarted(10000)) return {};
    if (finished.isEmpty() && !finished.wait(30000)) {
        client.kill();
        client.waitForFinished();
        return {};
    }
    // A crash counts as a failure, whatever exit code is left.
    if (client.exitStatus() != QProcess::NormalExit) return {};
    return {client.exitCode(), QString::fromUtf8(client.readAllStandardOutput())};
}

// playerctl against the program's player; its output without the line end.
QString PlayerCtl(const QStringList& arguments) {
    // A failed run reads as "<failed>", so a QCOMPARE against an expected status or an empty
    // output shows it plainly.
    const ClientRun run = RunClient(QStringLiteral("playerctl"),
                                    QStringList{QStringLiteral("--player=lumora")} + arguments);
    return run.exitCode == 0 ? run.output.trimmed() : QStringLiteral("<failed>");
}

// gdbus calling a method of the media player object.
int GdbusCall(const QString& method,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const QString& service = kService) {
    // Only the exit code is kept. The bus used is the one in the given environment's
    // DBUS_SESSION_BUS_ADDRESS.
    return RunClient(QStringLiteral("gdbus"),
                     {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      service, QStringLiteral("--object-path"), kPath, QStringLiteral("--method"),
                      method},
                     environment)
        .exitCode;
}

// True only when xdotool exits normally with code 0 within 10 s. Its stdout is discarded.
bool XDoTool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.setStandardOutputFile(QProcess::nullDevice());
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

// The built program's environment for a run in `folder`: its home there, the session bus at
// `busAddress`.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& folder, const QString& busAddress) {
    // Home and cache both point into the folder. The cover check in
    // nextStartsSongAndMetadataHoldsIt shows covers being written under XDG_CACHE_HOME.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    return environment;
}

// Starts a copy of the built program in `folder`, since it keeps its files beside itself.
bool StartProgramCopy(QProcess& process, const QTemporaryDir& folder,
                      const QProcessEnvironment& environment) {
    // QFile::copy fails if the target already exists, so each folder holds one copy. Owner read,
    // write and execute are set so the copy can be run.
    const QString program = folder.filePath(QStringLiteral("lumora"));
    if (!QFile::copy(QStringLiteral(LUMORA_PROGRAM), program)) return false;
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    process.setProcessEnvironment(environment);
    process.start(program, {});
    return process.waitForStarted(5000);
}

// A value of a{sv} as it arrives inside a variant.
QVariantMap AsMap(const QVariant& value) {
    // A map inside a variant can arrive still marshalled as a QDBusArgument, and then it needs
    // qdbus_cast. An invalid variant, as Property gives on failure, turns into an empty map.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

}  // namespace

// Every PropertiesChanged of the player interface, as seen by another client of the bus.
class ChangeRecorder : public QObject {
    Q_OBJECT
public:
    // One changed-properties map per signal, in arrival order. Tests note the size before acting
    // and look only from that mark on.
    QList<QVariantMap> changes;

    // The values `property` was announced with, in order, from change `from` on.
    QVariantList Announced(const QString& property, qsizetype from = 0) const {
        QVariantList values;
        for (qsizetype i = from; i < changes.size(); ++i) {
            if (changes.at(i).contains(property)) values << changes.at(i).value(property);
        }
        return values;
    }

public slots:
    // Changes announced for the root interface are dropped. The invalidated names are ignored.
    void Record(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == kPlayer) changes << changed;
    }
};

// Qt runs the slots in declaration order against one program. Later tests build on earlier ones: a
// song is started by the play and next tests, and the volume left at 0.77 is read by
// nothingAnnouncedWithoutChange.
class MprisTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void listedAsPlayer();
    void fixedProperties_data();
    void fixedProperties();
    void playWithNothingLoadedStartsTheRadio();
    void nextStartsSongAndMetadataHoldsIt();
    void transportFollowsTheButtons_data();
    void transportFollowsTheButtons();
    void volumeMovesTheSlider_data();
    void volumeMovesTheSlider();
    void nothingAnnouncedWithoutChange();
    void raiseShowsWindowHiddenByHotKey();
    void raiseBringsBackDockedWindow();
    void quitSavesBothFilesAndExitsZero();
    void secondRunTakesNameOfItsOwn();
    void runsWithoutSessionBus();

private:
    QVariant Property(const QString& interface, const QString& name);
    MainWindow& window() { return program_->window(); }

    // A second connection to the same bus, so calls and signals pass through the bus daemon as
    // they would for an outside client. It is connected in initTestCase.
    QDBusConnection observer_{QString()};
    ChangeRecorder recorder_;
    std::unique_ptr<test::StationProcess> station_;
    std::unique_ptr<Program> program_;
    QTemporaryDir data_;
};

// A property read by another client of the bus, this process answering meanwhile.
QVariant MprisTest::Property(const QString& interface, const QString& name) {
    // The call is made asynchronously and waited on with a spinning event loop, so the program in
    // this process can reply. Any error, timeout or empty reply gives an invalid QVariant.
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, "Get");
    get << interface << name;
    QDBusPendingCallWatcher watcher(observer_.asyncCall(get, 20000));
    QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
    if (!watcher.isFinished() && !done.wait(25000)) return {};
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Get replies with one variant wrapping the value, which is unwrapped here.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The observer is connected and subscribed before the program starts, so every announcement from
// its start on is recorded.
void MprisTest::initTestCase() {
    observer_ = QDBusConnection::connectToBus(
        QString::fromLatin1(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("observer"));
    QVERIFY(observer_.isConnected());
    QVERIFY(observer_.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"),
                              &recorder_, SLOT(Record(QString, QVariantMap, QStringList))));
    station_ = std::make_unique<test::StationProcess>(QStringLiteral(LUMORA_STATION_PROGRAM));
    QVERIFY2(station_->Start(), "the station did not start");
    program_ =
        std::make_unique<Program>(std::make_unique<ProgramState>(), station_->host(), data_.path());
    program_->Start();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
}

void MprisTest::cleanupTestCase() {
    // The program goes first, then the station whose host it was given.
    program_.reset();
    station_.reset();
}

// Before anything is asked, the status is Stopped and the metadata is an empty map.
void MprisTest::listedAsPlayer() {
    const ClientRun list = RunClient(QStringLiteral("playerctl"), {QStringLiteral("--list-all")});
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.output.split(u'\n').contains(QStringLiteral("lumora")), qPrintable(list.output));
    // Nothing plays until asked.
    QCOMPARE(PlayerCtl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    QCOMPARE(AsMap(Property(kPlayer, QStringLiteral("Metadata"))), QVariantMap());
}

void MprisTest::fixedProperties_data() {
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("Identity") << kRoot << "Identity" << QVariant(QStringLiteral("Lumora"));
    QTest::newRow("DesktopEntry") << kRoot << "DesktopEntry" << QVariant(QStringLiteral("lumora"));
    QTest::newRow("CanRaise") << kRoot << "CanRaise" << QVariant(true);
    QTest::newRow("CanQuit") << kRoot << "CanQuit" << QVariant(true);
    QTest::newRow("HasTrackList") << kRoot << "HasTrackList" << QVariant(false);
    QTest::newRow("no URI schemes") << kRoot << "SupportedUriSchemes" << QVariant(QStringList());
    QTest::newRow("no MIME types") << kRoot << "SupportedMimeTypes" << QVariant(QStringList());
    QTest::newRow("CanGoNext") << kPlayer << "CanGoNext" << QVariant(true);
    QTest::newRow("no previous song") << kPlayer << "CanGoPrevious" << QVariant(false);
    QTest::newRow("CanPlay") << kPlayer << "CanPlay" << QVariant(true);
    QTest::newRow("CanPause") << kPlayer << "CanPause" << QVariant(true);
    QTest::newRow("no seeking") << kPlayer << "CanSeek" << QVariant(false);
    QTest::newRow("CanControl") << kPlayer << "CanControl" << QVariant(true);
    QTest::newRow("Rate") << kPlayer << "Rate" << QVariant(1.0);
    QTest::newRow("MinimumRate") << kPlayer << "MinimumRate" << QVariant(1.0);
    QTest::newRow("MaximumRate") << kPlayer << "MaximumRate" << QVariant(1.0);
}

void MprisTest::fixedProperties() {
    QFETCH(QString, interface);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    const QVariant read = Property(interface, name);
    // The type is compared on its own, since a QVariant comparison can match values across numeric
    // types, such as an int 1 against a double 1.0.
    QCOMPARE(read.metaType(), value.metaType());
    QCOMPARE(read, value);
}

// A successful playerctl prints nothing. The song title is already set when it returns, and the
// first track gets id /org/lumora/track/1. Exactly one PlaybackStatus, Playing, is announced after
// the mark.
void MprisTest::playWithNothingLoadedStartsTheRadio() {
    const qsizetype mark = recorder_.changes.size();
    QCOMPARE(PlayerCtl({QStringLiteral("play")}), QString());
    QVERIFY(!program_->state().song.title.isEmpty());
    QCOMPARE(program_->state().queue.cursor, 2);
    QTRY_COMPARE_WITH_TIMEOUT(program_->state().player->GetPlayState(), 3, 15000);
    QCOMPARE(PlayerCtl({QStringLiteral("status")}), QStringLiteral("Playing"));
    QCOMPARE(AsMap(Property(kPlayer, "Metadata")).value("mpris:trackid").value<QDBusObjectPath>(),
             QDBusObjectPath("/org/lumora/track/1"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder_.Announced("PlaybackStatus", mark), QVariantList{"Playing"},
                              10000);
}

// The track id moves to /org/lumora/track/2. The length is a qlonglong in microseconds, within
// 1000 of duration × 1e6: for 215.3 s that is 215300000.
void MprisTest::nextStartsSongAndMetadataHoldsIt() {
    const qsizetype mark = recorder_.changes.size();
    const Text before = program_->state().song.title;
    QCOMPARE(PlayerCtl({QStringLiteral("next")}), QString());
    const CurrentSong& song = program_->state().song;
    QVERIFY(!song.title.isEmpty());
    QVERIFY(song.title != before);
    QTRY_COMPARE_WITH_TIMEOUT(program_->state().player->GetPlayState(), 3, 15000);
    QCOMPARE(PlayerCtl({QStringLiteral("status")}), QStringLiteral("Playing"));
    // The window title is the song's title and artist joined by " - ".
    QCOMPARE(window().windowTitle(), TextToString(song.title + " - " + song.artist));

    // The length arrives once the stream has told it.
    QTRY_VERIFY_WITH_TIMEOUT(AsMap(Property(kPlayer, "Metadata")).contains("mpris:length"), 15000);
    const QVariantMap metadata = AsMap(Property(kPlayer, "Metadata"));
    QCOMPARE(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(),
             QStringLiteral("/org/lumora/track/2"));  // a new track for each song
    QCOMPARE(metadata.value("xesam:title").toString(), TextToString(song.title));
    QCOMPARE(metadata.value("xesam:artist").toStringList(), QStringList{TextToString(song.artist)});
    QCOMPARE(metadata.value("xesam:album").toString(), TextToString(song.album));
    QCOMPARE(metadata.value("mpris:length").metaType(), QMetaType::fromType<qlonglong>());
    const double duration = program_->state().player->GetDuration();
    QVERIFY(duration > 10);
    QVERIFY2(std::abs(metadata.value("mpris:length").toLongLong() - duration * 1e6) < 1e3,
             qPrintable(metadata.value("mpris:length").toString()));

    // The cover file holds the picture in sight.
    const QUrl cover(metadata.value("mpris:artUrl").toString());
    QCOMPARE(cover.scheme(), QStringLiteral("file"));
    QFile coverFile(cover.toLocalFile());
    QVERIFY2(coverFile.open(QIODevice::ReadOnly), qPrintable(cover.toString()));
    // The cover file's bytes must equal the picture shown in 图片框1, and the file must lie under the
    // cache folder set in main.
    QVERIFY(window().音乐播放外形框->图片框1->HasPicture());
    QCOMPARE(coverFile.readAll(), window().音乐播放外形框->图片框1->Picture());
    QVERIFY(cover.toLocalFile().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"))));

    // The lyrics as plain lines: every line among the lyric file's words, no time tag left.
    const QString words = metadata.value("xesam:asText").toString();
    QVERIFY(!words.isEmpty());
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("\\[\\d+:\\d+"))),
             qPrintable(words));
    const QString file = TextToString(song.lyricText);
    for (const QString& line : words.split(u'\n')) {
        QVERIFY2(file.contains(u']' + line), qPrintable(line));
    }
    // The line the window shows comes among them once the tick has found it.
    QTRY_VERIFY_WITH_TIMEOUT(
        words.split(u'\n').contains(window().音乐播放外形框->标签2->text().trimmed()), 15000);

    // A real client reads the same.
    QCOMPARE(PlayerCtl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
             TextToString(song.title));
    QCOMPARE(PlayerCtl({QStringLiteral("metadata"), QStringLiteral("xesam:asText")}), words);
    QCOMPARE(PlayerCtl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}),
             QString::number(metadata.value("mpris:length").toLongLong()));

    // Announced: the new song.
    QTRY_VERIFY_WITH_TIMEOUT(!recorder_.Announced("Metadata", mark).isEmpty() &&
                                 AsMap(recorder_.Announced("Metadata", mark).last()) == metadata,
                             10000);
    // The position moves on in microseconds.
    const qlonglong position = Property(kPlayer, "Position").toLongLong();
    QTRY_VERIFY_WITH_TIMEOUT(Property(kPlayer, "Position").toLongLong() > position + 500000, 15000);
}

// The rows run in order on one song, each starting from the state the last left. After stop the
// player reads state 2 with the resume button in sight, while the bus reports Stopped.
void MprisTest::transportFollowsTheButtons_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("resumeInSight");  // 继续播放 in sight, 暂停按钮 not
    QTest::addColumn<int>("playState");
    auto row = [](const char* name, const char* command, const char* status, bool resume,
                  int playState) {
        QTest::newRow(name) << QString::fromLatin1(command) << QString::fromLatin1(status) << resume
                            << playState;
    };
    row("pause while playing", "pause", "Paused", true, 2);
    row("pause while paused: nothing changes", "pause", "Paused", true, 2);
    row("play while paused", "play", "Playing", false, 3);
    row("play while playing: nothing changes", "play", "Playing", false, 3);
    row("play-pause while playing", "play-pause", "Paused", true, 2);
    row("play-pause while paused", "play-pause", "Playing", false, 3);
    row("stop while playing", "stop", "Stopped", true, 2);
    row("play after stop", "play", "Playing", false, 3);
}

void MprisTest::transportFollowsTheButtons() {
    QFETCH(QString, command);
    QFETCH(QString, status);
    QFETCH(bool, resumeInSight);
    QFETCH(int, playState);
    QVERIFY(!program_->state().song.title.isEmpty());  // a song was started before
    // The status before the command decides whether an announcement is expected. Repeated
    // commands, such as pause while paused, change nothing.
    const QString before = PlayerCtl({QStringLiteral("status")});
    const qsizetype mark = recorder_.changes.size();

    QCOMPARE(PlayerCtl({command}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(program_->state().player->GetPlayState(), playState, 10000);
    QCOMPARE(PlayerCtl({QStringLiteral("status")}), status);
    PlayerView& view = *window().音乐播放外形框;
    QCOMPARE(window().继续播放->isVisible(), resumeInSight);
    QCOMPARE(view.暂停按钮->isVisible(), !resumeInSight);
    // 图片框2 animates only while playing.
    QCOMPARE(view.图片框2->IsAnimating(), !resumeInSight);
    if (command == QLatin1String("stop")) {
        // Back at the start of the song.
        QTRY_VERIFY_WITH_TIMEOUT(Property(kPlayer, "Position").toLongLong() < 1000000, 10000);
    }
    if (before != status) {
        QTRY_COMPARE_WITH_TIMEOUT(recorder_.Announced("PlaybackStatus", mark), QVariantList{status},
                                  10000);
    }
}

// The slider runs from 1 to 100 in steps of 0.01. 0.336 rounds to 34, 1.7 is kept at 100, and both
// 0 and 0.01 put the slider at 1, with only the Volume read back telling them apart.
void MprisTest::volumeMovesTheSlider_data() {
    QTest::addColumn<QString>("volume");
    QTest::addColumn<int>("slider");
    QTest::addColumn<double>("readBack");  // the Volume property afterwards
    QTest::newRow("half") << "0.5" << 50 << 0.5;
    QTest::newRow("rounded to the nearest step") << "0.336" << 34 << 0.34;
    QTest::newRow("full") << "1.0" << 100 << 1.0;
    QTest::newRow("above full: kept at 100") << "1.7" << 100 << 1.0;
    QTest::newRow("zero: silence, the slider at its lowest") << "0" << 1 << 0.0;
    QTest::newRow("a step above zero: the slider's lowest, heard") << "0.01" << 1 << 0.01;
    QTest::newRow("a small step") << "0.06" << 6 << 0.06;
}

void MprisTest::volumeMovesTheSlider() {
    QFETCH(QString, volume);
    QFETCH(int, slider);
    QFETCH(double, readBack);
    SliderBar& bar = *window().音乐播放外形框->滑块条1;
    const double before = Property(kPlayer, "Volume").toDouble();
    const qsizetype mark = recorder_.changes.size();

    QCOMPARE(PlayerCtl({QStringLiteral("volume"), volume}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(bar.Position(), slider, 10000);
    QCOMPARE(window().音乐播放外形框->提示->text(), QStringLiteral("音量：%1").arg(slider));
    QCOMPARE(Property(kPlayer, "Volume").toDouble(), readBack);
    QCOMPARE(PlayerCtl({QStringLiteral("volume")}).toDouble(), readBack);
    if (before != readBack) {
        QTRY_COMPARE_WITH_TIMEOUT(recorder_.Announced("Volume", mark), QVariantList{readBack},
                                  10000);
    }
    // Moved by the user, the slider is announced as well.
    bar.SetPosition(77);
    QTRY_VERIFY_WITH_TIMEOUT(recorder_.Announced("Volume", mark).contains(0.77), 10000);
}

// The song must still be playing after the transport rows, which end with play. Four timer ticks
// must pass with nothing announced. Then setting 0.5 must bring exactly one change, holding Volume
// alone.
void MprisTest::nothingAnnouncedWithoutChange() {
    QCOMPARE(program_->state().player->GetPlayState(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(Property(kPlayer, "Volume").toDouble() == 0.77, 10000);
    const qsizetype mark = recorder_.changes.size();
    // The same volume again changes nothing.
    QCOMPARE(PlayerCtl({QStringLiteral("volume"), QStringLiteral("0.77")}), QString());
    // Several polls go by while the song plays on.
    QSignalSpy ticks(window().times, &FormTimer::ticked);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 4, 15000);
    QCOMPARE(recorder_.changes.size(), mark);
    // A real change still comes through after them.
    QCOMPARE(PlayerCtl({QStringLiteral("volume"), QStringLiteral("0.5")}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(recorder_.changes.size(), mark + 1, 10000);
    QCOMPARE(recorder_.changes.last().keys(), QStringList{QStringLiteral("Volume")});
}

// Home pressed through xdotool hides the window and Raise shows it. A second press hiding it again
// shows that the hot key's toggle follows the Raise.
void MprisTest::raiseShowsWindowHiddenByHotKey() {
    QVERIFY(window().isVisible());
    QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Home")}));
    QTRY_VERIFY_WITH_TIMEOUT(!window().isVisible(), 5000);
    QCOMPARE(GdbusCall(kRoot + QStringLiteral(".Raise")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window().isVisible(), 5000);
    // The hot key goes on from there: the next press hides the window again.
    QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Home")}));
    QTRY_VERIFY_WITH_TIMEOUT(!window().isVisible(), 5000);
    QCOMPARE(GdbusCall(kRoot + QStringLiteral(".Raise")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window().isVisible(), 5000);
}

// The pointer is moved away and the window placed 40 px above the top, so it docks. It slides up
// until 3 px remain, so top = 3 − height: for a height of 500 that is −497. Raise puts the top at
// 1 and keeps left at 300. Five docking steps later, with the pointer still away, it has not slid
// out again.
void MprisTest::raiseBringsBackDockedWindow() {
    MainWindow& w = window();
    QVERIFY(XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("700"),
                     QStringLiteral("600")}));
    w.move(300, -40);
    const int height = w.frameGeometry().height();
    QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().top(), 3 - height, 5000);  // slid out of sight
    QCOMPARE(GdbusCall(kRoot + QStringLiteral(".Raise")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().top(), 1, 5000);
    QCOMPARE(w.frameGeometry().left(), 300);
    // It stays in sight while the docking steps go on, the pointer still away.
    QSignalSpy steps(w.时钟1, &FormTimer::ticked);
    QTRY_VERIFY_WITH_TIMEOUT(steps.size() >= 5, 10000);
    QCOMPARE(w.frameGeometry().top(), 1);
}

// This runs on a bus of its own, with a copy of the built program. gcsz.ini is absent before Quit,
// so it must be written on the way out. The name must be released afterwards.
void MprisTest::quitSavesBothFilesAndExitsZero() {
    test::SessionBus bus;
    QVERIFY(bus.Start());
    QTemporaryDir folder;
    const QProcessEnvironment environment =
        ProgramEnvironment(folder, QString::fromLatin1(bus.address()));
    QProcess lumora;
    lumora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QVERIFY(StartProgramCopy(lumora, folder, environment));
    QDBusConnection other =
        QDBusConnection::connectToBus(QString::fromLatin1(bus.address()), QStringLiteral("other"));
    QVERIFY(other.isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(other.interface()->isServiceRegistered(kService).value(), 30000);
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("gcsz.ini"))));

    QCOMPARE(GdbusCall(kRoot + QStringLiteral(".Quit"), environment), 0);
    QVERIFY(lumora.waitForFinished(15000));
    QCOMPARE(lumora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumora.exitCode(), 0);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("gcsz.ini"))));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("scgq.ini"))));
    QTRY_VERIFY_WITH_TIMEOUT(!other.interface()->isServiceRegistered(kService).value(), 10000);
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

// The copy joins this test's bus, where the program in this process already holds the well-known
// name. The copy's player name ends in "instance" and its pid, and Quit sent to that name ends
// only the copy.
void MprisTest::secondRunTakesNameOfItsOwn() {
    // The program in this process holds the well-known name of this bus.
    QTemporaryDir folder;
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QVERIFY(StartProgramCopy(
        second, folder,
        ProgramEnvironment(folder, QString::fromLatin1(qgetenv("DBUS_SESSION_BUS_ADDRESS")))));
    const QString player = QStringLiteral("lumora.instance%1").arg(second.processId());
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.") + player;
    QTRY_VERIFY_WITH_TIMEOUT(observer_.interface()->isServiceRegistered(name).value(), 30000);
    const ClientRun list = RunClient(QStringLiteral("playerctl"), {QStringLiteral("--list-all")});
    QVERIFY2(list.output.split(u'\n').contains(player), qPrintable(list.output));
    QCOMPARE(
        GdbusCall(kRoot + QStringLiteral(".Quit"), QProcessEnvironment::systemEnvironment(), name),
        0);
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(window().isVisible());  // the first run is not the one that went
}

// The address names a socket path in the folder where nothing listens. The xdotool search is
// retried until a visible window named exactly LumoraV1.0 belongs to the copy's pid. SIGTERM must
// then give a normal exit with code 0, with scgq.ini written and no message mentioning dbus on
// stderr.
void MprisTest::runsWithoutSessionBus() {
    QTemporaryDir folder;
    // A bus address where no bus answers.
    const QString nowhere =
        QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus"));
    QProcess lumora;
    QVERIFY(StartProgramCopy(lumora, folder, ProgramEnvironment(folder, nowhere)));
    const QString pid = QString::number(lumora.processId());
    QTRY_VERIFY_WITH_TIMEOUT(
        XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 pid, QStringLiteral("--name"), QStringLiteral("^LumoraV1.0$")}),
        30000);
    ::kill(static_cast<pid_t>(lumora.processId()), SIGTERM);
    QVERIFY(lumora.waitForFinished(15000));
    QCOMPARE(lumora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumora.exitCode(), 0);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("scgq.ini"))));
    const QString errors = QString::fromLocal8Bit(lumora.readAllStandardError());
    QVERIFY2(!errors.contains(QStringLiteral("dbus"), Qt::CaseInsensitive), qPrintable(errors));
}

// A missing tool skips the whole test with exit code 0. The X server, the bus and the cache folder
// are set in the environment before QApplication is built, so the program's connections use them.
int main(int argc, char** argv) {
    for (const char* tool : {"Xvfb", "xdotool", "dbus-daemon", "playerctl", "gdbus"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("SKIP: %s is not installed\n", tool);
            return 0;
        }
    }
    test::XvfbServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    test::SessionBus bus;
    if (!bus.Start()) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    QTemporaryDir cache;
    qputenv("DISPLAY", server.display());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    X11Arguments arguments(argc, argv);
    QApplication application(arguments.argc(), arguments.argv());
    // QApplication sets the C library locale from the environment, and number formatting is put
    // back to C after it.
    std::setlocale(LC_NUMERIC, "C");
    MprisTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpris_x11.moc"
