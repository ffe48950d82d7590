/*
 * The owning thread's side of the engine, and its worker loop. Each command takes mutex_, changes
 * state_ or generation_, and wakes the worker. Raising generation_ makes the running StreamSession
 * fail Current, so it stops writing and leaves the state alone. Run opens the output when asked,
 * runs one session for each new generation whose phase is Opening, and otherwise waits up to 200
 * ms and then joins readers that have finished.
 */
#include "player/StreamEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "player/Mp3Decoder.h"
#include "player/OutputKeeper.h"
#include "player/PlayerComponent.h"
#include "player/PlayerUrl.h"
#include "player/StreamReader.h"
#include "player/StreamSession.h"

namespace lumora {

namespace {

using namespace std::chrono_literals;

// The rate the output is prepared at before any song says its own (that of nearly every MP3).
constexpr int kUsualRate = 44100;

// Only these two phases have a session that Pause, Stop, Position and seeking can act on.
bool Active(EnginePhase phase) {
    return phase == EnginePhase::Opening || phase == EnginePhase::Running;
}

}  // namespace

StreamEngine::StreamEngine(QByteArray outputName)
    : outputName_(std::move(outputName)), output_(std::make_unique<OutputKeeper>(outputName_)) {
    thread_ = std::thread([this] { Run(); });
}

StreamEngine::~StreamEngine() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        // The raised generation ends the running session, so the join does not wait for the song
        // to end.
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

void StreamEngine::Load(const QByteArray& url) {
    url_ = url;
    // A fresh object, so whoever holds the previous song's pointer keeps its info unchanged.
    media_ = std::make_shared<MediaInfo>();
    const std::optional<QByteArray> address = PlayableAddress(url);
    // A refused url gives an empty address, which Start turns into Failed.
    Start(address.value_or(QByteArray()));
}

// Starts `address` from its beginning in place of what plays; empty: the address was refused,
// and nothing plays.
void StreamEngine::Start(const QByteArray& address) {
    pausedHere_ = false;
    {
        std::lock_guard lock(mutex_);
        // A new generation both retires the previous session and lets Run's check start a new one.
        ++generation_;
        seekTarget_.reset();
        address_ = address;
        state_ = Snapshot{};
        if (address.isEmpty()) {
            state_.phase = Phase::Failed;
        } else {
            state_.phase = Phase::Opening;
        }
    }
    wake_.notify_all();
}

void StreamEngine::Refuse() {
    std::lock_guard lock(mutex_);
    // The raised generation keeps the Foreign stream's session from publishing over Failed.
    ++generation_;
    state_ = Snapshot{};
    state_.phase = Phase::Failed;
}

StreamEngine::Snapshot StreamEngine::Poll() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void StreamEngine::Drain() {
    const Snapshot snapshot = Poll();
    // A Foreign or Empty phase leaves the media object as it was.
    if (snapshot.phase != Phase::Empty && snapshot.phase != Phase::Foreign) *media_ = snapshot.info;
}

bool StreamEngine::Foreign() {
    return Poll().phase == Phase::Foreign;
}

bool StreamEngine::OutputMissing() {
    return output_->Missing();
}

int StreamEngine::PlayState() {
    Drain();
    const Snapshot snapshot = Poll();
    return PlayStateCode(snapshot.phase, snapshot.paused, snapshot.waiting);
}

QByteArray StreamEngine::Status() {
    const int state = PlayState();
    const Phase phase = Poll().phase;
    return PlayStatusText(state, phase == Phase::Ended, phase == Phase::Failed,
                          BufferingProgress());
}

void StreamEngine::Play() {
    Drain();
    const Phase phase = Poll().phase;
    // A paused song goes on where it is; an ended, stopped or failed one starts again from the
    // beginning.
    if (Active(phase)) {
        pausedHere_ = false;
        {
            std::lock_guard lock(mutex_);
            state_.paused = false;
        }
        wake_.notify_all();
    } else if (phase != Phase::Empty) {
        // From the beginning, as the same stream: what the media object says stays valid.
        Start(PlayableAddress(url_).value_or(QByteArray()));
    }
}

void StreamEngine::Pause() {
    Drain();
    std::lock_guard lock(mutex_);
    if (!Active(state_.phase)) return;
    // The position holds where the pause found it.
    if (!pausedHere_) pausedAt_ = state_.position;
    pausedHere_ = true;
    state_.paused = true;
}

void StreamEngine::Stop() {
    Drain();
    pausedHere_ = false;
    std::lock_guard lock(mutex_);
    if (!Active(state_.phase)) return;
    // The session sees the new generation and drops what the output still has queued.
    ++generation_;
    state_.phase = Phase::Stopped;
    state_.paused = false;
    state_.waiting = false;
    state_.position = 0;
}

double StreamEngine::Position() {
    Drain();
    const Snapshot snapshot = Poll();
    if (!Active(snapshot.phase)) return 0;
    // While paused from here, the position held at the pause is reported, not the session's.
    if (pausedHere_ && snapshot.paused) return pausedAt_;
    return snapshot.position;
}

void StreamEngine::SetPosition(double seconds) {
    Drain();
    if (!std::isfinite(seconds)) return;
    {
        std::lock_guard lock(mutex_);
        // Seeks count only while Running; a negative target becomes 0, so -3 seeks to the start.
        if (state_.phase != Phase::Running) return;
        seekTarget_ = std::max(seconds, 0.0);
    }
    // A seek while paused also moves the held position.
    if (pausedHere_) pausedAt_ = std::max(seconds, 0.0);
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
    // Counts below 1 are ignored, so at least one pass plays.
    if (count < 1) return;
    std::lock_guard lock(mutex_);
    playCount_ = count;
}

int StreamEngine::BufferingCount() {
    return Poll().bufferingCount;
}

int StreamEngine::BufferingProgress() {
    const Snapshot snapshot = Poll();
    if (!Active(snapshot.phase)) return 0;
    // Playing without waiting for data counts as fully buffered.
    if (snapshot.phase == Phase::Running && !snapshot.waiting) return 100;
    return snapshot.bufferingProgress;
}

bool StreamEngine::Current(uint64_t generation) const {
    std::lock_guard lock(mutex_);
    // Once quit_ is set, no generation is current.
    return generation_ == generation && !quit_;
}

void StreamEngine::Run() {
    decoder_ = std::make_unique<Mp3Decoder>();
    std::unique_lock lock(mutex_);
    uint64_t played = 0;  // the generation last played
    while (!quit_) {
        if (wantOutput_ && !output_->Opened()) {
            // The output is opened without the lock, since it may wait on the sound server; the
            // loop then checks quit_ again.
            lock.unlock();
            output_->Ensure(kUsualRate);
            lock.lock();
            continue;
        }
        // Comparing with played runs each generation at most once.
        if (state_.phase == Phase::Opening && played != generation_) {
            played = generation_;
            const QByteArray address = address_;
            lock.unlock();
            // The session takes mutex_ itself as it needs it.
            StreamSession(*this, played, address).Run();
            Reap(false);
            lock.lock();
            continue;
        }
        // The timeout lets finished readers be joined even when no command wakes the loop.
        wake_.wait_for(lock, 200ms);
        if (!retired_.empty()) {
            lock.unlock();
            Reap(false);
            lock.lock();
        }
    }
    lock.unlock();
    // Waits for every remaining reader, then closes the output on this thread.
    Reap(true);
    output_.reset();
}

void StreamEngine::Reap(bool all) {
    std::erase_if(retired_, [all](const std::unique_ptr<StreamReader>& reader) {
        // Erasing a reader destroys it, and its destructor joins its thread.
        return all || reader->Done();
    });
}

}  // namespace lumora
