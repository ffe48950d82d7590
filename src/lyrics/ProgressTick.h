#pragma once
// A progress tick: every 500 ms while a song plays it shows elapsed and total time, stretches the
// green bar and shows the lyric line of the current second; when the player reports the song over
// it stops its own timer and starts the next song. The channel tick (timer times, next song
// PlayNextInQueue) and the favourites tick (timer 收藏歌曲时钟, next song PlayRandomFavourite) are
// two instances of it. Window thread only; nothing is kept from one tick to the next.

#include <functional>

#include "text/Text.h"

namespace lumora {

class MediaPlayer;
class ProgressView;
class SongAdvance;
struct CurrentSong;

// Width of the full progress track 进度条_灰, in pixels.
inline constexpr int kProgressTrackWidth = 390;

// Width of the green bar for p of d whole seconds: trunc(p / d * 390), 0 when d is 0, unclamped.
int ProgressWidth(int positionSeconds, int durationSeconds);

class ProgressTick {
public:
    using Operation = std::function<void()>;

    // Keeps references to player, song and view, which must outlive the tick. `stopOwnTimer` sets
    // the period of the tick's own timer to 0; `nextSong` starts the next song (and with it a
    // timer again). With `advance` (which must outlive the tick too) the tick does nothing while a
    // song is being started, and waits as it says after songs that failed one after another.
    ProgressTick(const MediaPlayer& player, const CurrentSong& song, ProgressView& view,
                 Operation stopOwnTimer, Operation nextSong, SongAdvance* advance = nullptr);

    // One tick: by play state, the next song (0, 1, 10), an update (3) or nothing (any other).
    // A tick that arrives while this one is still running (the next song lets window messages
    // run) does nothing.
    void Tick();

private:
    void ShowProgress();

    const MediaPlayer& player_;
    const CurrentSong& song_;
    ProgressView& view_;
    Operation stopOwnTimer_;
    Operation nextSong_;
    SongAdvance* advance_;
    bool ticking_ = false;
};

}  // namespace lumora
