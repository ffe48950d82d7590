#include "ui/ProgramRemote.h"

#include <QGuiApplication>
#include <QScreen>

#include "player/MediaPlayer.h"
#include "player/PlayState.h"
#include "ui/EdgeDocking.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"
#include "ui/SliderBar.h"

namespace lumora {

ProgramRemote::ProgramRemote(Program& program) : program_(program) {
    QObject::connect(program_.window().音乐播放外形框->滑块条1, &SliderBar::positionChanged,
                     &connections_, [this] { silenced_ = false; });
}

void ProgramRemote::Raise() {
    MainWindow& window = program_.window();
    if (window.isHidden()) {
        // Through the hot key's own handler, so the next Home press hides it again.
        if (window.HotKeyToggle() == 1) {
            window.ToggleByHotKey();
        } else {
            window.show();
        }
    }
    if (window.isMinimized()) window.showNormal();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = window.DockingFrame();
        const QPoint inSight = InSightPosition(frame.x(), frame.y(), frame.width(), frame.height(),
                                               screen->size().width(), screen->size().height());
        if (inSight != frame.topLeft()) window.PlaceAt(inSight);
    }
    window.raise();
    window.activateWindow();
}

void ProgramRemote::Quit() {
    program_.window().close();
}

void ProgramRemote::Next() {
    program_.window().音乐播放外形框->下一曲->click();
}

void ProgramRemote::Play() {
    if (PlaybackState() == Playback::Stopped) {
        Next();  // nothing loaded, or played out: the radio goes on
    } else {
        program_.window().继续播放->click();
    }
}

void ProgramRemote::Pause() {
    program_.window().音乐播放外形框->暂停按钮->click();
}

void ProgramRemote::Stop() {
    if (PlaybackState() == Playback::Playing) Pause();
    program_.state().player->SetPosition("0");
}

MediaRemote::Playback ProgramRemote::PlaybackState() const {
    switch (program_.state().player->GetPlayState()) {
        case kStatePlaying:
        case kStateBuffering:
        case kStateOpening:
            return Playback::Playing;
        case kStatePaused:
            return Playback::Paused;
        default:
            return Playback::Stopped;
    }
}

int ProgramRemote::Volume() const {
    return silenced_ ? 0 : program_.window().音乐播放外形框->滑块条1->Position();
}

// The slider's range starts at 1: volume 0 puts it there and silences the player itself.
void ProgramRemote::SetVolume(int volume) {
    SliderBar& slider = *program_.window().音乐播放外形框->滑块条1;
    const bool wasSilenced = silenced_;
    slider.SetPosition(volume);  // its own handler sets the player's volume when it moves
    if (volume <= 0) {
        program_.state().player->SetVolume(Text("0"));
        silenced_ = true;
    } else if (wasSilenced) {
        // The slider may not have moved (it stood at its lowest): the volume comes back here.
        program_.state().player->SetVolume(Text::number(slider.Position()));
        silenced_ = false;
    }
}

double ProgramRemote::Position() const {
    return program_.state().player->GetPosition();
}

double ProgramRemote::Duration() const {
    return program_.state().player->GetDuration();
}

const CurrentSong& ProgramRemote::Song() const {
    return program_.state().song;
}

Bytes ProgramRemote::Cover() const {
    const PictureBox& cover = *program_.window().音乐播放外形框->图片框1;
    return cover.HasPicture() ? cover.Picture() : Bytes();
}

}  // namespace lumora
