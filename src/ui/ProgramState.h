#pragma once
// The process-wide state of one run: the channel queue, the song record, the toggle texts and the
// three long-lived objects. Created before the main window loads; the exit clean-up releases the
// texts and destroys the objects in the order HttpRequest, lyrics window, MediaPlayer, once.

#include <memory>

#include "http/HttpRequest.h"
#include "lyrics/LyricsWindow.h"
#include "player/MediaPlayer.h"
#include "service/CurrentSong.h"
#include "service/SongIdQueue.h"
#include "text/Text.h"

namespace lumora {

struct ProgramState {
    // Creates the objects in start order: the request object (with its component), the lyrics
    // strip object (its window comes later), then the media player (with its component).
    ProgramState();
    // Over given objects (tests); any may be null.
    ProgramState(std::unique_ptr<HttpRequest> http, std::unique_ptr<LyricsWindow> lyrics,
                 std::unique_ptr<MediaPlayer> player);
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    // Releases the texts and destroys the objects in order; later calls do nothing.
    void ExitCleanUp();
    bool CleanedUp() const { return cleanedUp_; }

    SongIdQueue queue;
    CurrentSong song;
    Text stripToggleText;  // the desktop lyrics button's toggle: empty while the strip is hidden

    std::unique_ptr<HttpRequest> http;
    std::unique_ptr<LyricsWindow> lyrics;  // the desktop lyrics strip
    std::unique_ptr<MediaPlayer> player;

private:
    bool cleanedUp_ = false;
};

}  // namespace lumora
