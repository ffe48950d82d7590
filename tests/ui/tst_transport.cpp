// Pause and resume looks, the volume slider with its tip, the wheel step and the tip restorer,
// driven through the window's own controls with a player that records what it is told.
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "platform/CodePage.h"
#include "player/MediaPlayer.h"
#include "service/CurrentSong.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/SliderBar.h"
#include "ui/Transport.h"

using namespace lumora;

namespace {

// A player without a component that records the calls the transport makes.
class RecordingPlayer : public MediaPlayer {
public:
    // The base is given an empty component, and each override only appends a line to calls, so the
    // tests compare exact call sequences.
    RecordingPlayer() : MediaPlayer(std::shared_ptr<PlayerComponent>()) {}
    void Pause() override { calls << QStringLiteral("Pause"); }
    void Play() override { calls << QStringLiteral("Play"); }
    void SetVolume(const Text& volume) override {
        // The volume Text is widened byte by byte with fromLatin1, giving entries such as
        // SetVolume 99.
        calls << QStringLiteral("SetVolume ") + QString::fromLatin1(volume);
    }
    QStringList calls;
};

// The members are built in declaration order: the window needs the song, and the transport needs
// both the window and the player, so reordering them would hand out unbuilt objects.
struct Fixture {
    CurrentSong song;
    MainWindow window{song};
    RecordingPlayer player;
    Transport transport{window, player};
    // A reference to the window's player view, bound only after the window exists.
    PlayerView& view = *window.音乐播放外形框;
};

// Which of the two transport buttons are in sight and whether the indicator runs.
struct Look {
    bool pause;
    bool resume;
    bool animating;
};

}  // namespace

// Declaring Look as a metatype lets QTest::addColumn<Look> and QFETCH store it in the data table.
Q_DECLARE_METATYPE(Look)

class TransportTest : public QObject {
    Q_OBJECT
private slots:
    void buttonLooks_data();
    void buttonLooks();
    void pauseClosesTheSettingsPanel();
    void volumeFollowsEveryPosition();
    void wheelSteps_data();
    void wheelSteps();
    void volumeButtonTogglesSlider();
    void tipReturnsToVolumeAfterOneSecond();
    void tipsFitTheTipLine_data();
    void tipsFitTheTipLine();
};

void TransportTest::buttonLooks_data() {
    QTest::addColumn<Look>("start");
    QTest::addColumn<QString>("click");
    QTest::addColumn<Look>("expected");
    QTest::addColumn<QString>("call");
    // Each Look lists whether the pause button is in sight, whether the resume button is in sight,
    // and whether 图片框2 animates. With both buttons in sight, the clicked button's partner is
    // hidden, and the indicator keeps whatever state it had.
    QTest::newRow("pause while playing: the paused look")
        << Look{true, false, true} << "暂停按钮" << Look{false, true, false} << "Pause";
    QTest::newRow("resume while paused: the playing look")
        << Look{false, true, false} << "继续播放" << Look{true, false, true} << "Play";
    QTest::newRow("pause with both in sight: pause button alone, indicator untouched")
        << Look{true, true, false} << "暂停按钮" << Look{true, false, false} << "Pause";
    QTest::newRow("resume with both in sight: resume button alone, indicator untouched")
        << Look{true, true, true} << "继续播放" << Look{false, true, true} << "Play";
}

void TransportTest::buttonLooks() {
    QFETCH(Look, start);
    QFETCH(QString, click);
    QFETCH(Look, expected);
    QFETCH(QString, call);
    Fixture f;
    f.view.暂停按钮->setVisible(start.pause);
    f.window.继续播放->setVisible(start.resume);
    if (start.animating) f.view.图片框2->StartAnimation();
    // The slider is shown first so that the check after the click proves the click hides it again.
    f.view.滑块条1->show();

    // The clicked button is looked up by object name through the window, so both buttons need the
    // name given in the click column; the pause button belongs to the view and the resume button
    // to the window.
    auto* button = f.window.findChild<PictureButton*>(click);
    QVERIFY(button);
    button->click();

    // isVisibleTo is used because the window is never shown, so isVisible would be false for every
    // control.
    QCOMPARE(f.view.暂停按钮->isVisibleTo(&f.window), expected.pause);
    QCOMPARE(f.window.继续播放->isVisibleTo(&f.window), expected.resume);
    QCOMPARE(f.view.图片框2->IsAnimating(), expected.animating);
    QVERIFY(f.view.滑块条1->isHidden());
    // Exactly one call is recorded, so a click must not also set the volume or make a second play
    // call.
    QCOMPARE(f.player.calls, QStringList{call});
}

void TransportTest::pauseClosesTheSettingsPanel() {
    Fixture f;
    f.window.SetSettingsPanelLeft(MainWindow::kSettingsOpenLeft);
    f.view.暂停按钮->click();
    QCOMPARE(f.window.SettingsPanelLeft(), MainWindow::kSettingsClosedLeft);
}

void TransportTest::volumeFollowsEveryPosition() {
    Fixture f;
    // Counting down from 99 changes the position on every step, because a new slider starts at
    // 100. The final SetPosition(0) is clamped to 1, which is no change, so positions 99 down to 1
    // give 99 calls and the tip ends at 音量：1.
    for (int position = 99; position >= 0; --position)
        f.view.滑块条1->SetPosition(position);  // 0 is outside the range: stays at 1
    QCOMPARE(f.view.滑块条1->Position(), 1);
    QCOMPARE(f.player.calls.size(), 99);
    QCOMPARE(f.player.calls.first(), QStringLiteral("SetVolume 99"));
    QCOMPARE(f.player.calls.last(), QStringLiteral("SetVolume 1"));
    QCOMPARE(f.view.提示->text(), QStringLiteral("音量：1"));
}

void TransportTest::wheelSteps_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("deltas");  // one wheel event each, in order
    QTest::addColumn<int>("expected");
    // Each notch of 120 moves the volume by 6, clamped to 1..100: 97+6 gives 100, 50-6 gives 44
    // and 3-6 gives 1. Parts of a notch are carried over until they add up to 120, so 180 then 60
    // is two notches and gives 62. When the direction turns, the carry is dropped: 100 then -120
    // is one notch back, not -20.
    QTest::newRow("one notch forward at 97 stops at the top") << 97 << QList<int>{120} << 100;
    QTest::newRow("one notch back") << 50 << QList<int>{-120} << 44;
    QTest::newRow("two notches back") << 50 << QList<int>{-240} << 38;
    QTest::newRow("part of a notch does nothing") << 50 << QList<int>{119} << 50;
    QTest::newRow("a notch and a half counts one") << 50 << QList<int>{180} << 56;
    QTest::newRow("back at 3 stops at the bottom") << 3 << QList<int>{-120} << 1;
    QTest::newRow("a notch in three pieces counts one") << 50 << QList<int>{40, 40, 40} << 56;
    QTest::newRow("a notch back in pieces counts one")
        << 50 << QList<int>{-30, -30, -30, -30} << 44;
    QTest::newRow("the half left over joins the next half") << 50 << QList<int>{180, 60} << 62;
    QTest::newRow("eleven twelfths of a notch do nothing")
        << 50 << QList<int>{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10} << 50;
    QTest::newRow("turning back drops what was carried forward")
        << 50 << QList<int>{100, -120} << 44;
    QTest::newRow("turning forward drops what was carried back")
        << 50 << QList<int>{-100, 60, 60} << 56;
}

void TransportTest::wheelSteps() {
    QFETCH(int, start);
    QFETCH(QList<int>, deltas);
    QFETCH(int, expected);
    Fixture f;
    f.view.滑块条1->SetPosition(start);
    f.view.滑块条1->show();
    for (int delta : deltas) {
        // Only the vertical angle delta is set. sendEvent delivers the event at once, so each
        // piece of a notch is handled before the next one is sent.
        QWheelEvent wheel(QPointF(5, 5), f.view.滑块条1->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.view.滑块条1, &wheel);
    }
    QCOMPARE(f.view.滑块条1->Position(), expected);
    // The tip must show the volume reached by the wheel, which is also the slider position.
    QCOMPARE(f.view.提示->text(), QStringLiteral("音量：%1").arg(expected));
}

void TransportTest::volumeButtonTogglesSlider() {
    Fixture f;
    // A new window starts with the slider hidden, and each click of 音量 toggles it.
    QVERIFY(f.view.滑块条1->isHidden());
    f.view.音量->click();
    QVERIFY(!f.view.滑块条1->isHidden());
    f.view.音量->click();
    QVERIFY(f.view.滑块条1->isHidden());
}

void TransportTest::tipReturnsToVolumeAfterOneSecond() {
    Fixture f;
    f.window.ShowTimedTip(Utf8ToText("歌曲收藏已存在"));
    // Showing a timed tip runs 时钟2 with a period of 1000, and after the tip is restored the period
    // reads 0, so the tip is restored only once.
    QCOMPARE(f.window.时钟2->Period(), 1000);
    f.view.滑块条1->blockSignals(true);  // the position of that moment, not a reported change
    f.view.滑块条1->SetPosition(42);
    f.view.滑块条1->blockSignals(false);
    // Half a second in, the timed tip is still shown; the timeout of 2000 then leaves room for the
    // tick at one second to bring back the volume read from the slider.
    QTest::qWait(500);
    QCOMPARE(f.view.提示->text(), QStringLiteral("歌曲收藏已存在"));
    QTRY_COMPARE_WITH_TIMEOUT(f.view.提示->text(), QStringLiteral("音量：42"), 2000);
    QCOMPARE(f.window.时钟2->Period(), 0);
}

void TransportTest::tipsFitTheTipLine_data() {
    QTest::addColumn<Text>("tip");
    // Volume 100 has three digits, the widest volume tip.
    QTest::newRow("the volume at its widest") << VolumeTip(100);
    QTest::newRow("no sound device") << SoundMissingTip();
}

void TransportTest::tipsFitTheTipLine() {
    QFETCH(Text, tip);
    Fixture f;
    f.window.ShowTimedTip(tip);
    const QString shown = f.view.提示->text();
    QCOMPARE(shown, TextToString(tip));
    // The tip must fit the label without clipping; on failure the measured width is printed.
    const int width = QFontMetrics(f.view.提示->font()).horizontalAdvance(shown);
    QVERIFY2(width <= f.view.提示->width(), QByteArray::number(width).constData());
}

QTEST_MAIN(TransportTest)
#include "tst_transport.moc"
