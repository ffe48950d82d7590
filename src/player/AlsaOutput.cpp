/*
 * Plays the engine's interleaved 16-bit stereo through ALSA's "default" playback device, with
 * about kOutputBufferSeconds of sound queued ahead. OpenAlsaOutput builds the output and returns
 * nullptr when the device will not open or take the format; Open closes any earlier device first.
 * Once the device is closed, Write fails, Latency reads 0 and Discard does nothing.
 */
#include <alsa/asoundlib.h>

#include "player/AudioOutput.h"

namespace lumora {

namespace {

// ALSA reports a missing card on standard error by itself; the player fails silently instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput final : public AudioOutput {
public:
    ~AlsaOutput() override { Close(); }

    bool Open(int rate) override {
        Close();
        snd_lib_error_set_handler(&QuietAlsa);
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            pcm_ = nullptr;
            return false;
        }
        // Two channels, ALSA allowed to resample (the 1), and the latency in microseconds: 0.2 s
        // asks for 200000.
        if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                               unsigned(rate), 1, unsigned(kOutputBufferSeconds * 1e6)) < 0) {
            Close();
            return false;
        }
        rate_ = rate;
        return true;
    }
    int rate() const override { return rate_; }

    bool Write(const int16_t* samples, size_t frames) override {
        while (pcm_ && frames > 0) {
            snd_pcm_sframes_t done = snd_pcm_writei(pcm_, samples, frames);
            // A recovered error (an underrun, for one) gives 0, so the same frames are written
            // again; what recover cannot mend ends the write.
            if (done < 0) done = snd_pcm_recover(pcm_, int(done), 1);
            if (done < 0) return false;
            // The counts are frames of two samples each: 100 frames written move the pointer 200
            // samples on.
            samples += done * 2;
            frames -= size_t(done);
        }
        return pcm_ != nullptr;
    }

    double Latency() override {
        snd_pcm_sframes_t delay = 0;
        if (!pcm_ || snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return 0;
        // A delay of 8820 frames at 44100 frames per second reads as 0.2 s.
        return double(delay) / rate_;
    }

    void Discard() override {
        if (!pcm_) return;
        snd_pcm_drop(pcm_);
        // Dropping leaves the device stopped; preparing it lets the next Write start playing
        // again.
        snd_pcm_prepare(pcm_);
    }

private:
    void Close() {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
        rate_ = 0;
    }

    snd_pcm_t* pcm_ = nullptr;
    int rate_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenAlsaOutput(int rate) {
    auto output = std::make_unique<AlsaOutput>();
    if (!output->Open(rate)) return nullptr;
    return output;
}

}  // namespace lumora
