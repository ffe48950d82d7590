/*
 * Sends each call to the engine playing the current stream. Each Load starts on the own
 * StreamEngine; the first read that finds the stream marked foreign switches to libmpv. Engine()
 * is the gate for state reads and transport calls: it drains the current engine, hands on when
 * needed, and copies that engine's media record into the record shared with the component. Volume,
 * mute and play count are stored here and sent to both engines, so an engine taking over starts
 * with them.
 */
#include "player/PlayerEngine.h"

#include <algorithm>

#include "player/MpvEngine.h"
#include "player/StreamEngine.h"

namespace lumora {

std::shared_ptr<PlayerEngine> PlayerEngine::Create(const QByteArray& audioOutput) {
    return std::shared_ptr<PlayerEngine>(new PlayerEngine(audioOutput));
}

PlayerEngine::PlayerEngine(const QByteArray& audioOutput)
    : audioOutput_(audioOutput),
      stream_(std::make_unique<StreamEngine>(audioOutput)),
      current_(stream_.get()) {}

PlayerEngine::~PlayerEngine() = default;

void PlayerEngine::PrepareOutput() {
    stream_->PrepareOutput();
}

void PlayerEngine::Load(const QByteArray& url) {
    // Stops libmpv when it played the previous stream; each new stream starts on the own engine.
    if (current_ != stream_.get()) current_->Stop();
    current_ = stream_.get();
    url_ = url;
    pauseAsked_ = false;
    // A new record, so PlayerMedia objects handed out earlier keep the previous stream's data.
    media_ = std::make_shared<MediaInfo>();
    stream_->Load(url);
}

AudioEngine& PlayerEngine::Engine() {
    current_->Drain();
    // After a hand-on current_ is other_, so this check does not fire again before the next Load.
    if (current_ == stream_.get() && stream_->Foreign()) HandOn();
    *media_ = *current_->CurrentMedia();
    return *current_;
}

// The stream is in a format the own engine does not play: libmpv plays it, when it can be had.
void PlayerEngine::HandOn() {
    if (!other_) other_ = MpvEngine::Create(audioOutput_);
    if (!other_) {
        // libmpv could not be had: the stream engine is told to refuse the stream, and current_
        // stays on it.
        stream_->Refuse();
        return;
    }
    other_->SetVolume(volume_);
    other_->SetMute(mute_);
    other_->SetPlayCount(playCount_);
    other_->Load(url_);
    // A pause asked for while the own engine was opening carries over to libmpv.
    if (pauseAsked_) other_->Pause();
    current_ = other_.get();
}

int PlayerEngine::PlayState() {
    return Engine().PlayState();
}

QByteArray PlayerEngine::Status() {
    return Engine().Status();
}

void PlayerEngine::Play() {
    pauseAsked_ = false;
    Engine().Play();
}

void PlayerEngine::Pause() {
    pauseAsked_ = true;
    Engine().Pause();
}

void PlayerEngine::Stop() {
    pauseAsked_ = false;
    Engine().Stop();
}

double PlayerEngine::Position() {
    return Engine().Position();
}

void PlayerEngine::SetPosition(double seconds) {
    Engine().SetPosition(seconds);
}

void PlayerEngine::SetVolume(int volume) {
    // 150 becomes 100 and -5 becomes 0.
    volume_ = std::clamp(volume, 0, 100);
    stream_->SetVolume(volume_);
    if (other_) other_->SetVolume(volume_);
}

void PlayerEngine::SetMute(bool mute) {
    mute_ = mute;
    stream_->SetMute(mute);
    if (other_) other_->SetMute(mute);
}

void PlayerEngine::SetPlayCount(int count) {
    // Counts below 1 are ignored, and the previous count stays.
    if (count < 1) return;
    playCount_ = count;
    stream_->SetPlayCount(count);
    if (other_) other_->SetPlayCount(count);
}

int PlayerEngine::BufferingCount() {
    return Engine().BufferingCount();
}

int PlayerEngine::BufferingProgress() {
    return Engine().BufferingProgress();
}

bool PlayerEngine::OutputMissing() {
    return stream_->OutputMissing();
}

}  // namespace lumora
