#pragma once
// One run of the program: the process-wide state, the main window and the radio behind it. It
// wires the window's controls to the radio's handlers, runs the window's created handler after
// the window is loaded, and the will-be-destroyed handler when the window closes, which ends the
// event loop with exit code 0. UI thread; needs a QApplication.

#include <QObject>
#include <memory>

#include "ui/ProgramState.h"

namespace lumora {

class Favourites;
class MainWindow;
class PlayQueue;
class RadioService;
class Transport;

class Program : public QObject {
    Q_OBJECT
public:
    // Creates the state and its objects; `serviceHost` empty: the host the program was built for.
    explicit Program(std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>(),
                     const Text& serviceHost = Text());
    ~Program() override;

    // Loads the main window, shows it and runs its created handler.
    void Start();

    MainWindow& window() { return *window_; }
    ProgramState& state() { return *state_; }
    PlayQueue& radio() { return *radio_; }
    Favourites& favourites() { return *favourites_; }

    // The window's created handler: the first tip and the default channel's playlist.
    void OnCreated();
    // The window's will-be-destroyed handler: ends the event loop with exit code 0.
    void OnClosing();

private:
    void ConnectRadio();
    void ConnectFavourites();

    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<RadioService> service_;
    std::unique_ptr<PlayQueue> radio_;
    std::unique_ptr<Favourites> favourites_;
    Transport* transport_ = nullptr;  // owned by the window
    bool closed_ = false;
};

}  // namespace lumora
