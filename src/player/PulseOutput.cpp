/*
 * Plays 16-bit stereo sound through a PulseAudio server using libpulse's simple API.
 * OpenPulseOutput first checks that a server may be listening, then opens a playback stream at the
 * given rate, and returns nullptr if either step fails. Each frame is two channels of two bytes,
 * so Write sends frames * 4 bytes. Close frees the stream before a new Open and in the destructor.
 */
#include <pulse/error.h>
#include <pulse/simple.h>

#include <unistd.h>
#include <QFileInfo>
#include <QString>

#include "player/AudioOutput.h"

namespace lumora {

namespace {

// Whether a PulseAudio server can be there: one named by PULSE_SERVER, or a socket where the
// user's or the system's server listens. Connecting without one would make libpulse start a
// server of its own on a machine where none runs.
bool ServerMayAnswer() {
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) return true;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR the user's socket is looked for under /run/user/<uid>.
    if (runtime.isEmpty()) runtime = QStringLiteral("/run/user/%1").arg(getuid());
    return QFileInfo::exists(runtime + QStringLiteral("/pulse/native")) ||
           QFileInfo::exists(QStringLiteral("/run/pulse/native"));
}

class PulseOutput final : public AudioOutput {
public:
    ~PulseOutput() override { Close(); }

    bool Open(int rate) override {
        // Reopening at a new rate frees the old stream first, so only one is ever held.
        Close();
        const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(rate), 2};
        const uint32_t ahead =
            uint32_t(pa_usec_to_bytes(pa_usec_t(kOutputBufferSeconds * 1e6), &spec));
        pa_buffer_attr attr;
        // The other fields at -1 leave the server's defaults.
        attr.maxlength = uint32_t(-1);
        attr.tlength = ahead;
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "Lumora", PA_STREAM_PLAYBACK, nullptr, "Music", &spec,
                                nullptr, &attr, &error);
        // A failed open leaves rate() at 0.
        rate_ = stream_ ? rate : 0;
        return stream_ != nullptr;
    }
    int rate() const override { return rate_; }

    bool Write(const int16_t* samples, size_t frames) override {
        int error = 0;
        return stream_ && pa_simple_write(stream_, samples, frames * 4, &error) == 0;
    }

    double Latency() override {
        int error = 0;
        const pa_usec_t latency = stream_ ? pa_simple_get_latency(stream_, &error) : 0;
        // pa_simple_get_latency gives (pa_usec_t)-1 on error, which reads as no latency.
        return latency == pa_usec_t(-1) ? 0 : double(latency) / 1e6;
    }

    void Discard() override {
        int error = 0;
        if (stream_) pa_simple_flush(stream_, &error);
    }

private:
    void Close() {
        if (stream_) pa_simple_free(stream_);
        stream_ = nullptr;
    }

    pa_simple* stream_ = nullptr;
    int rate_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenPulseOutput(int rate) {
    if (!ServerMayAnswer()) return nullptr;
    auto output = std::make_unique<PulseOutput>();
    if (!output->Open(rate)) return nullptr;
    return output;
}

}  // namespace lumora
