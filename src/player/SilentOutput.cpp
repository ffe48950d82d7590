#include <algorithm>
#include <chrono>
#include <thread>

#include "player/AudioOutput.h"

namespace lumora {

namespace {

using Clock = std::chrono::steady_clock;

// Plays nothing but takes sound at the rate a device would, so that positions and the end of a
// song come at their time on a machine without sound.
class SilentOutput final : public AudioOutput {
public:
    bool Open(int rate) override {
        rate_ = rate;
        Discard();
        return rate > 0;
    }
    int rate() const override { return rate_; }

    bool Write(const int16_t*, size_t frames) override {
        Catch();
        queuedUntil_ += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(frames) / rate_));
        const auto ready = queuedUntil_ - std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(kOutputBufferSeconds));
        std::this_thread::sleep_until(ready);
        return true;
    }

    double Latency() override {
        Catch();
        return std::chrono::duration<double>(queuedUntil_ - Clock::now()).count();
    }

    void Discard() override { queuedUntil_ = Clock::now(); }

private:
    // After an underrun the queue starts from now, as a device's would.
    void Catch() { queuedUntil_ = std::max(queuedUntil_, Clock::now()); }

    int rate_ = 0;
    Clock::time_point queuedUntil_ = Clock::now();
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSilentOutput(int rate) {
    auto output = std::make_unique<SilentOutput>();
    output->Open(rate);
    return output;
}

}  // namespace lumora
