#pragma once
// What the command line's actions, a later start and the tray's menu ask of the running program.
// Each acts as the matching key or control of the window does, so the window's looks stay in
// step: the window toggled as by the hot key, `下一曲`, the pause and resume buttons, `歌词显示`,
// and the close button (both files saved). UI thread; keeps a reference to the program, which
// must outlive it.

#include "ui/CommandLine.h"
#include "ui/ProgramRemote.h"

namespace lumora {

class Program;
class TrayIcon;

class ProgramActions {
public:
    explicit ProgramActions(Program& program) : program_(program), remote_(program) {}

    void Run(ProgramAction action);
    // The command line of a later start: its hot key first, then its actions in order; with no
    // action the window comes to the front (shown, restored, raised).
    void RunHandedOver(const CommandLine& commandLine);
    // The actions given to the start that runs the window, once the window is up. --quit and
    // --toggle-window have nothing to do there (the window has just opened).
    void RunAtStart(const CommandLine& commandLine);

    // The tray's menu and its icon drive these actions.
    void Attach(TrayIcon& tray);

    void ToggleWindow();
    void Next();
    void PlayPause();
    void ToggleLyrics();
    void ShowLyrics();
    void Quit();
    void Raise();

private:
    Program& program_;
    ProgramRemote remote_;
};

}  // namespace lumora
