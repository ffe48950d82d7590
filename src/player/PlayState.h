#pragma once
// The play-state codes MediaPlayer::GetPlayState answers with, by name: the one set every engine
// reports in and every caller tests against.

namespace lumora {

inline constexpr int kStateUndefined = 0;  // nothing loaded, or the stream could not be played
inline constexpr int kStateStopped = 1;    // stopped, or played to its end
inline constexpr int kStatePaused = 2;
inline constexpr int kStatePlaying = 3;
inline constexpr int kStateBuffering = 6;  // playing, but waiting for the network
inline constexpr int kStateOpening = 9;    // from setting the url until the first sample plays
// Ready but not playing. No engine of ours reports it; the progress ticks still read it as the
// end of a song, as the player they were written against could report it.
inline constexpr int kStateReady = 10;

}  // namespace lumora
