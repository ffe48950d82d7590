// The window's panel, chooser, copy, menu and hot-key handlers, driven by clicks at the places a
// user clicks, from a given start state.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "WindowProbe.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"
#include "ui/ControlOps.h"
#include "ui/DropDownList.h"
#include "ui/FavouritesMenu.h"
#include "ui/FavouritesPanel.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/ReportList.h"
#include "ui/SettingsPanel.h"
#include "ui/SliderBar.h"

using namespace lumora;

namespace {

// init writes this text to the clipboard before every row, so a row expecting it checks that no
// handler copied anything.
const QString kSentinel = QStringLiteral("clipboard before");
// init sets the player view's tip caption to this text, so a row expecting it checks that the tip
// was not replaced by the copy notice.
const QString kVolumeTip = QStringLiteral("音量：100");

// Start state of the panels.
struct Start {
    // The defaults describe the closed layout: a 432-wide window, the settings panel hidden at
    // left 430, and the chooser and slider hidden.
    int width = 432;
    int settingsLeft = 430;
    bool settingsShown = false;
    bool chooserShown = false;  // 组合框1 shown and 标签5 hidden
    bool sliderShown = false;
};

// Expected state after the events.
struct Expect {
    // The defaults match the closed layout, an untouched clipboard and tip, and a 时钟2 period of 0.
    // Only rows that copy expect a period of 1000.
    int width = 432;
    int settingsLeft = 430;
    bool settingsShown = false;
    bool chooserShown = false;
    bool sliderShown = false;
    QString clipboard = kSentinel;
    QString tip = kVolumeTip;
    int clock2 = 0;
};

}  // namespace

// Registering both structs lets them be used as QTest data columns through addColumn and QFETCH.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Expect)

class TestMainWindowHandlers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clicks_data();
    void clicks();
    void channelNamePressWhileChooserShownHidesIt();
    void rightClickPopsUpMenu_data();
    void rightClickPopsUpMenu();
    void hotKeyFeedback_data();
    void hotKeyFeedback();
    void songViewWritesControls_data();
    void songViewWritesControls();
    void coverPictureFallsBackToDefault_data();
    void coverPictureFallsBackToDefault();
    void stripTextGoesToItsSink();

private:
    void Apply(const Start& start);
    void Deliver(const QString& event);

    // song_ is rebuilt in init with a fixed title and artist before each window is constructed
    // from it. The copy rows expect exactly these two strings.
    CurrentSong song_;
    std::unique_ptr<MainWindow> window_;
};

// init runs before every test function and every data row, so each row gets a fresh window that is
// shown and exposed. Without the exposure, clicks would not land and isVisible checks would fail.
void TestMainWindowHandlers::init() {
    song_ = {};
    song_.title = Utf8ToText("夜空下的灯");
    song_.artist = Utf8ToText("林一");
    window_ = std::make_unique<MainWindow>(song_);
    window_->show();
    // qWaitForWindowExposed returns false on timeout, and QVERIFY then fails the row before any
    // clicks are sent.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QGuiApplication::clipboard()->setText(kSentinel);
    window_->音乐播放外形框->提示->SetCaptionString(kVolumeTip);
}

void TestMainWindowHandlers::cleanup() {
    // The window is destroyed after each row, so panel, chooser, timer and hot-key state never
    // carry over to the next row.
    window_.reset();
}

// Apply sets the start state directly instead of through handlers. 组合框1 and 标签5 are always set to
// opposite visibility, which clicks later checks still holds.
void TestMainWindowHandlers::Apply(const Start& start) {
    MainWindow& w = *window_;
    w.SetWindowWidth(start.width);
    SetLeft(*w.外形框1, start.settingsLeft);
    w.外形框1->setVisible(start.settingsShown);
    w.音乐播放外形框->组合框1->setVisible(start.chooserShown);
    w.音乐播放外形框->标签5->setVisible(!start.chooserShown);
    w.音乐播放外形框->滑块条1->setVisible(start.sliderShown);
}

// An event is a control's name: a left click at its centre, delivered to that control (which
// must be shown) and passed on to its parents as far as they let it. "view" clicks an empty spot
// of the player view.
void TestMainWindowHandlers::Deliver(const QString& event) {
    MainWindow& w = *window_;
    // The view has no control name of its own, so (20, 160) is first asserted to hold no child.
    // This makes the click reach the view itself and not some control placed there.
    if (event == QLatin1String("view")) {
        QWidget* view = w.音乐播放外形框;
        QCOMPARE(view->childAt(QPoint(20, 160)), nullptr);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 160));
        return;
    }
    // A null lookup or a hidden control fails the row with the event name as its message, because
    // clicking a hidden widget would not match what a user can do.
    QWidget* control = test::Control(w, event);
    QVERIFY2(control, qPrintable(event));
    QVERIFY2(control->isVisible(), qPrintable(event));
    // The centre is taken in the control's own coordinates, since mouseClick positions are
    // relative to the widget it is given.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// Each row gives a start state, control names clicked in order, and the full expected state
// afterwards.
void TestMainWindowHandlers::clicks_data() {
    QTest::addColumn<Start>("start");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<Expect>("expect");

    // The text copied is the title and the artist set in init, joined by one space.
    const QString copied = QStringLiteral("夜空下的灯 林一");
    const QString copiedTip = QStringLiteral("歌曲信息已复制");
    Start closed;
    Start open;
    open.settingsLeft = 182;
    open.settingsShown = true;
    Start hiddenAt182;
    hiddenAt182.settingsLeft = 182;
    // busy starts from open, so the panel is shown at 182 while the chooser and slider are also
    // out.
    Start busy = open;  // chooser and slider out, panel open
    busy.chooserShown = true;
    busy.sliderShown = true;

    Expect narrow;
    Expect wide;
    wide.width = 658;
    // Worked example: starting at width 432, one click on 收藏按钮 gives 658.
    QTest::newRow("favourites tab widens to 658") << closed << QStringList{"收藏按钮"} << wide;
    QTest::newRow("favourites tab twice returns to 432")
        << closed << QStringList{"收藏按钮", "收藏按钮"} << narrow;
    Start at658;
    at658.width = 658;
    QTest::newRow("favourites tab at 658 narrows to 432")
        << at658 << QStringList{"收藏按钮"} << narrow;
    Start at500;
    at500.width = 500;
    // Any width other than 658, here 500, goes to 432. So only 658 narrows and only 432 widens.
    QTest::newRow("favourites tab at any other width goes to 432")
        << at500 << QStringList{"收藏按钮"} << narrow;

    Expect opened;
    opened.settingsLeft = 182;
    opened.settingsShown = true;
    Start sliderOut;
    sliderOut.sliderShown = true;
    QTest::newRow("settings opens the panel at 182 and hides the slider")
        << sliderOut << QStringList{"设置"} << opened;
    QTest::newRow("settings twice closes the panel")
        << closed << QStringList{"设置", "设置"} << narrow;

    Expect hidden182;
    hidden182.settingsLeft = 182;
    // After 设置 opens the panel at 182, a cover press hides it but leaves its left at 182.
    QTest::newRow("cover press only hides the open panel")
        << closed << QStringList{"设置", "图片框1"} << hidden182;
    // The third click finds the panel hidden at 182 and only moves it back to 430. A fourth click
    // is needed to open it, as the next row shows.
    QTest::newRow("settings after a cover press moves it to 430, still hidden")
        << closed << QStringList{"设置", "图片框1", "设置"} << narrow;
    QTest::newRow("a second settings click then opens it")
        << closed << QStringList{"设置", "图片框1", "设置", "设置"} << opened;
    Expect chooserHidden182 = hidden182;
    chooserHidden182.chooserShown = true;
    // 标签5 hides the panel like the cover does, but also shows 组合框1 in its place.
    QTest::newRow("channel-name press only hides the open panel and shows the chooser")
        << closed << QStringList{"设置", "标签5"} << chooserHidden182;
    Expect chooserNarrow;
    chooserNarrow.chooserShown = true;
    QTest::newRow("settings after a channel-name press moves it to 430, still hidden")
        << closed << QStringList{"设置", "标签5", "设置"} << chooserNarrow;
    Start chooserAndSlider;
    chooserAndSlider.chooserShown = true;
    chooserAndSlider.sliderShown = true;
    QTest::newRow("cover press resets the chooser and the slider")
        << chooserAndSlider << QStringList{"图片框1"} << narrow;

    // Starting from busy, 标签2 closes the panel back to 430, hides the chooser and the slider, and
    // leaves the clipboard alone.
    QTest::newRow("lyric-line press closes the open panel and resets the chooser")
        << busy << QStringList{"标签2"} << narrow;
    // A panel that is hidden but still at 182 is also moved back to 430.
    QTest::newRow("lyric-line press sends a hidden panel at 182 back to 430")
        << hiddenAt182 << QStringList{"标签2"} << narrow;
    QTest::newRow("view press closes the open panel and resets the chooser")
        << busy << QStringList{"view"} << narrow;
    QTest::newRow("view press with the panel closed leaves it closed")
        << closed << QStringList{"view"} << narrow;

    // A successful copy changes three things: the clipboard text, the tip caption, and 时钟2's
    // period, which becomes 1000.
    Expect copiedTipShown;
    copiedTipShown.clipboard = copied;
    copiedTipShown.tip = copiedTip;
    copiedTipShown.clock2 = 1000;
    QTest::newRow("title press with the panel closed copies title and artist")
        << closed << QStringList{"标签1"} << copiedTipShown;
    Start chooserOut;
    chooserOut.chooserShown = true;
    chooserOut.sliderShown = true;
    QTest::newRow("title press copies and resets the chooser")
        << chooserOut << QStringList{"标签1"} << copiedTipShown;
    // Copying happens only when the panel is hidden at 430. Here the panel is open, so the first
    // press just closes it to that state, and the last row shows a second press then copies.
    QTest::newRow("title press with the panel open closes it and copies nothing")
        << busy << QStringList{"标签1"} << narrow;
    QTest::newRow("title press with the panel hidden at 182 copies nothing")
        << hiddenAt182 << QStringList{"标签1"} << narrow;
    QTest::newRow("title press after closing the panel copies")
        << busy << QStringList{"标签1", "标签1"} << copiedTipShown;
}

// QVERIFY and QCOMPARE inside Deliver return only from Deliver. The currentTestFailed check
// therefore stops the loop, so later events are not sent after a failed delivery.
void TestMainWindowHandlers::clicks() {
    QFETCH(Start, start);
    QFETCH(QStringList, events);
    QFETCH(Expect, expect);
    Apply(start);
    for (const QString& event : events) {
        Deliver(event);
        if (QTest::currentTestFailed()) return;
    }
    MainWindow& w = *window_;
    PlayerView& view = *w.音乐播放外形框;
    QCOMPARE(w.WindowWidth(), expect.width);
    QCOMPARE(Left(*w.外形框1), expect.settingsLeft);
    QCOMPARE(Visible(*w.外形框1), expect.settingsShown);
    QCOMPARE(Visible(*view.组合框1), expect.chooserShown);
    QCOMPARE(Visible(*view.标签5), !expect.chooserShown);
    QCOMPARE(Visible(*view.滑块条1), expect.sliderShown);
    QCOMPARE(QGuiApplication::clipboard()->text(), expect.clipboard);
    QCOMPARE(view.提示->CaptionString(), expect.tip);
    QCOMPARE(w.时钟2->Period(), expect.clock2);
    // The height is 240 in every row, because these handlers change only the width.
    QCOMPARE(w.WindowHeight(), 240);
}

void TestMainWindowHandlers::channelNamePressWhileChooserShownHidesIt() {
    // The chooser lies where the channel name was; its press still reaches the handler.
    Start start;
    start.chooserShown = true;
    start.settingsLeft = 182;
    start.settingsShown = true;
    Apply(start);
    PlayerView& view = *window_->音乐播放外形框;
    // Emitting leftPressed directly skips hit-testing, since a real click at 标签5's place would
    // land on 组合框1.
    emit view.标签5->leftPressed();
    QVERIFY(!Visible(*view.组合框1));
    QVERIFY(Visible(*view.标签5));
    QCOMPARE(view.组合框1->SelectedIndex(), -1);  // no channel chosen
    QVERIFY(!Visible(*window_->外形框1));
    // The panel is hidden but keeps its left of 182; this press does not move it back to 430.
    QCOMPARE(Left(*window_->外形框1), 182);
}

// Each row gives how many list rows to insert, which button to click, whether the menu must pop
// up, and the selected row expected afterwards (-1 means none).
void TestMainWindowHandlers::rightClickPopsUpMenu_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("popsUp");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("right click on an empty list pops up the menu")
        << 0 << Qt::RightButton << true << -1;
    QTest::newRow("right click on a row pops up the menu and selects the row")
        << 2 << Qt::RightButton << true << 0;
    QTest::newRow("left click on a row only selects it") << 2 << Qt::LeftButton << false << 0;
}

void TestMainWindowHandlers::rightClickPopsUpMenu() {
    QFETCH(int, rows);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, popsUp);
    QFETCH(int, selectedAfter);
    MainWindow& w = *window_;
    // The favourites tab is clicked first so the window widens to 658 and 外形框2's list is on
    // screen, as the next line confirms.
    test::ClickAt(w, test::CentreInWindow(w, *w.音乐播放外形框->收藏按钮));
    QCOMPARE(w.WindowWidth(), 658);
    ReportList& list = *w.外形框2->收藏歌曲列表;
    // InsertRow returns the index of the new row, and SetCellText fills its first column.
    for (int i = 0; i < rows; ++i)
        list.SetCellText(list.InsertRow(i), 0, Text("song"));

    // With no rows, (20, 8) is an empty spot in the viewport. With rows, the click goes to the
    // centre of the first row.
    QPoint inList(20, 8);  // on the first row when there is one
    if (rows > 0) inList = list.visualItemRect(list.topLevelItem(0)).center();
    const QPoint point = list.viewport()->mapTo(&w, inList);
    // Checking childAt makes sure the viewport is the topmost widget at that point, so the click
    // reaches the list and not something overlapping it.
    QCOMPARE(w.childAt(point), list.viewport());
    // The global point is taken before the click so it can be compared with where the menu pops
    // up.
    const QPoint global = w.mapToGlobal(point);
    test::ClickAt(w, point, button);

    FavouritesMenu& menu = *w.菜单;
    QCOMPARE(menu.isVisible(), popsUp);
    QCOMPARE(list.SelectedRow(), selectedAfter);
    // After a left click the menu stays closed, so only the selection is checked.
    if (!popsUp) return;
    QCOMPARE(menu.title(), QStringLiteral("菜单"));
    QStringList items;
    for (QAction* action : menu.actions())
        items << action->text();
    QCOMPARE(items, (QStringList{"随机播放", "删除选中", "清空全部"}));
    // The menu pops up exactly at the clicked point in screen coordinates.
    QCOMPARE(menu.pos(), global);
    // The spy counts triggered signals, so the check after it proves one trigger emits exactly
    // once.
    QSignalSpy chosen(menu.clearAll, &QAction::triggered);
    menu.clearAll->trigger();
    QCOMPARE(chosen.count(), 1);
    menu.close();
}

void TestMainWindowHandlers::hotKeyFeedback_data() {
    // -1 means SetHotKeyId is never called.
    QTest::addColumn<int>("registered");  // -1: none registered
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("toggle");
    QTest::newRow("before registration nothing matches") << -1 << QList<int>{0} << true << 0;
    QTest::newRow("a wrong id does nothing") << 7 << QList<int>{8} << true << 0;
    // Worked example with id 7: one press gives toggle 1 and hides the window, a second gives 2
    // and shows it, and a third returns to 1 and hides it again. Before any match the toggle stays
    // 0.
    QTest::newRow("the first press hides") << 7 << QList<int>{7} << false << 1;
    QTest::newRow("the second press shows") << 7 << QList<int>{7, 7} << true << 2;
    QTest::newRow("three presses leave the window hidden")
        << 7 << QList<int>{7, 7, 7} << false << 1;
    QTest::newRow("wrong ids between presses do not count")
        << 7 << QList<int>{7, 3, 8, 7} << true << 2;
}

void TestMainWindowHandlers::hotKeyFeedback() {
    QFETCH(int, registered);
    QFETCH(QList<int>, ids);
    QFETCH(bool, shown);
    QFETCH(int, toggle);
    MainWindow& w = *window_;
    if (registered >= 0) w.SetHotKeyId(registered);
    for (int id : ids)
        w.标签6->Feedback(id, 0);
    QCOMPARE(w.isVisible(), shown);
    QCOMPARE(w.HotKeyToggle(), toggle);
}

void TestMainWindowHandlers::songViewWritesControls_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::newRow("title into the title label") << "title" << QStringLiteral("夜空下的灯");
    QTest::newRow("album into the lyric line") << "album" << QStringLiteral("第一张专辑");
    QTest::newRow("rate into the bitrate label") << "rate" << QStringLiteral("320Kbps");
    QTest::newRow("caption into the window title") << "caption" << QStringLiteral("夜空 - 林一");
    // An empty QString must give an empty caption, not keep the earlier text.
    QTest::newRow("empty title clears the label") << "title" << QString();
}

void TestMainWindowHandlers::songViewWritesControls() {
    QFETCH(QString, operation);
    QFETCH(QString, text);
    MainWindow& w = *window_;
    // The setters are called through the SongView base of MainWindow, so the row checks what that
    // interface writes into the controls.
    SongView& view = w;
    const Text value = StringToText(text);
    PlayerView& player = *w.音乐播放外形框;
    if (operation == "title") {
        view.SetTitleCaption(value);
        QCOMPARE(player.标签1->Caption(), value);
    } else if (operation == "album") {
        view.SetAlbumCaption(value);
        QCOMPARE(player.标签2->Caption(), value);
    } else if (operation == "rate") {
        view.SetRateCaption(value);
        QCOMPARE(player.标签4->Caption(), value);
    } else {
        view.SetWindowCaption(value);
        // The window caption is checked twice: as the Qt window title and as the window's own Text
        // value.
        QCOMPARE(w.windowTitle(), text);
        QCOMPARE(w.WindowCaption(), value);
    }
}

void TestMainWindowHandlers::coverPictureFallsBackToDefault_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decoded");
    // A 40 by 30 red image is encoded as PNG into memory, giving bytes that do decode.
    QByteArray png;
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QTest::newRow("a PNG is shown") << png << true;
    QTest::newRow("empty bytes show the default cover") << QByteArray() << false;
    QTest::newRow("bytes that are no picture show the default cover")
        << QByteArray("<html>not found</html>") << false;
    // Keeping only the first 40 bytes gives a truncated PNG that must not decode.
    QTest::newRow("a PNG cut short shows the default cover") << png.left(40) << false;
}

void TestMainWindowHandlers::coverPictureFallsBackToDefault() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decoded);
    MainWindow& w = *window_;
    PictureBox& cover = *w.音乐播放外形框->图片框1;
    static_cast<SongView&>(w).SetCoverPicture(bytes);
    // Picture returns the raw bytes even when they do not decode. HasPicture tells whether
    // decoding succeeded.
    QCOMPARE(cover.Picture(), bytes);
    QCOMPARE(cover.HasPicture(), decoded);
    const QImage shown = cover.ShownImage();
    // A decoded cover keeps its 40 by 30 size; otherwise the shown image is the 70 by 70 default.
    QCOMPARE(shown.size(), decoded ? QSize(40, 30) : QSize(70, 70));
    if (!decoded) QCOMPARE(shown, cover.DefaultPicture());
}

void TestMainWindowHandlers::stripTextGoesToItsSink() {
    MainWindow& w = *window_;
    w.SetStripText(Text("dropped"), 0);  // no sink yet: nothing happens
    Text received;
    double progress = -1;
    w.SetStripTextSink([&](const Text& text, double p) {
        received = text;
        progress = p;
    });
    w.SetStripText(Utf8ToText("夜空 - 林一"), 0);
    QCOMPARE(received, Utf8ToText("夜空 - 林一"));
    // progress starts at -1, so reading 0.0 shows the second argument reached the sink. received
    // holding only the later text shows the earlier call delivered nothing.
    QCOMPARE(progress, 0.0);
}

QTEST_MAIN(TestMainWindowHandlers)
#include "tst_mainwindowhandlers.moc"
