#include "ui/ProgramState.h"

namespace lumora {

ProgramState::ProgramState()
    : ProgramState(std::make_unique<HttpRequest>(), std::make_unique<MediaPlayer>()) {}

ProgramState::ProgramState(std::unique_ptr<HttpRequest> httpObject,
                           std::unique_ptr<MediaPlayer> playerObject)
    : http(std::move(httpObject)), player(std::move(playerObject)) {}

ProgramState::~ProgramState() {
    ExitCleanUp();
}

void ProgramState::ExitCleanUp() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    queue = SongIdQueue{};
    song = CurrentSong{};
    stripToggleText.clear();
    http.reset();
    player.reset();
}

}  // namespace lumora
