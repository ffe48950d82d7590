// The whole program on a real X server against the built station: the window comes up with the
// default channel's playlist loaded, and a click on the next-song button, sent through the X
// server as a user's click is, shows the song's title and artist in the window's title and plays
// it. Home pressed anywhere hides and shows the window; a window pushed above the top edge hides
// and comes back when the pointer touches it; a second start reads back what the first one saved
// at close; the hidden lyrics strip draws what it was given only once it is shown. The exit
// clean-up destroys the objects in order, once each.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>

#include <QGroupBox>
#include "favourites/Favourites.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/StripProcedure.h"
#include "platform/CodePage.h"
#include "service/SongIdQueue.h"

#include <QCheckBox>
#include "support/StationProcess.h"
#include "support/XvfbServer.h"
#include "ui/DropDownList.h"
#include "ui/FavouritesPanel.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"
#include "ui/ReportList.h"
#include "ui/SettingsPanel.h"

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

// True when some pixel of `picture` is not fully transparent.
bool HasInk(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0) return true;
    return false;
}

bool XDoTool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Records the order in which the long-lived objects are destroyedObjects.
QStringList destroyedObjects;

class RecordedRequest : public HttpRequest {
public:
    ~RecordedRequest() override { destroyedObjects << QStringLiteral("HttpRequest"); }
};

class RecordedLyrics : public LyricsWindow {
public:
    ~RecordedLyrics() override { destroyedObjects << QStringLiteral("LyricsWindow"); }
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
    void startWithoutAudioBackEnd();
    void homeKeyHidesAndShows();
    void windowAboveTopEdgeHidesAndComesBack();
    void secondStartReadsBackWhatTheFirstSaved();
    void hiddenStripDrawsOnlyWhenShown_data();
    void hiddenStripDrawsOnlyWhenShown();
    void exitCleanUpDestroysInOrderOnce();

private:
    QTemporaryDir data_;
};

void ProgramX11Test::nextSongPlaysFromStation() {
    test::StationProcess station(QStringLiteral(LUMORA_STATION_PROGRAM));
    QVERIFY2(station.Start(), "the station did not start");

    Program program(std::make_unique<ProgramState>(), station.host(), data_.path());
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
                                                       std::make_unique<RecordedLyrics>(),
                                                       std::make_unique<RecordedPlayer>()),
                        "127.0.0.1:9", data_.path());
        program.Start();
        program.window().close();  // the will-be-destroyed handler ends the event loop
        program.state().ExitCleanUp();
        QCOMPARE(destroyedObjects,
                 (QStringList{QStringLiteral("HttpRequest"), QStringLiteral("LyricsWindow"),
                              QStringLiteral("MediaPlayer")}));
    }
    QCOMPARE(destroyedObjects.size(), 3);  // not again when the program goes
}

void ProgramX11Test::startWithoutAudioBackEnd() {
    test::StationProcess station(QStringLiteral(LUMORA_STATION_PROGRAM));
    QVERIFY2(station.Start(), "the station did not start");
    // A player whose component could not be made: every playback call does nothing.
    Program program(std::make_unique<ProgramState>(
                        std::make_unique<HttpRequest>(), std::make_unique<LyricsWindow>(),
                        std::make_unique<MediaPlayer>(std::shared_ptr<PlayerComponent>())),
                    station.host(), data_.path());
    program.Start();
    QVERIFY(QTest::qWaitForWindowExposed(&program.window()));
    program.window().音乐播放外形框->下一曲->click();
    QVERIFY(!program.state().song.title.isEmpty());
    QCOMPARE(program.window().windowTitle(),
             TextToString(program.state().song.title + " - " + program.state().song.artist));
    QCOMPARE(program.state().player->GetPlayState(), 0);
}

void ProgramX11Test::homeKeyHidesAndShows() {
    Program program(std::make_unique<ProgramState>(), "127.0.0.1:9", data_.path());
    program.Start();
    QVERIFY(QTest::qWaitForWindowExposed(&program.window()));
    QVERIFY(program.hotKeyId() != 0);
    for (bool shownAfter : {false, true, false}) {
        QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Home")}));
        QTRY_COMPARE_WITH_TIMEOUT(program.window().isVisible(), shownAfter, 5000);
    }
    QCOMPARE(program.window().HotKeyToggle(), 1);
}

void ProgramX11Test::windowAboveTopEdgeHidesAndComesBack() {
    Program program(std::make_unique<ProgramState>(), "127.0.0.1:9", data_.path());
    program.Start();
    MainWindow& window = program.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("700"),
                     QStringLiteral("600")}));
    window.move(300, -40);
    const int height = window.frameGeometry().height();
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().top(), 3 - height, 5000);
    // The pointer touches the strip left on screen.
    QVERIFY(XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("320"),
                     QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().top(), 0, 5000);
    QCOMPARE(window.frameGeometry().left(), 300);
}

void ProgramX11Test::secondStartReadsBackWhatTheFirstSaved() {
    QTemporaryDir data;
    const QStringList titles{QStringLiteral("雨夜"), QStringLiteral("Starlight")};
    {
        Program first(std::make_unique<ProgramState>(), "127.0.0.1:9", data.path());
        first.Start();
        QVERIFY(!QFile::exists(data.filePath(QStringLiteral("scgq.ini"))));
        ReportList& list = *first.window().外形框2->收藏歌曲列表;
        for (const QString& title : titles) {
            first.state().song.title = StringToText(title);
            first.state().song.pictureUrl = "http://127.0.0.1:9/" + title.toUtf8().toHex();
            first.favourites().AddFavourite();
        }
        QCOMPARE(list.RowCount(), 2);
        SettingsPanel& panel = *first.window().外形框1;
        panel.字体型号->SetSelectedIndex(2);
        panel.字体大小->SetSelectedIndex(5);
        panel.字体下划线->setChecked(true);
        QSignalSpy saved(&first, &Program::fileSaved);
        first.window().close();
        QCOMPARE(saved.size(), 2);  // the style first, then the favourites
        QCOMPARE(saved.at(0).at(0).toString(), data.filePath(QStringLiteral("gcsz.ini")));
        QCOMPARE(saved.at(1).at(0).toString(), data.filePath(QStringLiteral("scgq.ini")));
    }
    Program second(std::make_unique<ProgramState>(), "127.0.0.1:9", data.path());
    second.Start();
    ReportList& list = *second.window().外形框2->收藏歌曲列表;
    QCOMPARE(list.RowCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(TextToString(list.CellText(row, kTitleColumn)), titles[row]);
    QCOMPARE(second.window().外形框2->设置分组框2->title(), QStringLiteral("收藏列表（共2首）"));
    SettingsPanel& panel = *second.window().外形框1;
    QCOMPARE(panel.字体型号->SelectedIndex(), 2);
    QCOMPARE(panel.字体大小->SelectedIndex(), 5);
    QVERIFY(panel.字体下划线->isChecked());
    QCOMPARE(second.state().lyrics->FontSize(), 60);  // the saved style reached the strip
}

void ProgramX11Test::hiddenStripDrawsOnlyWhenShown_data() {
    QTest::addColumn<int>("clicks");  // on 歌词显示, through the X server
    QTest::newRow("never shown: the welcome line and the saved style given, nothing drawn") << 0;
    QTest::newRow("shown by 歌词显示: the welcome line drawn and sent to the window") << 1;
    QTest::newRow("hidden again: a new line waits, and is drawn when shown again") << 3;
}

// The strip starts hidden; what it is given meanwhile is drawn when it is shown, not before.
void ProgramX11Test::hiddenStripDrawsOnlyWhenShown() {
    QFETCH(int, clicks);
    Program program(std::make_unique<ProgramState>(), "127.0.0.1:9", data_.path());
    program.Start();
    MainWindow& window = program.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LyricsWindow& strip = *program.state().lyrics;
    QWidget* stripWindow = strip.GetHandle();
    QVERIFY(stripWindow != nullptr);
    QVERIFY(!stripWindow->isVisible());
    QVERIFY(strip.Picture().isNull());
    QVERIFY(strip.Font());
    PictureButton* toggle = window.音乐播放外形框->歌词显示;
    qint64 drawn = strip.Picture().cacheKey();
    for (int click = 1; click <= clicks; ++click) {
        if (click == 3) {
            window.SetStripText(Utf8ToText("第二行 line"), 0);
            QCOMPARE(strip.Picture().cacheKey(), drawn);
        }
        // The pointer stays on the button after the first click (moving it there again with
        // xdotool's --sync would wait for a move that never comes).
        if (click == 1) {
            // Off the button first, where an earlier row may have left it.
            QVERIFY(
                XDoTool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
            QVERIFY(XClick(window.winId(), toggle->mapTo(&window, toggle->rect().center())));
        } else {
            QVERIFY(XDoTool({QStringLiteral("click"), QStringLiteral("1")}));
        }
        const bool shown = click % 2 == 1;
        QTRY_COMPARE_WITH_TIMEOUT(stripWindow->isVisible(), shown, 5000);
        if (!shown) continue;
        QVERIFY(strip.Picture().cacheKey() != drawn);
        drawn = strip.Picture().cacheKey();
        QVERIFY(HasInk(strip.Picture()));
        QCOMPARE(StripProcedure::Of(stripWindow)->Presented().cacheKey(), drawn);
    }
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
