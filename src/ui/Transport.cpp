/*
 * Wires the main window's pause, resume and volume controls and the tip timer to the media player.
 * Pause and resume each swap which of the two buttons is shown, stop or start the picture
 * animation to match, hide the volume slider and close the settings panel if it is open. Slider
 * positions go to the player as decimal text and rewrite the tip line. Wheel turns are gathered
 * into whole notches before the slider moves. The tip timer puts the current volume back in the
 * tip line and then zeroes its own period.
 */
#include "ui/Transport.h"

#include <QAbstractButton>

#include "platform/CodePage.h"
#include "player/MediaPlayer.h"
#include "ui/ControlOps.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/SliderBar.h"

namespace lumora {

namespace {
constexpr int kWheelNotch = 120;
constexpr int kWheelStep = 6;
}  // namespace

Text VolumeTip(int volume) {
    // Static, so the caption is converted once and reused by every later call.
    static const Text label = Utf8ToText("音量：");
    return label + Text::number(volume);
}

Text SoundMissingTip() {
    return Utf8ToText("找不到声音设备");
}

Transport::Transport(MainWindow& window, MediaPlayer& player)
    : QObject(&window), window_(window), player_(player) {
    PlayerView* view = window.音乐播放外形框;
    connect(view->暂停按钮, &QAbstractButton::clicked, this, &Transport::OnPauseClicked);
    connect(window.继续播放, &QAbstractButton::clicked, this, &Transport::OnResumeClicked);
    connect(view->音量, &QAbstractButton::clicked, this, &Transport::OnVolumeButtonClicked);
    connect(view->滑块条1, &SliderBar::positionChanged, this, &Transport::OnVolumeChanged);
    connect(view->滑块条1, &SliderBar::leftReleased, this, &Transport::OnSliderReleased);
    connect(view->滑块条1, &SliderBar::wheelTurned, this, &Transport::OnSliderWheel);
    connect(window.时钟2, &FormTimer::ticked, this, &Transport::OnTipTimer);
}

// Moves the panel only when it sits exactly at the open position; a panel at any other left edge
// is left where it is.
void Transport::CloseSettingsPanel() {
    if (window_.SettingsPanelLeft() == MainWindow::kSettingsOpenLeft) {
        window_.SetSettingsPanelLeft(MainWindow::kSettingsClosedLeft);
    }
}

void Transport::OnPauseClicked() {
    PlayerView* view = window_.音乐播放外形框;
    player_.Pause();
    view->滑块条1->hide();
    // Normal case, with only the pause button in sight: swap it for the resume button and stop the
    // animation.
    if (!Visible(*window_.继续播放)) {
        view->暂停按钮->hide();
        window_.继续播放->show();
        view->图片框2->StopAnimation();
    } else {
        // Both were in sight: back to the pause button alone.
        view->暂停按钮->show();
        window_.继续播放->hide();
    }
    CloseSettingsPanel();
}

void Transport::OnResumeClicked() {
    PlayerView* view = window_.音乐播放外形框;
    player_.Play();
    view->滑块条1->hide();
    // Mirror of the pause handler: with the pause button hidden, bring it back and restart the
    // animation.
    if (!Visible(*view->暂停按钮)) {
        view->暂停按钮->show();
        window_.继续播放->hide();
        view->图片框2->StartAnimation();
    } else {
        view->暂停按钮->hide();
        window_.继续播放->show();
    }
    CloseSettingsPanel();
}

void Transport::OnVolumeButtonClicked() {
    SliderBar* slider = window_.音乐播放外形框->滑块条1;
    lumora::SetVisible(*slider, !Visible(*slider));
}

void Transport::OnVolumeChanged(int volume) {
    // The volume goes to the player as text, e.g. 35 becomes "35".
    player_.SetVolume(Text::number(volume));
    window_.音乐播放外形框->提示->SetCaption(VolumeTip(volume));
}

void Transport::OnSliderReleased() {
    window_.音乐播放外形框->滑块条1->hide();
}

void Transport::OnSliderWheel(int delta) {
    // A turn against the carried direction drops the remainder: carried 60, then -30, leaves -30
    // and not 30.
    if ((delta > 0) != (wheelRemainder_ > 0)) wheelRemainder_ = 0;
    wheelRemainder_ += delta;
    // C++ division truncates toward zero: 50+50+50 gives 150, one notch and 30 carried; -150 gives
    // -1 notch and -30 carried.
    const int notches = wheelRemainder_ / kWheelNotch;  // toward zero, as the wheel step counts
    wheelRemainder_ -= notches * kWheelNotch;
    if (notches == 0) return;
    SliderBar* slider = window_.音乐播放外形框->滑块条1;
    slider->SetPosition(slider->Position() + kWheelStep * notches);
}

void Transport::OnTipTimer() {
    // The tip takes the window's volume position rather than the slider's.
    window_.音乐播放外形框->提示->SetCaption(VolumeTip(window_.VolumePosition()));
    window_.时钟2->SetPeriod(0);
}

}  // namespace lumora
