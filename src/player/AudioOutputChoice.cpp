#include "player/AudioOutput.h"

namespace lumora {

std::unique_ptr<AudioOutput> ChooseAudioOutput(const QByteArray& name, int rate) {
    if (name == "null") return OpenSilentOutput(rate);
    if (auto pulse = OpenPulseOutput(rate)) return pulse;
    if (auto alsa = OpenAlsaOutput(rate)) return alsa;
    return OpenSilentOutput(rate);
}

}  // namespace lumora
