#pragma once
// The radio: the current channel's song ids with a cursor, playing the song under the cursor,
// refilling the list when its last song has started, switching channels from the chooser and
// skipping with the next-song button. Window thread only.

#include <memory>

#include "text/Text.h"

namespace lumora {

class MediaPlayer;
class QueueView;
class RadioService;
class SongAdvance;
struct CurrentSong;
struct SongIdQueue;

// "正在随机": the play mode while favourites play.
Text RandomPlayMode();

class PlayQueue {
public:
    // Keeps references; all must outlive the queue. `advance` is shared with the favourites and
    // the ticks; without one the queue keeps its own.
    PlayQueue(RadioService& service, SongIdQueue& queue, CurrentSong& song, MediaPlayer& player,
              QueueView& view, SongAdvance* advance = nullptr);
    ~PlayQueue();

    // Fetches, shows and plays the song under the cursor and advances the cursor. A cursor
    // outside the list refetches the playlist from its start; with still no id, the progress
    // timer stops and nothing plays. Called while a song is being started, it does nothing. The
    // window's events run while the service answers (RadioService).
    void PlayNextInQueue();
    // Opens url in the player (it starts by itself) at the volume slider's position; a link that
    // is no http or https address (IsStreamLink) is given to the player as no link at all.
    void StartPlayback(const Text& url);
    // The chooser's item `index` was selected: a channel row switches channel and plays its
    // first song; a heading only closes the chooser. While a song is being started, the choice
    // supersedes that start, as a click on the next-song button does.
    void SelectChannel(int index);
    // The next-song button: the next channel song; leaves favourites for the default channel.
    // While a song is being started, the click supersedes that start (its requests are stopped,
    // its song is passed over and nothing more of it is shown) and is carried out once it has
    // ended.
    void NextSongClicked();

private:
    void PlaySongUnderCursor();
    void ResetChooser();
    void ShowPauseInsteadOfResume();
    void CheckFavouriteHearts();

    RadioService& service_;
    SongIdQueue& queue_;
    CurrentSong& song_;
    MediaPlayer& player_;
    QueueView& view_;
    std::unique_ptr<SongAdvance> ownAdvance_;
    SongAdvance& advance_;
};

}  // namespace lumora
