#include "player/PlayerEngine.h"

#include <algorithm>
#include <cmath>

#include "player/MpvEngine.h"
#include "player/PlayerComponent.h"
#include "player/PlayerUrl.h"
#include "player/StreamEngine.h"

namespace lumora {

namespace {

using Phase = StreamEngine::Phase;

bool Active(Phase phase) {
    return phase == Phase::Opening || phase == Phase::Running;
}

}  // namespace

std::shared_ptr<PlayerEngine> PlayerEngine::Create(const QByteArray& audioOutput) {
    return std::shared_ptr<PlayerEngine>(new PlayerEngine(audioOutput));
}

PlayerEngine::PlayerEngine(const QByteArray& audioOutput)
    : audioOutput_(audioOutput), stream_(std::make_unique<StreamEngine>(audioOutput)) {}

PlayerEngine::~PlayerEngine() = default;

void PlayerEngine::PrepareOutput() {
    stream_->PrepareOutput();
}

void PlayerEngine::Load(const QByteArray& url) {
    url_ = url;
    media_ = std::make_shared<MediaInfo>();
    Start();
}

// Starts url_ from its beginning in place of whatever plays. A refused address stops playback.
void PlayerEngine::Start() {
    pausedHere_ = false;
    refused_ = false;
    if (onMpv_) mpv_->Stop();
    onMpv_ = false;
    const std::optional<QByteArray> address = PlayableAddress(url_);
    if (!address) {
        stream_->Clear();
        refused_ = true;
        return;
    }
    stream_->Load(*address);
}

void PlayerEngine::Drain() {
    if (onMpv_) {
        mpv_->Drain();
        *media_ = *mpv_->CurrentMedia();
        return;
    }
    const StreamEngine::Snapshot snapshot = stream_->Poll();
    if (snapshot.phase == Phase::Foreign) {
        HandToMpv();
    } else if (snapshot.phase != Phase::Empty) {
        *media_ = snapshot.info;
    }
}

// The stream is in a format the own engine does not play: libmpv plays it, when it can be had.
bool PlayerEngine::HandToMpv() {
    stream_->Clear();
    if (!mpv_) mpv_ = MpvEngine::Create(audioOutput_);
    if (!mpv_) {
        refused_ = true;
        return false;
    }
    mpv_->SetVolume(volume_);
    mpv_->SetMute(mute_);
    mpv_->SetPlayCount(playCount_);
    mpv_->Load(url_);
    onMpv_ = true;
    if (pausedHere_) mpv_->Pause();
    *media_ = *mpv_->CurrentMedia();
    return true;
}

int PlayerEngine::PlayState() {
    Drain();
    if (refused_) return kPlayStateUndefined;
    if (onMpv_) return mpv_->PlayState();
    const StreamEngine::Snapshot snapshot = stream_->Poll();
    return PlayStateCode(snapshot.phase, snapshot.paused, snapshot.waiting);
}

QByteArray PlayerEngine::Status() {
    const int state = PlayState();
    if (onMpv_) return mpv_->Status();
    const Phase phase = stream_->Poll().phase;
    return PlayStatusText(state, phase == Phase::Ended, refused_ || phase == Phase::Failed,
                          BufferingProgress());
}

void PlayerEngine::Play() {
    Drain();
    if (onMpv_) {
        mpv_->Play();
        return;
    }
    const Phase phase = stream_->Poll().phase;
    if (Active(phase) && !refused_) {
        pausedHere_ = false;
        stream_->Play();
    } else if (refused_ || phase != Phase::Empty) {
        // From the beginning, as the same stream: what the media object says stays valid.
        Start();
    }
}

void PlayerEngine::Pause() {
    Drain();
    if (onMpv_) {
        mpv_->Pause();
        return;
    }
    const StreamEngine::Snapshot snapshot = stream_->Poll();
    if (refused_ || !Active(snapshot.phase)) return;
    if (!pausedHere_) pausedAt_ = snapshot.position;
    pausedHere_ = true;
    stream_->Pause();
}

void PlayerEngine::Stop() {
    Drain();
    pausedHere_ = false;
    if (onMpv_) {
        mpv_->Stop();
    } else {
        stream_->Stop();
    }
}

double PlayerEngine::Position() {
    Drain();
    if (refused_) return 0;
    if (onMpv_) return mpv_->Position();
    const StreamEngine::Snapshot snapshot = stream_->Poll();
    if (!Active(snapshot.phase)) return 0;
    // Paused, the position holds where the pause found it while the device plays out its queue.
    if (pausedHere_ && snapshot.paused) return pausedAt_;
    return snapshot.position;
}

void PlayerEngine::SetPosition(double seconds) {
    Drain();
    if (refused_ || !std::isfinite(seconds)) return;
    if (onMpv_) {
        mpv_->SetPosition(seconds);
        return;
    }
    if (stream_->Poll().phase != Phase::Running) return;
    stream_->Seek(seconds);
    if (pausedHere_) pausedAt_ = std::max(seconds, 0.0);
}

void PlayerEngine::SetVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    stream_->SetVolume(volume_);
    if (mpv_) mpv_->SetVolume(volume_);
}

void PlayerEngine::SetMute(bool mute) {
    mute_ = mute;
    stream_->SetMute(mute);
    if (mpv_) mpv_->SetMute(mute);
}

void PlayerEngine::SetPlayCount(int count) {
    if (count < 1) return;
    playCount_ = count;
    stream_->SetPlayCount(count);
    if (mpv_) mpv_->SetPlayCount(count);
}

int PlayerEngine::BufferingCount() {
    Drain();
    if (onMpv_) return mpv_->BufferingCount();
    return stream_->Poll().bufferingCount;
}

int PlayerEngine::BufferingProgress() {
    Drain();
    if (onMpv_) return mpv_->BufferingProgress();
    const StreamEngine::Snapshot snapshot = stream_->Poll();
    if (refused_ || !Active(snapshot.phase)) return 0;
    if (snapshot.phase == Phase::Running && !snapshot.waiting) return 100;
    return snapshot.bufferingProgress;
}

}  // namespace lumora
