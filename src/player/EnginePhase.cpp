/*
 * Maps an engine phase to a play-state code. Only Running looks at the flags: paused ranks before
 * waiting, so a paused stream that is short of data reads as paused.
 */
#include "player/EnginePhase.h"

#include "player/PlayerComponent.h"

namespace lumora {

int PlayStateCode(EnginePhase phase, bool paused, bool waiting) {
    switch (phase) {
        case EnginePhase::Empty:
        case EnginePhase::Failed:
            return kStateUndefined;
        case EnginePhase::Ended:
        case EnginePhase::Stopped:
            return kStateStopped;
        case EnginePhase::Opening:
        case EnginePhase::Foreign:
            return kStateOpening;
        case EnginePhase::Running:
            break;
    }
    if (paused) return kStatePaused;
    if (waiting) return kStateBuffering;
    return kStatePlaying;
}

}  // namespace lumora
