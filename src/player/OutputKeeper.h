#pragma once
// The sound output the stream engine plays through, kept there over a sound server that goes
// away and comes back. When the device fails or cannot be opened, a silent output that keeps
// time stands in, so the song goes on at its pace, and the device is looked for again about once
// a second and at every Ensure; Missing tells whether the device is wanted but not there.
// Used by the engine's thread alone, but for Missing, which any thread may read.

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumora {

class AudioOutput;

class OutputKeeper {
public:
    // `name` as ChooseAudioOutput takes it; nothing is opened yet.
    explicit OutputKeeper(QByteArray name);
    ~OutputKeeper();
    OutputKeeper(const OutputKeeper&) = delete;
    OutputKeeper& operator=(const OutputKeeper&) = delete;

    // Ready to play at `rate`: the device when it can be had, else the silent stand-in.
    void Ensure(int rate);
    bool Opened() const { return output_ != nullptr; }
    int rate() const;
    // Plays `frames` (interleaved stereo), waiting for room as the device does.
    void Write(const int16_t* samples, size_t frames);
    double Latency();  // seconds written but not yet heard
    void Discard();    // drops what has not been heard yet
    bool Missing() const { return missing_; }

private:
    using Clock = std::chrono::steady_clock;
    bool TryDevice(int rate);
    void StandIn(int rate);

    const QByteArray name_;
    const bool wantsDevice_;
    std::unique_ptr<AudioOutput> output_;
    bool standingIn_ = false;  // output_ is the silent stand-in for a device wanted
    Clock::time_point nextTry_;
    std::atomic<bool> missing_{false};
};

}  // namespace lumora
