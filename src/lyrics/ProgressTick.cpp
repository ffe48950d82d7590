/*
 * Turns the player's state into either the next song or a progress display on each tick. Tick
 * guards against re-entry and against a song still being started, then acts by play state.
 * ShowProgress reads position and duration in whole seconds, writes the time caption and bar
 * width, then picks the label and strip text from the current song's lyrics.
 */
#include "lyrics/ProgressTick.h"

#include "lyrics/LyricLookup.h"
#include "lyrics/ProgressView.h"
#include "player/MediaPlayer.h"
#include "player/PlayState.h"
#include "service/CurrentSong.h"
#include "service/SongAdvance.h"
#include "text/WholeNumber.h"

namespace lumora {

int ProgressWidth(int positionSeconds, int durationSeconds) {
    if (durationSeconds == 0) return 0;
    // Example: 75 s of 222 s gives 75 / 222 * 390 = 131.75, truncated to 131; a position past the
    // duration gives more than 390.
    return TruncateToInt(double(positionSeconds) / double(durationSeconds) * kProgressTrackWidth);
}

ProgressTick::ProgressTick(const MediaPlayer& player, const CurrentSong& song, ProgressView& view,
                           Operation stopOwnTimer, Operation nextSong, SongAdvance* advance)
    : player_(player),
      song_(song),
      view_(view),
      stopOwnTimer_(std::move(stopOwnTimer)),
      nextSong_(std::move(nextSong)),
      advance_(advance) {}

void ProgressTick::Tick() {
    // The song being started has not begun yet: its play state says nothing.
    if (ticking_ || (advance_ != nullptr && advance_->Busy())) return;
    // Set before any callout: nextSong_ may run window messages, and a tick arriving then returns
    // at the check above.
    ticking_ = true;
    const int state = player_.GetPlayState();
    if (state == kStateStopped || state == kStateUndefined || state == kStateReady) {
        // Without an advance the next song starts at once; with one, only when it reports the
        // advance due.
        if (advance_ == nullptr || advance_->AdvanceDue()) {
            // Stopped before next song runs, which starts a timer again as its first step.
            if (stopOwnTimer_) stopOwnTimer_();
            if (nextSong_) nextSong_();
        }
    } else if (state == kStatePlaying) {
        if (advance_ != nullptr) advance_->SongPlaying();
        ShowProgress();
    }
    ticking_ = false;
}

void ProgressTick::ShowProgress() {
    // The bar uses the first pair of readings, the texts the second.
    const int p1 = TruncateToInt(player_.GetPosition());
    const int d1 = TruncateToInt(player_.GetDuration());
    const int p2 = TruncateToInt(player_.GetPosition());
    const int d2 = TruncateToInt(player_.GetDuration());

    const Text elapsedText = player_.FormatTime(p2);
    view_.SetTimeCaption(elapsedText + " | " + player_.FormatTime(d2));
    view_.SetProgressWidth(ProgressWidth(p1, d1));

    const Text& lyrics = song_.lyricText;
    // Empty or unmatched lyrics skip the line lookup and show the no-lyrics text.
    if (lyrics.isEmpty() || lyrics == UnmatchedLyricsText()) {
        view_.SetLyricCaption(NoLyricsText());
        view_.SetStripText(NoLyricsText(), 0);
        return;
    }
    const Text line = LyricLineAt(lyrics, elapsedText);
    // An empty result leaves both captions as they were.
    if (!line.isEmpty()) {
        view_.SetLyricCaption(line);
        view_.SetStripText(view_.LyricCaption(), 0);
    }
    // Lyrics without any '[' get the unsynced text, replacing whatever the lookup set above.
    if (FindText(lyrics, "[") < 0) {
        view_.SetLyricCaption(UnsyncedLyricsText());
        view_.SetStripText(UnsyncedLyricsText(), 0);
    }
}

}  // namespace lumora
