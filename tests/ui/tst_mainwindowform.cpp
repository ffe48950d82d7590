// The window as loaded: every control's kind, parent, place, size, state and text; the labels'
// fonts and colours; the favourites list's columns; the channel chooser's items; the timers; and
// which control lies on top where controls overlap.
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "WindowProbe.h"
#include "favourites/Favourites.h"
#include "platform/CodePage.h"
#include "platform/FontFaces.h"
#include "service/CurrentSong.h"
#include "service/RadioService.h"
#include "service/SongAdvance.h"
#include "ui/ColourPicker.h"
#include "ui/ControlOps.h"
#include "ui/DropDownList.h"
#include "ui/FavouritesPanel.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/ReportList.h"
#include "ui/SettingsPanel.h"
#include "ui/ShapeFrame.h"
#include "ui/SliderBar.h"
#include "ui/Transport.h"

using namespace lumora;

namespace {

// What a control shows as its text: a label's caption, a button's or group box's caption, a
// list's items ("a|b|c" and the selected index), a picker's colour, a check box's caption and mark.
QString Describe(QWidget& control) {
    // The casts are tried in this order and the first that matches gives the text, so a control
    // that matches none, such as a picture button or a shape frame, describes as an empty string,
    // which is what the rows without a text expect.
    if (auto* label = qobject_cast<Label*>(&control)) return label->CaptionString();
    if (auto* list = qobject_cast<DropDownList*>(&control)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        // Items are joined with '|' and the selected index is appended, so 文字渐变's three items with
        // the second selected read "无渐变|两色渐变|三色渐变 @1".
        return items.join('|') + QStringLiteral(" @%1").arg(list->SelectedIndex());
    }
    if (auto* picker = qobject_cast<ColourPicker*>(&control))
        return QStringLiteral("colour %1").arg(picker->Colour());
    if (auto* check = qobject_cast<QCheckBox*>(&control))
        return check->text() + (check->isChecked() ? " [x]" : " [ ]");
    if (auto* button = qobject_cast<QPushButton*>(&control)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(&control)) return group->title();
    if (auto* slider = qobject_cast<SliderBar*>(&control))
        return QStringLiteral("%1..%2 at %3 page %4 line %5")
            .arg(slider->minimum())
            .arg(slider->maximum())
            .arg(slider->Position())
            .arg(slider->pageStep())
            .arg(slider->singleStep());
    return {};
}

// Names a control's kind with the first cast that matches, so a widget that would match several
// casts takes the earliest name; anything matching none is "other", which no row in controls_data
// expects.
QString KindOf(QWidget& control) {
    if (qobject_cast<Label*>(&control)) return "label";
    if (qobject_cast<PictureButton*>(&control)) return "picture button";
    if (qobject_cast<PictureBox*>(&control)) return "picture box";
    if (qobject_cast<ColourPicker*>(&control)) return "colour picker";
    if (qobject_cast<DropDownList*>(&control)) return "drop-down list";
    if (qobject_cast<SliderBar*>(&control)) return "slider";
    if (qobject_cast<ReportList*>(&control)) return "list view";
    if (qobject_cast<ShapeFrame*>(&control)) return "shape frame";
    if (qobject_cast<QCheckBox*>(&control)) return "check box";
    if (qobject_cast<QPushButton*>(&control)) return "button";
    if (qobject_cast<QGroupBox*>(&control)) return "group box";
    return "other";
}

}  // namespace

// Each slot runs on a window built afresh by init and destroyed by cleanup, so nothing a row
// shows, moves or opens carries over to the next row.
class TestMainWindowForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void window();
    void controls_data();
    void controls();
    void membersAreTheNamedControls();
    void labelFonts_data();
    void labelFonts();
    void barsAndPanelsFill_data();
    void barsAndPanelsFill();
    void favouritesColumns_data();
    void favouritesColumns();
    void channelChooserItems_data();
    void channelChooserItems();
    void timers_data();
    void timers();
    void pictureButtons_data();
    void pictureButtons();
    void defaultPictures();
    void stacking_data();
    void stacking();
    void tipTextsFitTheTipLine_data();
    void tipTextsFitTheTipLine();

private:
    // One current song serves every test function; each window init builds is given this same
    // object.
    CurrentSong song_;
    // Replaced for every row by init and released by cleanup.
    std::unique_ptr<MainWindow> window_;
};

// QtTest calls this before each test function and before each data row, so every row starts from
// the window exactly as loaded.
void TestMainWindowForm::init() {
    window_ = std::make_unique<MainWindow>(song_);
    window_->show();
    // The row fails here if the window is never exposed, before any geometry, grab or childAt
    // probe is taken.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestMainWindowForm::cleanup() {
    window_.reset();
}

// The window's own width and height run larger than its widget size: 432 against 426 and 240
// against 208, a difference of 6 and 32.
void TestMainWindowForm::window() {
    MainWindow& w = *window_;
    QCOMPARE(w.windowTitle(), QStringLiteral("LumoraV1.0"));
    QCOMPARE(w.WindowWidth(), 432);
    QCOMPARE(w.WindowHeight(), 240);
    QCOMPARE(w.size(), QSize(426, 208));
    QCOMPARE(w.minimumSize(), w.maximumSize());  // the user cannot resize it
    QVERIFY(!w.windowIcon().isNull());
    QVERIFY(w.windowIcon().availableSizes().contains(QSize(32, 32)));
    // Widening keeps those differences: 658 asked gives a widget 652 wide, while the height stays
    // at 240 and 208.
    w.SetWindowWidth(658);
    QCOMPARE(w.WindowWidth(), 658);
    QCOMPARE(w.size(), QSize(652, 208));
    QCOMPARE(w.WindowHeight(), 240);
}

void TestMainWindowForm::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");

    // Parent names as the controls rows expect them; the window's own object name is "mainWindow".
    const QString w = "mainWindow";
    const QString view = "音乐播放外形框";
    const QString settings = "外形框1";
    const QString group1 = "设置分组框1";
    // Enabled comes last with a default of true, so only a disabled control has to pass it; text
    // defaults to empty, meaning no text expected.
    const auto row = [](const char* name, const char* kind, const QString& parent, QRect rect,
                        bool shown, const QString& text = {}, bool enabled = true) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString(kind) << parent << rect << shown
                            << enabled << text;
    };
    row("标签6", "label", w, {200, 256, 176, 24}, true);
    // Geometries are relative to the parent and may lie past it: 外形框2 starts at x 427 in a window
    // 426 wide and at y -4.
    row("外形框2", "shape frame", w, {427, -4, 228, 216}, true);
    row("设置分组框2", "group box", "外形框2", {11, 8, 208, 197}, true, "收藏列表");
    row("收藏歌曲列表", "list view", "设置分组框2", {4, 17, 199, 170}, true);
    row("外形框1", "shape frame", w, {430, -3, 248, 216}, false);
    row("设置2", "button", settings, {165, 160, 69, 35}, true, "设置");
    row("设置分组框1", "group box", settings, {8, 11, 234, 197}, true, "歌词设置");
    row("颜色选择器3", "colour picker", group1, {69, 138, 50, 20}, true, "colour 0");
    row("颜色选择器1", "colour picker", group1, {69, 114, 50, 20}, true, "colour 255");
    row("颜色选择器2", "colour picker", group1, {125, 114, 50, 20}, true, "colour 65535");
    row("文字渐变", "drop-down list", group1, {69, 162, 83, 20}, true,
        "无渐变|两色渐变|三色渐变 @1");
    row("设置标签2", "label", group1, {8, 116, 64, 64}, true,
        "文字颜色：\r\n\r\n文字边框：\r\n\r\n文字渐变：\r\n\r\n高亮颜色：\r\n\r\n高亮边框：\r\n\r\n"
        "高亮渐变：");
    row("字体下划线", "check box", group1, {72, 90, 85, 20}, true, "字体下划线 [ ]");
    row("字体倾斜", "check box", group1, {150, 67, 76, 20}, true, "字体倾斜 [ ]");
    row("字体加粗", "check box", group1, {72, 67, 72, 20}, true, "字体加粗 [x]");
    row("字体大小", "drop-down list", group1, {72, 43, 140, 20}, true, "30|40|45|50|55|60 @1");
    row("字体型号", "drop-down list", group1, {72, 19, 140, 20}, true, "黑体|楷体|微软雅黑 @1");
    row("设置标签", "label", group1, {8, 20, 80, 72}, true,
        "字体名称：\r\n\r\n字体大小：\r\n\r\n字体样式：");
    row("设置", "picture button", w, {236, 118, 20, 20}, true);
    // The download button is the only control expected to be disabled as loaded.
    row("下载歌曲", "picture button", w, {263, 117, 20, 20}, true, {}, false);
    row("继续播放", "picture button", w, {310, 156, 30, 30}, false);
    // The player view starts left of and above the window's corner, at -16,-1, and is 649 wide.
    row("音乐播放外形框", "shape frame", w, {-16, -1, 649, 217}, true);
    row("红心歌曲", "picture button", view, {39, 156, 30, 30}, false);
    row("收藏歌曲", "picture button", view, {39, 156, 30, 30}, false);
    row("收藏按钮", "picture button", view, {430, 81, 12, 40}, true);
    row("相似歌曲", "picture button", view, {272, 157, 30, 30}, false);
    row("滑块条1", "slider", view, {136, 120, 112, 19}, false, "1..100 at 100 page 5 line 1");
    row("图片框2", "picture box", view, {32, 17, 20, 20}, true);
    row("歌词显示", "picture button", view, {226, 120, 20, 19}, true);
    row("标签5", "label", view, {55, 15, 225, 24}, true, "热门");
    row("音量", "picture button", view, {111, 118, 20, 20}, true);
    row("标签4", "label", view, {163, 120, 56, 20}, true, "128kbs");
    row("提示", "label", view, {36, 188, 144, 20}, true, "LumoraV1.0");
    row("下一曲", "picture button", view, {379, 157, 30, 30}, true);
    row("暂停按钮", "picture button", view, {326, 157, 30, 30}, true);
    // Its text is left empty on purpose: controls() then skips the comparison, and its 45 items
    // are checked by channelChooserItems.
    row("组合框1", "drop-down list", view, {56, 18, 99, 20}, false);
    row("标签3", "label", view, {35, 119, 80, 20}, true, "00:00/00:00");
    row("进度条_绿", "shape frame", view, {36, 142, 0, 3}, true);
    row("进度条_灰", "shape frame", view, {36, 142, 390, 3}, true);
    row("标签2", "label", view, {34, 86, 263, 24}, true, "当前暂无歌词");
    row("标签1", "label", view, {34, 41, 263, 46}, true, "Lumora");
    row("图片框1", "picture box", view, {306, 16, 120, 120}, true);
}

void TestMainWindowForm::controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    // findChildren searches the whole tree, so asking for exactly one also proves the name is
    // unique among all the window's descendants.
    const QList<QWidget*> found = window_->findChildren<QWidget*>(name);
    QCOMPARE(found.size(), 1);
    QWidget& control = *found.first();
    QCOMPARE(KindOf(control), kind);
    QVERIFY(control.parentWidget());
    // The parent is matched by object name, so a control placed under the wrong widget of the same
    // kind fails here.
    QCOMPARE(control.parentWidget()->objectName(), parent);
    QCOMPARE(control.geometry(), geometry);
    QCOMPARE(Visible(control), shown);
    QCOMPARE(!Disabled(control), enabled);
    // A drop-down list with an empty expected text is not described; every other row must match
    // Describe exactly, including the empty string.
    if (kind != "drop-down list" || !text.isEmpty()) QCOMPARE(Describe(control), text);
}

// The member pointers on the window, the view and the two panels must be the very widgets found by
// name, not copies or stand-alone widgets.
void TestMainWindowForm::membersAreTheNamedControls() {
    MainWindow& w = *window_;
    PlayerView& view = *w.音乐播放外形框;
    const QList<QPair<QWidget*, QString>> members{
        {w.标签6, "标签6"},
        {w.外形框2, "外形框2"},
        {w.外形框1, "外形框1"},
        {w.设置, "设置"},
        {w.下载歌曲, "下载歌曲"},
        {w.继续播放, "继续播放"},
        {&view, "音乐播放外形框"},
        {view.标签1, "标签1"},
        {view.图片框1, "图片框1"},
        {view.组合框1, "组合框1"},
        {view.进度条_绿, "进度条_绿"},
        {w.外形框1->设置2, "设置2"},
        {w.外形框1->颜色选择器2, "颜色选择器2"},
        {w.外形框2->收藏歌曲列表, "收藏歌曲列表"},
    };
    for (const auto& [member, name] : members) {
        // A null member fails with its name as the message, before the dereference on the next
        // line.
        QVERIFY2(member, qPrintable(name));
        QCOMPARE(member->objectName(), name);
        // test::Control must find the same widget by name that the member holds.
        QCOMPARE(test::Control(w, name), member);
    }
}

void TestMainWindowForm::labelFonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QColor>("colour");
    // Each row gives a label's pixel size and caption colour; all share the family, normal weight
    // and a white background checked below.
    QTest::newRow("title") << "标签1" << 21 << QColor(0x03, 0x03, 0x03);
    QTest::newRow("lyric line") << "标签2" << 14 << QColor(0x80, 0x80, 0x80);
    QTest::newRow("channel name") << "标签5" << 14 << QColor(0x2F, 0x98, 0x42);
    QTest::newRow("time") << "标签3" << 12 << QColor(0x91, 0x91, 0x91);
    QTest::newRow("bitrate") << "标签4" << 12 << QColor(0x91, 0x91, 0x91);
    QTest::newRow("tip") << "提示" << 12 << QColor(0x91, 0x91, 0x91);
}

void TestMainWindowForm::labelFonts() {
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    QFETCH(QColor, colour);
    auto* label = window_->findChild<Label*>(name);
    QVERIFY(label);
    QCOMPARE(label->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().weight(), QFont::Normal);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::white));
    // With autofill on, the white Window colour is painted behind the caption.
    QVERIFY(label->autoFillBackground());
    // The face is drawn with the family standing in for it.
    QCOMPARE(QFontInfo(label->font()).family(), InstalledFamily(QStringLiteral("微软雅黑")));
    // And the caption is drawn in its colour: some pixel of the label has it.
    const QImage image = label->grab().toImage();
    // The scan stops at the first pixel of exactly the expected colour; a label that never draws
    // that colour fails.
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x)
            found = QColor(image.pixel(x, y)) == colour;
    QVERIFY(found);
}

void TestMainWindowForm::barsAndPanelsFill_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("progress, played part") << "进度条_绿" << QColor(0x1A, 0xD5, 0x98);
    QTest::newRow("progress track") << "进度条_灰" << QColor(0xEC, 0xEC, 0xEC);
    QTest::newRow("player view") << "音乐播放外形框" << QColor(Qt::white);
}

// Checks both the fill the frame reports and a pixel it actually paints.
void TestMainWindowForm::barsAndPanelsFill() {
    QFETCH(QString, name);
    QFETCH(QColor, fill);
    auto* frame = window_->findChild<ShapeFrame*>(name);
    QVERIFY(frame);
    QCOMPARE(frame->Fill(), fill);
    // 进度条_绿 is loaded 0 wide, so its grab would have no pixels; widening it to at least 10 makes
    // pixel 5,1 exist, and its height of 3 keeps row 1 inside.
    frame->resize(qMax(frame->width(), 10), frame->height());
    QCOMPARE(QColor(frame->grab().toImage().pixel(5, 1)), fill);
}

void TestMainWindowForm::favouritesColumns_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("alignment");
    QTest::newRow("0 song title") << 0 << "歌曲名称" << 90 << int(Qt::AlignLeft);
    QTest::newRow("1 artist, centred") << 1 << "歌手名称" << 90 << int(Qt::AlignHCenter);
    // The hidden columns are titled with their number less one, so column 2 is "1" and column 7 is
    // "6", each 0 wide.
    for (int k = 2; k < 8; ++k)
        QTest::addRow("%d hidden data", k)
            << k << QString::number(k - 1) << 0 << int(Qt::AlignLeft);
}

void TestMainWindowForm::favouritesColumns() {
    QFETCH(int, column);
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(int, alignment);
    ReportList& list = *window_->外形框2->收藏歌曲列表;
    QCOMPARE(list.ColumnCount(), 8);
    // The list is empty in every row because the window is rebuilt by init.
    QCOMPARE(list.RowCount(), 0);
    QCOMPARE(TextToString(list.ColumnTitle(column)), title);
    QCOMPARE(list.ColumnWidth(column), width);
    // The width the list keeps and the width Qt lays out must agree, so a hidden column is also 0
    // wide on screen.
    QCOMPARE(list.columnWidth(column), width);  // as Qt lays it out
    // A row is needed before the column's alignment can be read from an item.
    const int row = list.InsertRow(0);
    list.SetCellText(row, column, Text("data"));
    QCOMPARE(list.CellText(row, column), Text("data"));
    // Only the horizontal bits are compared, so any vertical alignment set on the item does not
    // matter.
    QCOMPARE(list.topLevelItem(row)->textAlignment(column) & Qt::AlignHorizontal_Mask, alignment);
    QCOMPARE(list.font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(list.font().pixelSize(), 12);
}

void TestMainWindowForm::channelChooserItems_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("heading recommended") << 0 << "-推荐频道-";
    QTest::newRow("hot songs") << 1 << "热歌";
    QTest::newRow("billboard in lower case") << 6 << "billboard";
    QTest::newRow("autumn") << 11 << "秋日私语";
    QTest::newRow("heading eras") << 12 << "-时光频道-";
    QTest::newRow("80s") << 14 << "80后";
    QTest::newRow("travel") << 20 << "旅行";
    QTest::newRow("heading styles") << 21 << "-风格频道-";
    QTest::newRow("dj") << 23 << "DJ舞曲";
    QTest::newRow("heading moods") << 30 << "-心情频道-";
    QTest::newRow("love songs") << 38 << "单身情歌";
    QTest::newRow("heading languages") << 39 << "-语种频道-";
    QTest::newRow("cantonese, last") << 44 << "粤语";
    // Index 45 is one past the last item, 44, and must give an empty text rather than fail.
    QTest::newRow("past the end") << 45 << "";
}

void TestMainWindowForm::channelChooserItems() {
    QFETCH(int, index);
    QFETCH(QString, text);
    DropDownList& chooser = *window_->音乐播放外形框->组合框1;
    // Nothing is selected as loaded, which is why the chooser shows no item text until opened.
    QCOMPARE(chooser.ItemCount(), 45);
    QCOMPARE(chooser.SelectedIndex(), -1);
    QCOMPARE(TextToString(chooser.ItemText(index)), text);
    int headings = 0;
    for (int i = 0; i < chooser.ItemCount(); ++i) {
        const QString item = chooser.itemText(i);
        // A heading both starts and ends with '-', as "-推荐频道-" does; exactly 5 of the 45 items are
        // headings.
        if (item.startsWith('-') && item.endsWith('-')) ++headings;
    }
    QCOMPARE(headings, 5);
}

void TestMainWindowForm::timers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("period");
    // A period of 0 stands for a stopped timer; only 时钟1 runs as loaded.
    QTest::newRow("favourites tick stopped") << "收藏歌曲时钟" << 0;
    QTest::newRow("tip restorer stopped") << "时钟2" << 0;
    QTest::newRow("docking every 100 ms") << "时钟1" << 100;
    QTest::newRow("channel tick stopped") << "times" << 0;
}

void TestMainWindowForm::timers() {
    QFETCH(QString, name);
    QFETCH(int, period);
    const QList<FormTimer*> found = window_->findChildren<FormTimer*>(name);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->Period(), period);
    // Running must agree with the period, so a timer with a period but not started fails as well.
    QCOMPARE(found.first()->IsRunning(), period > 0);
}

void TestMainWindowForm::pictureButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hand");
    // Every picture button but 收藏按钮 shows the pointing hand.
    for (const char* name : {"设置", "下载歌曲", "继续播放", "红心歌曲", "收藏歌曲", "相似歌曲",
                             "歌词显示", "音量", "下一曲", "暂停按钮"})
        QTest::newRow(name) << QString::fromUtf8(name) << true;
    QTest::newRow("收藏按钮") << "收藏按钮" << false;
}

void TestMainWindowForm::pictureButtons() {
    QFETCH(QString, name);
    QFETCH(bool, hand);
    auto* button = window_->findChild<PictureButton*>(name);
    QVERIFY(button);
    // The picture must be set, and below it must also be drawn.
    QVERIFY(button->HasPicture());
    QCOMPARE(button->cursor().shape() == Qt::PointingHandCursor, hand);
    // Its picture is drawn: a good share of its pixels differ from the white beneath.
    const QImage image = button->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += QColor(image.pixel(x, y)) != Qt::white;
    // More than a tenth of the pixels must differ from white: a 20 by 20 button needs over 40 such
    // pixels.
    QVERIFY2(drawn * 10 > image.width() * image.height(), qPrintable(QString::number(drawn)));
}

void TestMainWindowForm::defaultPictures() {
    PlayerView& view = *window_->音乐播放外形框;
    // The cover box is 120 by 120, yet with no picture set its shown image is 70 by 70.
    QCOMPARE(view.图片框1->ShownImage().size(), QSize(70, 70));
    QVERIFY(!view.图片框1->HasPicture());
    QCOMPARE(view.图片框2->ShownImage().size(), QSize(20, 20));
    QVERIFY(!view.图片框2->IsAnimating());
    QCOMPARE(view.标签5->cursor().shape(), Qt::PointingHandCursor);
}

void TestMainWindowForm::stacking_data() {
    // Besides a control's name, show takes two special values: "外形框1" opens the settings panel at
    // its open place, and "chooser" opens the channel chooser as a press on 标签5 does.
    QTest::addColumn<QString>("show");   // a control to show first, or empty
    QTest::addColumn<QString>("over");   // the control whose centre is probed
    QTest::addColumn<QPoint>("offset");  // from that centre
    QTest::addColumn<QString>("top");    // the control expected on top (or its ancestor)
    QTest::newRow("resume hidden: pause is there") << ""
                                                   << "继续播放" << QPoint() << "暂停按钮";
    QTest::newRow("resume shown lies over pause") << "继续播放"
                                                  << "继续播放" << QPoint() << "继续播放";
    QTest::newRow("settings button lies over the view") << ""
                                                        << "设置" << QPoint() << "设置";
    QTest::newRow("download button lies over the view") << ""
                                                        << "下载歌曲" << QPoint() << "下载歌曲";
    QTest::newRow("open settings panel: its controls lie over the cover")
        << "外形框1"
        << "字体倾斜" << QPoint() << "字体倾斜";
    QTest::newRow("open settings panel: the cover shows between its controls")
        << "外形框1"
        << "图片框1" << QPoint() << "图片框1";
    QTest::newRow("open settings panel: over the view beside the cover")
        << "外形框1"
        << "标签2" << QPoint(100, 0) << "外形框1";
    // The probe point is the centre of the over control plus offset, in window coordinates; top
    // may be an ancestor of the widget hit.
    QTest::newRow("open settings panel: 设置 stays above it") << "外形框1"
                                                              << "设置" << QPoint() << "设置";
    QTest::newRow("open settings panel: 设置2 lies over 下一曲") << "外形框1"
                                                                 << "下一曲" << QPoint() << "设置2";
    QTest::newRow("open settings panel: 文字渐变 lies over the lower half of 暂停按钮")
        << "外形框1"
        << "暂停按钮" << QPoint(0, 5) << "文字渐变";
    QTest::newRow("open settings panel: 暂停按钮's upper half stays in reach")
        << "外形框1"
        << "暂停按钮" << QPoint(0, -9) << "暂停按钮";
    QTest::newRow("open settings panel: 颜色选择器1 lies over a corner of 下载歌曲")
        << "外形框1"
        << "下载歌曲" << QPoint(8, 8) << "颜色选择器1";
    QTest::newRow("volume button lies over the time") << ""
                                                      << "音量" << QPoint(-8, 0) << "音量";
    QTest::newRow("slider shown lies over the bitrate") << "滑块条1"
                                                        << "标签4" << QPoint() << "滑块条1";
    QTest::newRow("slider hidden: the bitrate is there") << ""
                                                         << "标签4" << QPoint() << "标签4";
    QTest::newRow("open chooser is where the channel name was")
        << "chooser"
        << "组合框1" << QPoint() << "组合框1";
    QTest::newRow("closed chooser: the channel name is there") << ""
                                                               << "组合框1" << QPoint() << "标签5";
    QTest::newRow("favourites tab at the view's right edge")
        << ""
        << "收藏按钮" << QPoint() << "收藏按钮";
}

void TestMainWindowForm::stacking() {
    QFETCH(QString, show);
    QFETCH(QString, over);
    QFETCH(QPoint, offset);
    QFETCH(QString, top);
    MainWindow& w = *window_;
    if (show == "外形框1") {
        // The panel is moved to its open place before showing, as the probes expect it there and
        // not where it was loaded.
        SetLeft(*w.外形框1, MainWindow::kSettingsOpenLeft);
        w.外形框1->show();
    } else if (show == "chooser") {
        // The chooser is opened through the window's own press handler for 标签5, not by showing it
        // directly.
        w.On标签5LeftPressed();
    } else if (!show.isEmpty()) {
        // Any other name is looked up and shown as it stands.
        test::Control(w, show)->show();
    }
    QWidget* probe = test::Control(w, over);
    QVERIFY(probe);
    // childAt returns the deepest visible child at that point, so a probe on an open panel may hit
    // one of its inner widgets.
    QWidget* hit = w.childAt(test::CentreInWindow(w, *probe) + offset);
    QVERIFY(hit);
    QWidget* expected = test::Control(w, top);
    // An ancestor is accepted for that reason; on failure the message names the widget and class
    // actually hit.
    QVERIFY2(hit == expected || expected->isAncestorOf(hit),
             qPrintable(hit->objectName() + " / " + hit->metaObject()->className()));
}

// The tips are taken at their widest values, such as a volume of 100, a wait of 60 seconds and a
// count of 1440 with four digits.
void TestMainWindowForm::tipTextsFitTheTipLine_data() {
    QTest::addColumn<Text>("tip");
    QTest::newRow("at start") << Text("LumoraV1.0");
    QTest::newRow("volume at its widest") << VolumeTip(100);
    QTest::newRow("song details copied") << Utf8ToText("歌曲信息已复制");
    QTest::newRow("favourite already there") << Utf8ToText("歌曲收藏已存在");
    QTest::newRow("favourites cannot be saved") << CannotSaveFavouritesTip();
    QTest::newRow("advance held back, fewest digits") << AdvanceWaitTip(2, 1);
    QTest::newRow("advance held back, longest wait") << AdvanceWaitTip(99, 60);
    QTest::newRow("advance held back after a day of failures") << AdvanceWaitTip(1440, 60);
    QTest::newRow("service unreachable") << ServiceUnreachableTip();
}

// Every text put into 提示 is drawn whole, at the label's own font, within its 144 pixels.
void TestMainWindowForm::tipTextsFitTheTipLine() {
    QFETCH(Text, tip);
    Label& line = *window_->音乐播放外形框->提示;
    // The tip goes in the way the window itself shows timed tips, and the caption must then hold
    // it unchanged.
    window_->ShowTimedTip(tip);
    QCOMPARE(line.Caption(), tip);
    // Measured with the label's own font against its contents rectangle, so the label's margins
    // count against the room left.
    const int width = QFontMetrics(line.font()).horizontalAdvance(TextToString(tip));
    QVERIFY2(width <= line.contentsRect().width(),
             qPrintable(QStringLiteral("%1 px of %2").arg(width).arg(line.contentsRect().width())));
}

// QTEST_MAIN makes the application the widgets need and runs every slot.
QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"
