#include "player/OutputKeeper.h"

#include "player/AudioOutput.h"

namespace lumora {

namespace {

// How often a device that has gone is looked for while the song goes on in silence: often
// enough that a restarted sound server is heard again within about a second, seldom enough that
// the attempts (a socket or an ALSA open) cost nothing.
constexpr auto kRetryPeriod = std::chrono::seconds(1);

}  // namespace

OutputKeeper::OutputKeeper(QByteArray name)
    : name_(std::move(name)),
      wantsDevice_(name_.isEmpty() || name_ == "pulse" || name_ == "alsa") {}

OutputKeeper::~OutputKeeper() = default;

int OutputKeeper::rate() const {
    return output_ ? output_->rate() : 0;
}

void OutputKeeper::Ensure(int rate) {
    if (output_ && !standingIn_) {
        if (output_->rate() == rate || output_->Open(rate)) return;
    }
    if (!TryDevice(rate)) StandIn(rate);
}

bool OutputKeeper::TryDevice(int rate) {
    nextTry_ = Clock::now() + kRetryPeriod;
    if (!wantsDevice_) return false;
    std::unique_ptr<AudioOutput> device = OpenSoundDevice(name_, rate);
    if (!device) return false;
    output_ = std::move(device);
    standingIn_ = false;
    missing_ = false;
    return true;
}

void OutputKeeper::StandIn(int rate) {
    if (!standingIn_ || !output_ || output_->rate() != rate) output_ = OpenSilentOutput(rate);
    standingIn_ = wantsDevice_;
    missing_ = wantsDevice_;
}

void OutputKeeper::Write(const int16_t* samples, size_t frames) {
    if (!output_) Ensure(44100);
    const int rate = output_->rate();
    if (standingIn_ && Clock::now() >= nextTry_) TryDevice(rate);
    if (output_->Write(samples, frames)) return;
    // The device has gone (a sound server stopped): once more at once, for a server that came
    // straight back, else the stand-in keeps the song's time until the device is found again.
    if (!TryDevice(rate)) StandIn(rate);
    output_->Write(samples, frames);
}

double OutputKeeper::Latency() {
    return output_ ? output_->Latency() : 0;
}

void OutputKeeper::Discard() {
    if (output_) output_->Discard();
}

}  // namespace lumora
