/*
 * Picks the sound output by name: an empty name tries PulseAudio, then ALSA, and ChooseAudioOutput
 * takes the silent output when neither opens.
 */
#include "player/AudioOutput.h"

namespace lumora {

std::unique_ptr<AudioOutput> OpenSoundDevice(const QByteArray& name, int rate) {
    std::unique_ptr<AudioOutput> output;
    if (name.isEmpty() || name == "pulse") output = OpenPulseOutput(rate);
    // "pulse" never falls back to ALSA here; only an empty name tries both.
    if (!output && (name.isEmpty() || name == "alsa")) output = OpenAlsaOutput(rate);
    return output;
}

std::unique_ptr<AudioOutput> ChooseAudioOutput(const QByteArray& name, int rate) {
    std::unique_ptr<AudioOutput> output = OpenSoundDevice(name, rate);
    return output ? std::move(output) : OpenSilentOutput(rate);
}

}  // namespace lumora
