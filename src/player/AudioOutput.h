#pragma once
// Where decoded sound goes: interleaved signed 16-bit stereo at a given rate. Implementations:
// a PulseAudio stream (also PipeWire through pipewire-pulse), an ALSA device, and a silent
// output that only keeps time. Used by the engine's thread alone; Write may block until the
// device has room, for about the length of the data it is given.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumora {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Makes the device ready for `rate` frames per second; false when it cannot play.
    virtual bool Open(int rate) = 0;
    virtual int rate() const = 0;
    virtual bool Write(const int16_t* samples, size_t frames) = 0;
    // Seconds of sound written but not yet heard.
    virtual double Latency() = 0;
    // Drops what has been written but not yet heard.
    virtual void Discard() = 0;
};

// The output the engine plays through. `name` empty: the PulseAudio server when one answers,
// else ALSA's default device, else the silent output. "pulse" or "alsa": that one, else the
// silent output. "null" (or any other name): the silent output.
std::unique_ptr<AudioOutput> ChooseAudioOutput(const QByteArray& name, int rate);
// The same without the silent output: nullptr when no server or device answers.
std::unique_ptr<AudioOutput> OpenSoundDevice(const QByteArray& name, int rate);

std::unique_ptr<AudioOutput> OpenPulseOutput(int rate);  // nullptr when no server answers
std::unique_ptr<AudioOutput> OpenAlsaOutput(int rate);   // nullptr when there is no device
std::unique_ptr<AudioOutput> OpenSilentOutput(int rate);

// Sound written ahead of what is heard: long enough to ride over a busy moment of a loaded
// machine, short enough that pause and volume take effect at once.
inline constexpr double kOutputBufferSeconds = 0.2;

}  // namespace lumora
