// The whole program on a real X server against the built station: the window comes up with the
// default channel's playlist loaded, and a click on the next-song button, sent through the X
// server as a user's click is, shows the song's title and artist in the window's title and plays
// it. The exit clean-up destroys the objects in order, once each.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <clocale>
#include <cstdio>

#include "platform/CodePage.h"
#include "service/SongIdQueue.h"
#include "support/StationProcess.h"
#include "support/XvfbServer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"

using namespace lumora;

namespace {

// Clicks the left button at `point` of the X window `window` through the X server.
bool XClick(WId window, QPoint point) {
    const QString id = QString::number(window);
    return QProcess::execute(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                id, QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"),
                QStringLiteral("1")}) == 0;
}

// Records the order in which the long-lived objects are destroyedObjects.
QStringList destroyedObjects;

class RecordedRequest : public HttpRequest {
public:
    ~RecordedRequest() override { destroyedObjects << QStringLiteral("HttpRequest"); }
};

class RecordedPlayer : public MediaPlayer {
public:
    ~RecordedPlayer() override { destroyedObjects << QStringLiteral("MediaPlayer"); }
};

}  // namespace

class ProgramX11Test : public QObject {
    Q_OBJECT
private slots:
    void nextSongPlaysFromStation();
    void exitCleanUpDestroysInOrderOnce();
};

void ProgramX11Test::nextSongPlaysFromStation() {
    test::StationProcess station(QStringLiteral(LUMORA_STATION_PROGRAM));
    QVERIFY2(station.Start(), "the station did not start");

    Program program(std::make_unique<ProgramState>(), station.host());
    program.Start();
    MainWindow& window = program.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("LumoraV1.0"));
    QCOMPARE(window.音乐播放外形框->标签5->text(), QStringLiteral("热歌"));
    QCOMPARE(window.音乐播放外形框->提示->text(), QStringLiteral("音量：100"));
    QVERIFY(!program.state().queue.ids.isEmpty());
    QCOMPARE(program.state().queue.cursor, 1);
    QCOMPARE(program.state().player->GetPlayState(), 0);  // nothing plays until asked

    PictureButton* next = window.音乐播放外形框->下一曲;
    QVERIFY(XClick(window.winId(), next->mapTo(&window, next->rect().center())));

    const CurrentSong& song = program.state().song;
    QTRY_VERIFY_WITH_TIMEOUT(!song.title.isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), TextToString(song.title + " - " + song.artist),
                              10000);
    QCOMPARE(window.音乐播放外形框->标签1->text(), TextToString(song.title));
    QTRY_COMPARE_WITH_TIMEOUT(program.state().player->GetPlayState(), 3, 15000);
    QCOMPARE(program.state().queue.cursor, 2);
}

void ProgramX11Test::exitCleanUpDestroysInOrderOnce() {
    destroyedObjects.clear();
    {
        Program program(std::make_unique<ProgramState>(std::make_unique<RecordedRequest>(),
                                                       std::make_unique<RecordedPlayer>()),
                        "127.0.0.1:9");
        program.Start();
        program.window().close();  // the will-be-destroyedObjects handler ends the event loop
        program.state().ExitCleanUp();
        QCOMPARE(destroyedObjects,
                 (QStringList{QStringLiteral("HttpRequest"), QStringLiteral("MediaPlayer")}));
    }
    QCOMPARE(destroyedObjects.size(), 2);  // not again when the program goes
}

int main(int argc, char** argv) {
    if (!test::XvfbServer::Available()) {
        std::printf("SKIP: Xvfb is not installed\n");
        return 0;
    }
    test::XvfbServer xvfb;
    if (!xvfb.Start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", xvfb.display());
    X11Arguments arguments(argc, argv);
    QApplication application(arguments.argc(), arguments.argv());
    std::setlocale(LC_NUMERIC, "C");
    ProgramX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_x11.moc"
