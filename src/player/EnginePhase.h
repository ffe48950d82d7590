#pragma once
// Where an audio engine is with the stream it was given, and the play-state code that shows.

namespace lumora {

enum class EnginePhase {
    Empty,    // nothing loaded
    Opening,  // loading; no sample played yet
    Running,  // playing, paused or waiting for data
    Ended,    // played to its end (as many times as the play count says)
    Stopped,  // stopped by Stop
    Failed,   // refused, not found, not audio, connection lost for good
    Foreign,  // in a format this engine leaves to another
};

// The play-state code of `phase`; while Running, `paused` gives 2, else `waiting` 6, else 3.
int PlayStateCode(EnginePhase phase, bool paused, bool waiting);

}  // namespace lumora
