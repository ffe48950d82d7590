// The open settings panel on a real X server under a window manager, clicked where things are on
// screen: the panel's ways of closing (设置 again, the cover, pausing) and the transport stay in
// reach through it, and the panel's own controls stay above what shows through it, the buttons
// left in reach over the panel included.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "player/MediaPlayer.h"
#include "service/CurrentSong.h"
#include "support/XvfbServer.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/SettingsPanel.h"
#include "ui/Transport.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// A player without a component: pausing and resuming reach no sound.
class SilentPlayer : public MediaPlayer {
public:
    SilentPlayer() : MediaPlayer(std::shared_ptr<PlayerComponent>()) {}
    void Pause() override {}
    void Play() override {}
    void SetVolume(const Text&) override {}
};

// Where 字体型号 lies in the window while the panel is open.
constexpr QPoint kFontPlace(330, 37);

// A point of a control, in its own coordinates; the centre when none is given.
struct Spot {
    QString control;
    QPoint at{-1, -1};
};

QPoint Global(QWidget& control, QPoint at) {
    return control.mapToGlobal(at.x() < 0 ? control.rect().center() : at);
}

// Clicks the left button at the global point `at` through the X server.
bool XClick(QPoint at) {
    return QProcess::execute(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

struct Fixture {
    CurrentSong song;
    MainWindow window{song};
    SilentPlayer player;
    Transport transport{window, player};

    QWidget* Named(const QString& name) { return window.findChild<QWidget*>(name); }
    bool PanelOpen() {
        return window.外形框1->isVisible() &&
               window.SettingsPanelLeft() == MainWindow::kSettingsOpenLeft;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Spot)

class TestSettingsPanelOnX11 : public QObject {
    Q_OBJECT
public:
    TestSettingsPanelOnX11(XvfbServer& server, bool running) : server(server), running(running) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clickClosesThePanel_data();
    void clickClosesThePanel();
    void inReachWithThePanelOpen_data();
    void inReachWithThePanelOpen();
    void panelControlOverTheCoverTakesTheClick();
    void panelControlTakesTheClickAtItsCentre_data();
    void panelControlTakesTheClickAtItsCentre();

private:
    XvfbServer& server;
    bool running;
    std::unique_ptr<Fixture> f;
};

void TestSettingsPanelOnX11::initTestCase() {
    if (!XvfbServer::Available()) QSKIP("Xvfb is not installed");
    QVERIFY2(running, "Xvfb did not start on any display from :110");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(server.Managing(), "openbox is missing or ended (scripts/bootstrap installs it)");
    QVERIFY2(server.WaitForWindowManager(), "openbox did not take the screen");
}

// The window shown and the panel opened by a click on 设置, as a user opens it.
void TestSettingsPanelOnX11::init() {
    f = std::make_unique<Fixture>();
    f->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f->window, 20000));
    // The window manager places and frames the window; clicks wait for it to settle.
    QTest::qWait(300);
    QVERIFY(XClick(Global(*f->window.设置, {-1, -1})));
    QTRY_VERIFY(f->PanelOpen());
}

void TestSettingsPanelOnX11::cleanup() {
    f.reset();
}

void TestSettingsPanelOnX11::clickClosesThePanel_data() {
    QTest::addColumn<Spot>("spot");
    QTest::addColumn<int>("leftAfter");  // the panel's left edge once closed
    QTest::newRow("设置 again") << Spot{"设置"} << int(MainWindow::kSettingsClosedLeft);
    // Between the font controls that lie over the cover; the cover only hides the panel.
    QTest::newRow("the cover") << Spot{"图片框1", {90, 95}} << int(MainWindow::kSettingsOpenLeft);
    // Pausing moves the panel out of the view; 文字渐变 lies over the lower half of the button.
    QTest::newRow("pausing") << Spot{"暂停按钮", {15, 6}} << int(MainWindow::kSettingsClosedLeft);
}

void TestSettingsPanelOnX11::clickClosesThePanel() {
    QFETCH(Spot, spot);
    QFETCH(int, leftAfter);
    QWidget* control = f->Named(spot.control);
    QVERIFY(control);
    QVERIFY(XClick(Global(*control, spot.at)));
    QTRY_VERIFY(!f->PanelOpen());
    QCOMPARE(f->window.SettingsPanelLeft(), leftAfter);
    // Where the panel lay, the player view is in sight again.
    QWidget* hit = QApplication::widgetAt(f->window.mapToGlobal(kFontPlace));
    QVERIFY(hit && !f->window.外形框1->isAncestorOf(hit) && hit != f->window.外形框1);
}

void TestSettingsPanelOnX11::inReachWithThePanelOpen_data() {
    QTest::addColumn<Spot>("spot");
    // Above the whole panel.
    QTest::newRow("设置") << Spot{"设置"};
    // Above 颜色选择器1, which takes its lower part.
    QTest::newRow("下载歌曲 above 颜色选择器1") << Spot{"下载歌曲", {10, 2}};
    QTest::newRow("歌词显示") << Spot{"歌词显示"};
    // Above 文字渐变 and 设置2, which take the rest of them.
    QTest::newRow("暂停按钮 above 文字渐变") << Spot{"暂停按钮", {15, 6}};
    QTest::newRow("下一曲's top edge above 设置2") << Spot{"下一曲", {15, 0}};
    QTest::newRow("the cover between the panel's controls") << Spot{"图片框1", {90, 95}};
    // The panel's own controls, over the cover too; 设置2 beside 下一曲, which lies on it.
    QTest::newRow("字体型号") << Spot{"字体型号"};
    QTest::newRow("字体大小") << Spot{"字体大小"};
    QTest::newRow("字体加粗") << Spot{"字体加粗"};
    QTest::newRow("字体倾斜") << Spot{"字体倾斜"};
    QTest::newRow("字体下划线") << Spot{"字体下划线"};
    QTest::newRow("颜色选择器1") << Spot{"颜色选择器1"};
    QTest::newRow("颜色选择器2") << Spot{"颜色选择器2"};
    QTest::newRow("颜色选择器3") << Spot{"颜色选择器3"};
    QTest::newRow("文字渐变") << Spot{"文字渐变"};
    QTest::newRow("设置2") << Spot{"设置2"};
}

// What receives a press at the spot: the control itself (or a part of it).
void TestSettingsPanelOnX11::inReachWithThePanelOpen() {
    QFETCH(Spot, spot);
    QWidget* control = f->Named(spot.control);
    QVERIFY(control);
    QWidget* hit = QApplication::widgetAt(Global(*control, spot.at));
    QVERIFY2(hit && (hit == control || control->isAncestorOf(hit)),
             qPrintable(hit ? hit->objectName() : QStringLiteral("nothing")));
}

void TestSettingsPanelOnX11::panelControlOverTheCoverTakesTheClick() {
    QCheckBox* italic = f->window.外形框1->字体倾斜;
    const bool before = italic->isChecked();
    QVERIFY(XClick(Global(*italic, QPoint(8, italic->height() / 2))));
    QTRY_COMPARE(italic->isChecked(), !before);
    QVERIFY(f->PanelOpen());
}

void TestSettingsPanelOnX11::panelControlTakesTheClickAtItsCentre_data() {
    QTest::addColumn<QString>("control");
    // Each overlaps one of the buttons left in reach over the panel, or lies beside them.
    QTest::newRow("设置2, under most of 下一曲") << QStringLiteral("设置2");
    QTest::newRow("文字渐变, under the lower half of 暂停按钮") << QStringLiteral("文字渐变");
    QTest::newRow("颜色选择器1, beside 下载歌曲") << QStringLiteral("颜色选择器1");
    QTest::newRow("颜色选择器2") << QStringLiteral("颜色选择器2");
    QTest::newRow("颜色选择器3") << QStringLiteral("颜色选择器3");
    QTest::newRow("字体下划线") << QStringLiteral("字体下划线");
    QTest::newRow("字体倾斜") << QStringLiteral("字体倾斜");
    QTest::newRow("字体加粗") << QStringLiteral("字体加粗");
    QTest::newRow("字体大小") << QStringLiteral("字体大小");
    QTest::newRow("字体型号") << QStringLiteral("字体型号");
}

// A click at the centre of a panel control runs that control's handler (a button's click, a
// list's drop-down) and none of the buttons shown over the panel.
void TestSettingsPanelOnX11::panelControlTakesTheClickAtItsCentre() {
    QFETCH(QString, control);
    QWidget* target = f->Named(control);
    QVERIFY(target);
    // Enabled as after the first song, so a click on it would count.
    f->window.下载歌曲->setEnabled(true);
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> others;
    for (const char* name : {"设置", "下载歌曲", "继续播放", "歌词显示", "暂停按钮", "下一曲"}) {
        auto* button = qobject_cast<QAbstractButton*>(f->Named(QString::fromUtf8(name)));
        QVERIFY(button);
        others.emplace_back(button->objectName(),
                            std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    }
    auto* button = qobject_cast<QAbstractButton*>(target);
    auto* list = qobject_cast<QComboBox*>(target);
    QVERIFY(button || list);
    std::unique_ptr<QSignalSpy> clicked;
    if (button) clicked = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
    // A colour picker's dialog is modal: it is closed again while the click is handled.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start(200);
    QVERIFY(XClick(Global(*target, {-1, -1})));
    if (button) {
        QTRY_COMPARE(clicked->count(), 1);
    } else {
        QTRY_VERIFY(list->view()->isVisible());
        list->hidePopup();
    }
    QTest::qWait(300);  // a click that went astray would have arrived by now
    for (const auto& [name, spy] : others)
        QVERIFY2(spy->isEmpty(), qPrintable(name + " was clicked"));
    QVERIFY(f->PanelOpen());
}

int main(int argc, char** argv) {
    // The server comes before the application, which connects to it.
    XvfbServer server;
    const bool running = server.StartForQt(1024, 768, 110);
    if (running) server.StartWindowManager();
    QApplication application(argc, argv);
    TestSettingsPanelOnX11 test(server, running);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingspanel_x11.moc"
