/*
 * Builds the state of one run, either with fresh objects or over given ones, and tears it down
 * through one guarded clean-up that an explicit exit call and the destructor both reach.
 */
#include "ui/ProgramState.h"

namespace lumora {

ProgramState::ProgramState()
    : http(std::make_unique<HttpRequest>()),
      lyrics(std::make_unique<LyricsWindow>()),
      player(std::make_unique<MediaPlayer>()) {}

ProgramState::ProgramState(std::unique_ptr<HttpRequest> httpObject,
                           std::unique_ptr<LyricsWindow> lyricsObject,
                           std::unique_ptr<MediaPlayer> playerObject)
    : http(std::move(httpObject)),
      lyrics(std::move(lyricsObject)),
      player(std::move(playerObject)) {}

ProgramState::~ProgramState() {
    ExitCleanUp();
}

void ProgramState::ExitCleanUp() {
    // After an explicit clean-up, the destructor's later call stops here.
    if (cleanedUp_) return;
    cleanedUp_ = true;
    queue = SongIdQueue{};
    song = CurrentSong{};
    stripToggleText.clear();
    http.reset();
    lyrics.reset();
    player.reset();
}

}  // namespace lumora
