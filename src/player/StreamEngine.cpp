#include "player/StreamEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "player/AudioOutput.h"
#include "player/ByteRing.h"
#include "player/Mp3Decoder.h"
#include "player/StreamReader.h"
#include "player/StreamSniff.h"

namespace lumora {

namespace {

using namespace std::chrono_literals;

// Bytes received ahead of the decoder: half a minute of a 128 kbit/s song.
constexpr size_t kRingBytes = 512 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
// The rate the output is prepared at before any song says its own (that of nearly every MP3).
constexpr int kUsualRate = 44100;
// After the sound has stopped for want of data it goes on once this much has come (or the
// stream has ended), so that a slow stream does not stutter frame by frame.
constexpr double kRefillSeconds = 0.25;
constexpr size_t kRefillFloor = 4 * 1024;
// Sound goes to the output in slices of a fortieth of a second at most: about a decoded frame,
// so a replaced song is noticed quickly without waking the sound server more often than frames do.
constexpr size_t kSlicesPerSecond = 40;

}  // namespace

StreamEngine::StreamEngine(QByteArray outputName) : outputName_(std::move(outputName)) {
    thread_ = std::thread([this] { Run(); });
}

StreamEngine::~StreamEngine() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        ++generation_;
    }
    wake_.notify_all();
    thread_.join();
}

void StreamEngine::PrepareOutput() {
    {
        std::lock_guard lock(mutex_);
        wantOutput_ = true;
    }
    wake_.notify_all();
}

void StreamEngine::Load(const QByteArray& address) {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        address_ = address;
        seekTarget_.reset();
        state_ = Snapshot{Phase::Opening, false, false, 0, 0, 0, {}};
    }
    wake_.notify_all();
}

void StreamEngine::Clear() {
    std::lock_guard lock(mutex_);
    ++generation_;
    state_ = Snapshot{};
}

void StreamEngine::Play() {
    {
        std::lock_guard lock(mutex_);
        state_.paused = false;
    }
    wake_.notify_all();
}

void StreamEngine::Pause() {
    std::lock_guard lock(mutex_);
    if (state_.phase == Phase::Opening || state_.phase == Phase::Running) state_.paused = true;
}

void StreamEngine::Stop() {
    std::lock_guard lock(mutex_);
    if (state_.phase != Phase::Opening && state_.phase != Phase::Running) return;
    ++generation_;
    state_.phase = Phase::Stopped;
    state_.paused = false;
    state_.waiting = false;
    state_.position = 0;
}

void StreamEngine::Seek(double seconds) {
    {
        std::lock_guard lock(mutex_);
        if (state_.phase != Phase::Running) return;
        seekTarget_ = std::max(seconds, 0.0);
    }
    wake_.notify_all();
}

void StreamEngine::SetVolume(int volume) {
    std::lock_guard lock(mutex_);
    volume_ = std::clamp(volume, 0, 100);
}

void StreamEngine::SetMute(bool mute) {
    std::lock_guard lock(mutex_);
    mute_ = mute;
}

void StreamEngine::SetPlayCount(int count) {
    std::lock_guard lock(mutex_);
    playCount_ = std::max(count, 1);
}

StreamEngine::Snapshot StreamEngine::Poll() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool StreamEngine::Current(uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return generation_ == generation && !quit_;
}

void StreamEngine::Run() {
    decoder_ = std::make_unique<Mp3Decoder>();
    std::unique_lock lock(mutex_);
    uint64_t played = 0;  // the generation last played
    while (!quit_) {
        if (wantOutput_ && !output_) {
            lock.unlock();
            EnsureOutput(kUsualRate);
            lock.lock();
            continue;
        }
        if (state_.phase == Phase::Opening && played != generation_) {
            played = generation_;
            const QByteArray address = address_;
            lock.unlock();
            PlaySession(played, address);
            Reap(false);
            lock.lock();
            continue;
        }
        wake_.wait_for(lock, 200ms);
        if (!retired_.empty()) {
            lock.unlock();
            Reap(false);
            lock.lock();
        }
    }
    lock.unlock();
    Reap(true);
    output_.reset();
}

void StreamEngine::Reap(bool all) {
    std::erase_if(retired_, [all](const std::unique_ptr<StreamReader>& reader) {
        return all || reader->Done();
    });
}

void StreamEngine::EnsureOutput(int rate) {
    if (output_ && output_->rate() == rate) return;
    if (output_ && output_->Open(rate)) return;
    output_ = ChooseAudioOutput(outputName_, rate);
}

// Plays `frames` at the volume now set, the rest dropped once the song is replaced; false when
// the output refuses them.
bool StreamEngine::Deliver(uint64_t generation, const int16_t* samples, size_t frames) {
    double gain = 1;
    {
        std::lock_guard lock(mutex_);
        if (generation_ != generation) return true;
        // The slider's scale heard as loudness: a cubic curve, as sound systems use.
        gain = mute_ ? 0 : std::pow(volume_ / 100.0, 3);
    }
    if (gain < 1) {
        scaled_.assign(samples, samples + frames * 2);
        for (int16_t& sample : scaled_)
            sample = int16_t(std::lround(sample * gain));
        samples = scaled_.data();
    }
    // A write blocks until the device has room for all of it: given a decoded frame (26 ms) at
    // once, a song replaced meanwhile would be noticed only after up to two of the server's
    // requests for more. In short slices the replacement is noticed after one at most.
    const size_t slice = std::max(size_t(output_->rate()) / kSlicesPerSecond, size_t(1));
    for (size_t done = 0; done < frames; done += slice) {
        if (done > 0 && !Current(generation)) return true;
        if (!output_->Write(samples + done * 2, std::min(slice, frames - done))) return false;
    }
    return true;
}

void StreamEngine::PlaySession(uint64_t generation, const QByteArray& address) {
    auto ring = std::make_shared<ByteRing>(kRingBytes);
    std::unique_ptr<StreamReader> reader = StreamReader::Start(address, 0, ring);
    decoder_->SetStreamSize(-1);
    decoder_->Restart();

    QByteArray head;  // the first bytes, until the format is known
    bool sniffed = false;
    bool started = false;  // the first frame has been decoded
    bool sizeKnown = false;
    int passes = 1;
    double base = 0;         // seconds at which the frames counted below start
    int64_t framesOut = 0;   // frames given to the output since `base`
    bool announced = false;  // the first samples are out: the state says playing
    int64_t delivered = 0;   // frames delivered, for how often the position is worked out
    const int16_t* pending = nullptr;
    size_t pendingFrames = 0;
    std::vector<char> chunk(kReadChunk);

    // What the session ends in, published unless a command has moved on meanwhile.
    auto finish = [&](Phase phase) {
        std::lock_guard lock(mutex_);
        if (generation_ != generation) return;
        state_.phase = phase;
        state_.paused = false;
        state_.waiting = false;
        state_.position = 0;
    };
    auto publishPosition = [&] {
        const double latency = output_ ? output_->Latency() : 0;
        const double rate = output_ ? output_->rate() : kUsualRate;
        const double position = std::max(base + framesOut / rate - latency, base > 0 ? base : 0.0);
        std::lock_guard lock(mutex_);
        if (generation_ == generation && state_.phase == Phase::Running) {
            state_.position = std::max(position, 0.0);
        }
    };
    auto publishInfo = [&](bool withTags) {
        const std::optional<StreamTags> tags =
            withTags ? decoder_->TakeTags() : std::optional<StreamTags>();
        std::lock_guard lock(mutex_);
        if (generation_ != generation) return;
        MediaInfo& info = state_.info;
        if (decoder_->HasAudio()) {
            info.duration = decoder_->Duration();
            info.bitrate = decoder_->Bitrate();
            info.format = decoder_->Format();
        }
        if (tags) {
            info.title = tags->title;
            info.author = tags->artist;
            info.copyright = tags->copyright;
        }
    };
    auto retire = [&] {
        reader->RequestStop();
        retired_.push_back(std::move(reader));
    };

    while (Current(generation)) {
        bool paused = false;
        std::optional<double> seek;
        bool waiting = false;
        {
            std::lock_guard lock(mutex_);
            paused = state_.paused;
            waiting = state_.waiting;
            if (started) seek.swap(seekTarget_);
        }
        if (seek) {
            if (const auto point = decoder_->Seek(*seek)) {
                retire();
                ring = std::make_shared<ByteRing>(kRingBytes);
                reader = StreamReader::Start(address, point->byteOffset, ring);
                output_->Discard();
                base = point->seconds;
                framesOut = 0;
                pending = nullptr;
                std::lock_guard lock(mutex_);
                if (generation_ == generation) state_.position = base;
            }
            continue;
        }
        if (paused && started) {
            publishPosition();
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, 50ms);
            continue;
        }
        if (pending) {
            // A device that fails (a sound server gone) leaves the song going on in silence.
            if (!Deliver(generation, pending, pendingFrames)) {
                output_ = OpenSilentOutput(decoder_->SampleRate());
            }
            framesOut += int64_t(pendingFrames);
            pending = nullptr;
            // Asking the sound server for its latency costs a round trip: a few times a second.
            if (announced && ++delivered % 4 != 0) continue;
            if (!announced) {
                announced = true;
                std::lock_guard lock(mutex_);
                if (generation_ == generation && state_.phase == Phase::Opening) {
                    state_.phase = Phase::Running;
                }
            }
            publishPosition();
            continue;
        }

        const int16_t* samples = nullptr;
        size_t frames = 0;
        const Mp3Decoder::Step step =
            sniffed ? decoder_->Decode(&samples, &frames) : Mp3Decoder::Step::NeedMore;
        if (step == Mp3Decoder::Step::Audio) {
            if (!started) {
                started = true;
                EnsureOutput(decoder_->SampleRate());
                publishInfo(true);
                std::lock_guard lock(mutex_);
                // Paused while opening: opened, and holding at the start.
                if (generation_ == generation && state_.paused) state_.phase = Phase::Running;
            } else if (output_->rate() != decoder_->SampleRate()) {
                EnsureOutput(decoder_->SampleRate());
            }
            pending = samples;
            pendingFrames = frames;
            continue;
        }
        if (step == Mp3Decoder::Step::Broken) {
            // Bytes that are not audio: what came before them is played, then the song ends.
            retire();
            break;
        }

        // The decoder wants more.
        if (waiting) {
            const double bytesPerSecond = std::max(decoder_->Bitrate() / 8, 1.0);
            const size_t refill = std::max(kRefillFloor, size_t(bytesPerSecond * kRefillSeconds));
            const size_t have = ring->Size();
            const bool enough = have >= refill || reader->Done();
            std::lock_guard lock(mutex_);
            if (generation_ == generation) {
                state_.bufferingProgress = enough ? 100 : int(have * 100 / refill);
                if (enough) state_.waiting = false;
            }
            if (!enough) {
                std::this_thread::sleep_for(20ms);
                continue;
            }
        }
        const size_t got = ring->Read(chunk.data(), chunk.size(), 20);
        if (!sizeKnown && reader->TotalSize() > 0) {
            sizeKnown = true;
            decoder_->SetStreamSize(reader->TotalSize());
        }
        if (got > 0) {
            if (sniffed) {
                decoder_->Feed(chunk.data(), got);
                continue;
            }
            head.append(chunk.data(), qsizetype(got));
            if (head.size() < kSniffBytes && !reader->Done()) continue;
        }
        if (!sniffed && (got > 0 || reader->Done())) {
            if (IsOtherAudioFormat(head)) {
                retire();
                finish(Phase::Foreign);
                return;
            }
            sniffed = true;
            decoder_->Feed(head.constData(), size_t(head.size()));
            head.clear();
            continue;
        }
        if (reader->Done() && ring->Size() == 0) {
            if (!decoder_->HasAudio()) {
                finish(Phase::Failed);
                return;
            }
            publishInfo(true);  // an ID3v1 tag at the end
            bool again = false;
            {
                std::lock_guard lock(mutex_);
                again = passes < playCount_;
            }
            if (!again) break;
            // The next time round, from the start, while the end of this one is still heard.
            ++passes;
            retire();
            ring = std::make_shared<ByteRing>(kRingBytes);
            reader = StreamReader::Start(address, 0, ring);
            decoder_->Restart();
            sniffed = false;
            // Until the end of the last time round has been heard, the position reads 0.
            base = 0;
            framesOut = 0;
            continue;
        }
        // Starved: once the output has run dry the song is waiting for the network.
        if (started && !waiting && output_->Latency() < 0.02) {
            std::lock_guard lock(mutex_);
            if (generation_ == generation && state_.phase == Phase::Running) {
                state_.waiting = true;
                state_.bufferingProgress = 0;
                ++state_.bufferingCount;
            }
        }
    }

    if (!Current(generation)) {
        // Replaced or stopped: what is still queued is not heard.
        if (output_) output_->Discard();
        if (reader) retire();
        return;
    }
    // Played out: wait until the last sample has been heard. The wait is worked out once: a
    // sound server may go on reporting its sink's own latency once the stream has run dry.
    const auto heard = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(output_ ? output_->Latency() : 0));
    while (Current(generation) && std::chrono::steady_clock::now() < heard) {
        publishPosition();
        std::this_thread::sleep_for(20ms);
    }
    if (reader) retire();
    if (Current(generation)) finish(decoder_->HasAudio() ? Phase::Ended : Phase::Failed);
}

}  // namespace lumora
