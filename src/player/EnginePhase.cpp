#include "player/EnginePhase.h"

#include "player/PlayerComponent.h"

namespace lumora {

int PlayStateCode(EnginePhase phase, bool paused, bool waiting) {
    switch (phase) {
        case EnginePhase::Empty:
        case EnginePhase::Failed:
            return kPlayStateUndefined;
        case EnginePhase::Ended:
        case EnginePhase::Stopped:
            return kPlayStateStopped;
        case EnginePhase::Opening:
        case EnginePhase::Foreign:
            return kPlayStateTransitioning;
        case EnginePhase::Running:
            break;
    }
    if (paused) return kPlayStatePaused;
    if (waiting) return kPlayStateBuffering;
    return kPlayStatePlaying;
}

}  // namespace lumora
