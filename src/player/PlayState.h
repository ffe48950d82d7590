#pragma once
// The play states that MediaPlayer::GetPlayState answers with, by name.

namespace lumora {

inline constexpr int kStateUndefined = 0;  // nothing loaded, or the stream failed
inline constexpr int kStateStopped = 1;    // stopped, or played out
inline constexpr int kStatePaused = 2;
inline constexpr int kStatePlaying = 3;
inline constexpr int kStateBuffering = 6;
inline constexpr int kStateOpening = 9;
inline constexpr int kStateReady = 10;  // ready, but not playing

}  // namespace lumora
