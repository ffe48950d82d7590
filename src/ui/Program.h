#pragma once
// One run of the program: the process-wide state, the main window and everything behind it. It
// wires the window's controls to the handlers of the radio, the favourites, the transport, the
// progress ticks and the lyrics settings; runs the window's created handler once the window is
// loaded (hot key, first tip, default channel, saved style and favourites) and its
// will-be-destroyed handler when the window closes (both files saved, hot key released, event
// loop ended with exit code 0). Closing by the close button, by the end of the desktop session and
// by SIGTERM all take that path. A file is only ever saved from what was loaded from it: a close
// that comes while the created handler still runs (its waits and the playlist scan let it in)
// waits for the handler to finish loading both files, without its remaining waits, and then
// closes; a clear of the favourites before they are loaded does not reach the file. A favourites
// file that could not be read whole is never saved over. UI thread; needs a QApplication.

#include <QObject>
#include <QString>
#include <memory>

#include "ui/CommandLine.h"
#include "ui/ProgramState.h"

namespace lumora {

class Favourites;
class FavouritesAutoSave;
class GlobalHotKey;
class LyricsSettings;
class LyricsWindowStyle;
class MainWindow;
class MprisService;
class PlayQueue;
class ProgressTick;
class RadioService;
class SongAdvance;
class TerminationSignal;
class Transport;

class Program : public QObject {
    Q_OBJECT
public:
    // Takes the state with its objects. `serviceHost` empty: the host the program was built for;
    // `dataDirectory` empty: the program's data folder (gcsz.ini and scgq.ini live there).
    explicit Program(std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>(),
                     const Text& serviceHost = Text(), const QString& dataDirectory = QString());
    ~Program() override;

    // The global key that hides and shows the window: Home unless told. Before Start it is the
    // key the created handler registers; later, the key held is let go and this one taken.
    void SetHotKey(const HotKeyChoice& choice);

    // Loads the main window, shows it, runs its created handler, then offers the program to
    // desktop media controls on the session bus (when there is one).
    void Start();

    MainWindow& window() { return *window_; }
    ProgramState& state() { return *state_; }
    PlayQueue& radio() { return *radio_; }
    Favourites& favourites() { return *favourites_; }
    const QString& dataDirectory() const { return dataDirectory_; }
    int hotKeyId() const { return hotKeyId_; }
    LyricsSettings& lyricsSettings() { return *lyricsSettings_; }

    // The window's created handler.
    void OnCreated();
    // The window's will-be-destroyed handler: runs once, then ends the event loop with code 0.
    void OnClosing();
    // True once the will-be-destroyed handler has run (possibly before the event loop started,
    // when the window was closed during the created handler, which it then ended).
    bool Closed() const { return closed_; }

signals:
    // Each file as it has been written at close, in order (tests and diagnostics).
    void fileSaved(const QString& path);

private:
    void ConnectRadio();
    void ConnectFavourites();
    void ConnectTicks();
    void ConnectLyrics();
    void WaitUnlessClosing();
    void RegisterHotKey();
    void LoadFavouritesFile();
    bool SaveFavouritesFile();
    bool FavouritesSaveable() const;

    std::unique_ptr<ProgramState> state_;
    QString dataDirectory_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SongAdvance> advance_;  // shared by the queue, the favourites and the ticks
    std::unique_ptr<RadioService> service_;
    std::unique_ptr<PlayQueue> radio_;
    std::unique_ptr<Favourites> favourites_;
    std::unique_ptr<ProgressTick> channelTick_;
    std::unique_ptr<ProgressTick> favouritesTick_;
    std::unique_ptr<LyricsWindowStyle> stripStyle_;
    std::unique_ptr<LyricsSettings> lyricsSettings_;
    std::unique_ptr<MprisService> mpris_;
    Transport* transport_ = nullptr;            // owned by the window
    GlobalHotKey* hotKey_ = nullptr;            // owned by this
    TerminationSignal* termination_ = nullptr;  // owned by this
    std::unique_ptr<FavouritesAutoSave> favouritesAutoSave_;
    HotKeyChoice hotKeyChoice_;
    int hotKeyId_ = 0;
    bool closed_ = false;
    bool creating_ = false;          // the created handler runs
    bool closeRequested_ = false;    // a close came while it ran
    bool favouritesLoaded_ = false;  // its favourites step has run
    bool favouritesReadWhole_ = true;
};

}  // namespace lumora
