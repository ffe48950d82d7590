/*
 * Turns program actions from the command line, from a hand-over by a second launch, and from the
 * tray into calls on the program. Window toggling goes through the main window, playback through
 * the media remote, and lyrics through a click on the player view's lyrics button.
 */
#include "ui/ProgramActions.h"

#include <QAction>

#include "desktop/TrayIcon.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"

namespace lumora {

void ProgramActions::Run(ProgramAction action) {
    switch (action) {
        case ProgramAction::ToggleWindow:
            ToggleWindow();
            break;
        case ProgramAction::Next:
            Next();
            break;
        case ProgramAction::PlayPause:
            PlayPause();
            break;
        case ProgramAction::ShowLyrics:
            ShowLyrics();
            break;
        case ProgramAction::Quit:
            Quit();
            break;
    }
}

void ProgramActions::RunHandedOver(const CommandLine& commandLine) {
    // A command line with an error, or one arriving after the program has closed, does nothing.
    if (!commandLine.error.isEmpty() || program_.Closed()) return;
    if (commandLine.hotKey) program_.SetHotKey(*commandLine.hotKey);
    // A hand-over with neither actions nor a hot key just raises the window; a hot-key-only one
    // changes the key without raising.
    if (commandLine.actions.isEmpty() && !commandLine.hotKey) Raise();
    for (ProgramAction action : commandLine.actions) {
        // An earlier action such as Quit may have closed the program; the rest are skipped.
        if (program_.Closed()) break;
        Run(action);
    }
}

void ProgramActions::RunAtStart(const CommandLine& commandLine) {
    for (ProgramAction action : commandLine.actions) {
        if (program_.Closed()) break;
        // At start, ToggleWindow and Quit are dropped and every other action runs in order.
        if (action != ProgramAction::ToggleWindow && action != ProgramAction::Quit) Run(action);
    }
}

void ProgramActions::Attach(TrayIcon& tray) {
    QObject::connect(tray.toggleWindow, &QAction::triggered, &tray, [this] { ToggleWindow(); });
    QObject::connect(&tray, &TrayIcon::iconClicked, &tray, [this] { ToggleWindow(); });
    QObject::connect(tray.next, &QAction::triggered, &tray, [this] { Next(); });
    QObject::connect(tray.playPause, &QAction::triggered, &tray, [this] { PlayPause(); });
    QObject::connect(tray.lyrics, &QAction::triggered, &tray, [this] { ToggleLyrics(); });
    QObject::connect(tray.quit, &QAction::triggered, &tray, [this] { Quit(); });
}

void ProgramActions::ToggleWindow() {
    program_.window().ToggleByHotKey();
}

void ProgramActions::Next() {
    remote_.Next();
}

void ProgramActions::PlayPause() {
    // Any state other than Playing, paused or stopped alike, leads to Play.
    if (remote_.PlaybackState() == MediaRemote::Playback::Playing) {
        remote_.Pause();
    } else {
        remote_.Play();
    }
}

void ProgramActions::ToggleLyrics() {
    // click() runs whatever is connected to the button's clicked signal, exactly as a user's click
    // would.
    program_.window().音乐播放外形框->歌词显示->click();
}

// The strip's toggle text is empty exactly while the strip is hidden.
void ProgramActions::ShowLyrics() {
    // Only shows the strip, never hides it, unlike the tray's lyrics item.
    if (program_.state().stripToggleText.isEmpty()) ToggleLyrics();
}

void ProgramActions::Quit() {
    remote_.Quit();
}

void ProgramActions::Raise() {
    remote_.Raise();
}

}  // namespace lumora
