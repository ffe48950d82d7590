#pragma once
// Pause and resume, the volume button and slider with its tip, and the one-second tip restorer:
// the handlers of the main window's transport controls, acting on the media player. UI thread;
// keeps references to the window and the player, which must outlive it.

#include <QObject>

#include "text/Text.h"

namespace lumora {

class MainWindow;
class MediaPlayer;

// "音量：" followed by the volume in decimal: the tip line's resting text.
Text VolumeTip(int volume);
// Said once when the sound server or device goes missing; fits the tip line.
Text SoundMissingTip();

class Transport : public QObject {
    Q_OBJECT
public:
    // Connects the handlers to the window's controls.
    Transport(MainWindow& window, MediaPlayer& player);

    void OnPauseClicked();             // 暂停按钮
    void OnResumeClicked();            // 继续播放
    void OnVolumeButtonClicked();      // 音量: the slider shown or hidden
    void OnVolumeChanged(int volume);  // 滑块条1 reports a position
    void OnSliderReleased();           // 滑块条1: left button released
    // 滑块条1 under the wheel: 6 per notch of 120. A fraction of a notch (smooth-scrolling
    // wheels and touchpads send many small deltas) is carried to the next turn in the same
    // direction, so 120 in any number of pieces is one notch; turning back drops it.
    void OnSliderWheel(int delta);
    void OnTipTimer();  // 时钟2: the volume back in the tip line, then stopped

private:
    void CloseSettingsPanel();

    MainWindow& window_;
    MediaPlayer& player_;
    int wheelRemainder_ = 0;  // wheel distance not yet a whole notch, forward positive
};

}  // namespace lumora
