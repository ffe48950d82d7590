#include "player/StreamSession.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "player/AudioOutput.h"
#include "player/ByteRing.h"
#include "player/Mp3Decoder.h"
#include "player/OutputKeeper.h"
#include "player/StreamReader.h"
#include "player/StreamSniff.h"

namespace lumora {

namespace {

using namespace std::chrono_literals;

// Bytes received ahead of the decoder: half a minute of a 128 kbit/s song.
constexpr size_t kRingBytes = 512 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
// After the sound has stopped for want of data it goes on once this much has come (or the
// stream has ended), so that a slow stream does not stutter frame by frame.
constexpr double kRefillSeconds = 0.25;
constexpr size_t kRefillFloor = 4 * 1024;
// Sound goes to the output in slices of a fortieth of a second at most: about a decoded frame,
// so a replaced song is noticed quickly without waking the sound server more often than frames do.
constexpr size_t kSlicesPerSecond = 40;
// Sound kept after delivery for a pause to give back what it cut off: more than the output and
// a sound server's sink hold together.
constexpr double kHistorySeconds = 0.5;
// Asking the sound server for its latency costs a round trip: the position is worked out after
// every this many deliveries.
constexpr int64_t kDeliveriesPerPosition = 4;

std::chrono::steady_clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

}  // namespace

StreamSession::StreamSession(StreamEngine& engine, uint64_t generation, QByteArray address)
    : engine_(engine),
      decoder_(*engine.decoder_),
      output_(*engine.output_),
      generation_(generation),
      address_(std::move(address)),
      chunk_(kReadChunk),
      dryAt_(Clock::now()) {}

StreamSession::~StreamSession() {
    if (reader_) Retire();
}

bool StreamSession::Current() const {
    return engine_.Current(generation_);
}

void StreamSession::Run() {
    decoder_.SetStreamSize(-1);
    decoder_.Restart();
    OpenReader(0);
    while (Current()) {
        const Commands commands = TakeCommands();
        if (commands.seek) {
            SeekTo(*commands.seek);
            continue;
        }
        if (commands.paused && started_) {
            Hold();
            WaitWhilePaused();
            continue;
        }
        held_ = false;
        if (pending_ || !replay_.empty()) {
            DeliverPending();
            continue;
        }
        const int16_t* samples = nullptr;
        size_t frames = 0;
        const Mp3Decoder::Step step =
            sniffed_ ? decoder_.Decode(&samples, &frames) : Mp3Decoder::Step::NeedMore;
        if (step == Mp3Decoder::Step::Audio) {
            TakeAudio(samples, frames);
            continue;
        }
        // Bytes that are not audio: what came before them is played, then the song ends.
        if (step == Mp3Decoder::Step::Broken) {
            Retire();
            break;
        }
        switch (FeedDecoder(commands.waiting)) {
            case Feed::Fed:
            case Feed::Waiting:
                continue;
            case Feed::Starved:
                NoteStarved(commands.waiting);
                continue;
            case Feed::Foreign:
                Finish(Phase::Foreign);
                return;
            case Feed::Failed:
                Finish(Phase::Failed);
                return;
            case Feed::Ended:
                if (PlayAgain()) continue;
                break;
        }
        break;
    }
    if (!Current()) {
        // Replaced or stopped: what is still queued is not heard.
        output_.Discard();
        return;
    }
    if (reader_) Retire();
    PlayOut();
}

StreamSession::Commands StreamSession::TakeCommands() {
    Commands commands;
    std::lock_guard lock(engine_.mutex_);
    commands.paused = engine_.state_.paused;
    commands.waiting = engine_.state_.waiting;
    if (started_) commands.seek.swap(engine_.seekTarget_);
    return commands;
}

void StreamSession::OpenReader(int64_t offset) {
    if (reader_) Retire();
    ring_ = std::make_shared<ByteRing>(kRingBytes);
    reader_ = StreamReader::Start(address_, offset, ring_);
}

// The reader stops on its own time; the engine joins it once it has.
void StreamSession::Retire() {
    reader_->RequestStop();
    engine_.retired_.push_back(std::move(reader_));
}

void StreamSession::SeekTo(double seconds) {
    const std::optional<Mp3Decoder::SeekPoint> point = decoder_.Seek(seconds);
    if (!point) return;
    OpenReader(point->byteOffset);
    output_.Discard();
    base_ = point->seconds;
    framesOut_ = 0;
    pending_ = nullptr;
    replay_.clear();
    history_.clear();
    held_ = false;
    dryAt_ = Clock::now();
    std::lock_guard lock(engine_.mutex_);
    if (engine_.generation_ == generation_) engine_.state_.position = base_;
}

// Paused: silent at once, rather than once the device has played out its queue. What it had not
// played yet is kept, to be played first when the song goes on, so it resumes where it was heard.
void StreamSession::Hold() {
    if (held_) return;
    held_ = true;
    const int rate = std::max(output_.rate(), 1);
    const double latency = output_.Latency();
    output_.Discard();
    const size_t kept = history_.size() / 2;
    const size_t unheard = std::min(kept, size_t(std::max(latency, 0.0) * rate));
    replay_.insert(replay_.begin(), history_.end() - qsizetype(unheard * 2), history_.end());
    history_.clear();
    framesOut_ = std::max<int64_t>(framesOut_ - int64_t(unheard), 0);
    dryAt_ = Clock::now();
    PublishPosition(0);
}

void StreamSession::WaitWhilePaused() {
    std::unique_lock lock(engine_.mutex_);
    engine_.wake_.wait_for(lock, 50ms);
}

void StreamSession::TakeAudio(const int16_t* samples, size_t frames) {
    const int rate = decoder_.SampleRate();
    if (!started_) {
        started_ = true;
        output_.Ensure(rate);
        PublishInfo(true);
        std::lock_guard lock(engine_.mutex_);
        // Paused while opening: opened, and holding at the start.
        if (engine_.generation_ == generation_ && engine_.state_.paused) {
            engine_.state_.phase = Phase::Running;
        }
    } else if (output_.rate() != rate) {
        // The frames so far were counted at the old rate; what follows counts at the new one.
        base_ += double(framesOut_) / std::max(output_.rate(), 1);
        framesOut_ = 0;
        history_.clear();
        output_.Ensure(rate);
    }
    pending_ = samples;
    pendingFrames_ = frames;
}

void StreamSession::DeliverPending() {
    if (!replay_.empty()) {
        std::vector<int16_t> replay;
        replay.swap(replay_);
        Write(replay.data(), replay.size() / 2);
    } else {
        Write(pending_, pendingFrames_);
        pending_ = nullptr;
    }
    if (announced_ && ++deliveries_ % kDeliveriesPerPosition != 0) return;
    if (!announced_) {
        announced_ = true;
        std::lock_guard lock(engine_.mutex_);
        if (engine_.generation_ == generation_ && engine_.state_.phase == Phase::Opening) {
            engine_.state_.phase = Phase::Running;
        }
    }
    PublishPosition(output_.Latency());
}

// Plays `frames` at the volume now set; the rest is dropped once the song is replaced.
void StreamSession::Write(const int16_t* samples, size_t frames) {
    double gain = 1;
    {
        std::lock_guard lock(engine_.mutex_);
        if (engine_.generation_ != generation_) return;
        // The slider's scale heard as loudness: a cubic curve, as sound systems use.
        gain = engine_.mute_ ? 0 : std::pow(engine_.volume_ / 100.0, 3);
    }
    Remember(samples, frames);
    const int16_t* heard = samples;
    if (gain < 1) {
        scaled_.assign(samples, samples + frames * 2);
        for (int16_t& sample : scaled_)
            sample = int16_t(std::lround(sample * gain));
        heard = scaled_.data();
    }
    // A write blocks until the device has room for all of it: given a decoded frame (26 ms) at
    // once, a song replaced meanwhile would be noticed only after up to two of the server's
    // requests for more. In short slices the replacement is noticed after one at most.
    const int rate = std::max(output_.rate(), 1);
    const size_t slice = std::max(size_t(rate) / kSlicesPerSecond, size_t(1));
    size_t done = 0;
    for (; done < frames; done += slice) {
        if (done > 0 && !Current()) break;
        output_.Write(heard + done * 2, std::min(slice, frames - done));
    }
    done = std::min(done, frames);
    framesOut_ += int64_t(done);
    // The output holds what it was given beyond what it has played, up to its buffer.
    const Clock::time_point now = Clock::now();
    dryAt_ = std::min(std::max(dryAt_, now) + Seconds(double(done) / rate),
                      now + Seconds(kOutputBufferSeconds));
}

void StreamSession::Remember(const int16_t* samples, size_t frames) {
    const size_t keep = size_t(std::max(output_.rate(), 1) * kHistorySeconds) * 2;
    history_.insert(history_.end(), samples, samples + frames * 2);
    // Trimmed in steps, so that the copy is not made at every delivery.
    if (history_.size() > keep * 2)
        history_.erase(history_.begin(), history_.end() - qsizetype(keep));
}

StreamSession::Feed StreamSession::FeedDecoder(bool waiting) {
    if (waiting && !Refilled()) {
        std::this_thread::sleep_for(20ms);
        return Feed::Waiting;
    }
    const size_t got = ring_->Read(chunk_.data(), chunk_.size(), 20);
    if (!sizeKnown_ && reader_->TotalSize() > 0) {
        sizeKnown_ = true;
        decoder_.SetStreamSize(reader_->TotalSize());
    }
    if (got > 0) {
        if (sniffed_) {
            decoder_.Feed(chunk_.data(), got);
            return Feed::Fed;
        }
        head_.append(chunk_.data(), qsizetype(got));
        if (head_.size() < kSniffBytes && !reader_->Done()) return Feed::Fed;
    }
    if (!sniffed_ && (got > 0 || reader_->Done())) {
        if (IsOtherAudioFormat(head_)) return Feed::Foreign;
        sniffed_ = true;
        decoder_.Feed(head_.constData(), size_t(head_.size()));
        head_.clear();
        return Feed::Fed;
    }
    if (reader_->Done() && ring_->Size() == 0)
        return decoder_.HasAudio() ? Feed::Ended : Feed::Failed;
    return Feed::Starved;
}

// Waiting for data: whether enough has come to go on with, reported as buffering progress.
bool StreamSession::Refilled() {
    const double bytesPerSecond = std::max(decoder_.Bitrate() / 8, 1.0);
    const size_t refill = std::max(kRefillFloor, size_t(bytesPerSecond * kRefillSeconds));
    const size_t have = ring_->Size();
    const bool enough = have >= refill || reader_->Done();
    std::lock_guard lock(engine_.mutex_);
    if (engine_.generation_ == generation_) {
        engine_.state_.bufferingProgress = enough ? 100 : int(have * 100 / refill);
        if (enough) engine_.state_.waiting = false;
    }
    return enough;
}

// Nothing to decode: once the output has played all it was given, the song waits for the network.
void StreamSession::NoteStarved(bool waiting) {
    if (!started_ || waiting || Clock::now() < dryAt_) return;
    std::lock_guard lock(engine_.mutex_);
    if (engine_.generation_ == generation_ && engine_.state_.phase == Phase::Running) {
        engine_.state_.waiting = true;
        engine_.state_.bufferingProgress = 0;
        ++engine_.state_.bufferingCount;
    }
}

// At the end of the stream: from the start again while the play count asks for more, the end of
// this pass still being heard meanwhile.
bool StreamSession::PlayAgain() {
    PublishInfo(true);  // an ID3v1 tag at the end
    {
        std::lock_guard lock(engine_.mutex_);
        if (passes_ >= engine_.playCount_) return false;
    }
    ++passes_;
    OpenReader(0);
    decoder_.Restart();
    sniffed_ = false;
    // Until the end of the last pass has been heard, the position reads 0.
    base_ = 0;
    framesOut_ = 0;
    history_.clear();
    return true;
}

// Played out: waits until the last sample has been heard. The wait is worked out once: a sound
// server may go on reporting its sink's own latency once the stream has run dry.
void StreamSession::PlayOut() {
    const Clock::time_point heard = Clock::now() + Seconds(output_.Latency());
    while (Current() && Clock::now() < heard) {
        PublishPosition(output_.Latency());
        std::this_thread::sleep_for(20ms);
    }
    Finish(decoder_.HasAudio() ? Phase::Ended : Phase::Failed);
}

// What the session ends in, published unless a command has moved on meanwhile.
void StreamSession::Finish(Phase phase) {
    std::lock_guard lock(engine_.mutex_);
    if (engine_.generation_ != generation_) return;
    StreamEngine::Snapshot& state = engine_.state_;
    state.phase = phase;
    state.paused = false;
    state.waiting = false;
    state.position = 0;
}

void StreamSession::PublishPosition(double latency) {
    const double rate = std::max(output_.rate(), 1);
    const double position = std::max(base_ + framesOut_ / rate - latency, base_);
    std::lock_guard lock(engine_.mutex_);
    if (engine_.generation_ == generation_ && engine_.state_.phase == Phase::Running) {
        engine_.state_.position = std::max(position, 0.0);
    }
}

void StreamSession::PublishInfo(bool withTags) {
    const std::optional<StreamTags> tags =
        withTags ? decoder_.TakeTags() : std::optional<StreamTags>();
    std::lock_guard lock(engine_.mutex_);
    if (engine_.generation_ != generation_) return;
    MediaInfo& info = engine_.state_.info;
    if (decoder_.HasAudio()) {
        info.duration = decoder_.Duration();
        info.bitrate = decoder_.Bitrate();
        info.format = decoder_.Format();
    }
    if (tags) {
        info.title = tags->title;
        info.author = tags->artist;
        info.copyright = tags->copyright;
    }
}

}  // namespace lumora
