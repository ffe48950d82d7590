/*
 * Forwards the component's calls to one shared PlayerEngine, and turns play states into status
 * text. Create builds the engine first, and the component only when it exists. The constructor
 * gives that engine to the controls, settings and network parts; these are made once, and each
 * call returns the same objects. CurrentMedia instead builds a new PlayerMedia on each call, over
 * the media record the engine holds at that moment. Media reads drain the engine first, so that
 * the record holds the engine's latest findings.
 */
#include "player/PlayerComponent.h"

#include "player/PlayerEngine.h"

namespace lumora {

// Only kStateBuffering uses bufferingProgress: 40 gives the buffering text followed by "40%".
// Codes without a case, kStateUndefined and kStateReady among them, give the failure text when
// `failed` is set, else empty.
QByteArray PlayStatusText(int playState, bool playedOut, bool failed, int bufferingProgress) {
    switch (playState) {
        case kStateStopped:
            return playedOut ? "已完成" : "已停止";
        case kStatePaused:
            return "已暂停";
        case kStatePlaying:
            return "正在播放";
        case kStateBuffering:
            return "正在缓冲: " + QByteArray::number(bufferingProgress) + "%";
        case kStateOpening:
            return "正在打开媒体";
        default:
            return failed ? "无法播放媒体" : "";
    }
}

std::shared_ptr<PlayerComponent> PlayerComponent::Create(const Options& options) {
    std::shared_ptr<PlayerEngine> engine = PlayerEngine::Create(options.audioOutput);
    // No engine means no component, so callers need to test the result for nullptr.
    if (!engine) return nullptr;
    return std::shared_ptr<PlayerComponent>(new PlayerComponent(std::move(engine)));
}

PlayerComponent::PlayerComponent(std::shared_ptr<PlayerEngine> engine)
    : engine_(std::move(engine)),
      controls_(std::make_shared<PlayerControls>(engine_)),
      settings_(std::make_shared<PlayerSettings>(engine_)),
      network_(std::make_shared<PlayerNetwork>(engine_)) {}

PlayerComponent::~PlayerComponent() = default;

void PlayerComponent::SetUrl(const QByteArray& url) {
    engine_->Load(url);
}
QByteArray PlayerComponent::Url() const {
    return engine_->url();
}
int PlayerComponent::PlayStateCode() const {
    return engine_->PlayState();
}
QByteArray PlayerComponent::Status() const {
    return engine_->Status();
}
void PlayerComponent::PrepareOutput() {
    engine_->PrepareOutput();
}

std::shared_ptr<PlayerControls> PlayerComponent::Controls() const {
    return controls_;
}
std::shared_ptr<PlayerSettings> PlayerComponent::Settings() const {
    return settings_;
}
std::shared_ptr<PlayerNetwork> PlayerComponent::Network() const {
    return network_;
}

std::shared_ptr<PlayerMedia> PlayerComponent::CurrentMedia() const {
    // Load gives the engine a new record, so a PlayerMedia taken before that goes on reading the
    // old stream's record.
    return std::make_shared<PlayerMedia>(engine_, engine_->CurrentMedia());
}

void PlayerControls::Play() {
    engine_->Play();
}
void PlayerControls::Pause() {
    engine_->Pause();
}
void PlayerControls::Stop() {
    engine_->Stop();
}
double PlayerControls::CurrentPosition() const {
    return engine_->Position();
}
void PlayerControls::SetCurrentPosition(double seconds) {
    engine_->SetPosition(seconds);
}

int PlayerSettings::Volume() const {
    return engine_->Volume();
}
void PlayerSettings::SetVolume(int volume) {
    engine_->SetVolume(volume);
}
bool PlayerSettings::Mute() const {
    return engine_->Mute();
}
void PlayerSettings::SetMute(bool mute) {
    engine_->SetMute(mute);
}
int PlayerSettings::PlayCount() const {
    return engine_->PlayCount();
}
void PlayerSettings::SetPlayCount(int count) {
    engine_->SetPlayCount(count);
}

double PlayerMedia::Duration() const {
    // Draining lets the engine copy what it has learnt into this record; without it, the duration
    // can read 0 for a stream already under way.
    engine_->Drain();
    return info_->duration;
}

QByteArray PlayerMedia::GetItemInfo(const QByteArray& attribute) const {
    engine_->Drain();
    // Attribute names are matched without case.
    const QByteArray name = attribute.toLower();
    if (name == "title") return info_->title;
    if (name == "author") return info_->author;
    if (name == "copyright") return info_->copyright;
    if (name == "strtype") return info_->format;
    if (name == "bitrate") {
        // The bitrate is printed with no decimals: 128000.4 gives "128000". Zero or negative gives
        // empty.
        return info_->bitrate > 0 ? QByteArray::number(info_->bitrate, 'f', 0) : QByteArray();
    }
    return {};
}

int PlayerNetwork::BufferingCount() const {
    return engine_->BufferingCount();
}
int PlayerNetwork::BufferingProgress() const {
    return engine_->BufferingProgress();
}

}  // namespace lumora
