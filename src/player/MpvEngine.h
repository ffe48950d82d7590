#pragma once
// The engine for streams in formats other than MPEG audio: one libmpv player (loaded on first
// need) with no video and no window. The engine keeps what the program polls for (how far the
// stream has got, whether it ended or failed) from libmpv's events, which every read collects
// first without waiting. Not thread-safe: one thread calls it.

#include <QByteArray>
#include <cstdint>
#include <memory>

#include "player/AudioEngine.h"
#include "player/EnginePhase.h"
#include "player/MediaInfo.h"

struct mpv_handle;
struct mpv_event;

namespace lumora {

struct MpvLibrary;

class MpvEngine final : public AudioEngine {
public:
    // `audioOutput` empty: the sound system's device, or silence when there is none. Nullptr
    // when libmpv cannot be loaded or started.
    static std::unique_ptr<MpvEngine> Create(const QByteArray& audioOutput);
    ~MpvEngine() override;
    MpvEngine(const MpvEngine&) = delete;
    MpvEngine& operator=(const MpvEngine&) = delete;

    void Load(const QByteArray& url) override;
    const QByteArray& url() const { return url_; }
    int PlayState() override;
    QByteArray Status() override;
    std::shared_ptr<const MediaInfo> CurrentMedia() const override { return media_; }

    void Play() override;
    void Pause() override;
    void Stop() override;
    double Position() override;
    void SetPosition(double seconds) override;

    int Volume();
    void SetVolume(int volume) override;
    bool Mute();
    void SetMute(bool mute) override;
    int PlayCount() const { return playCount_; }
    void SetPlayCount(int count) override;

    int BufferingCount() override;
    int BufferingProgress() override;

    // Takes every event libmpv has queued, without waiting.
    void Drain() override;

private:
    using Phase = EnginePhase;

    MpvEngine(const MpvLibrary* mpv, mpv_handle* handle) : mpv_(mpv), handle_(handle) {}
    void Start();
    void SetLoops();
    void Handle(const mpv_event& event);
    void ReadLoadedMedia();
    void ReadTags();
    bool Active() const { return phase_ == Phase::Opening || phase_ == Phase::Running; }
    bool Flag(const char* name);

    const MpvLibrary* mpv_;
    mpv_handle* handle_;
    QByteArray url_;
    Phase phase_ = Phase::Empty;
    int64_t entryId_ = -1;    // libmpv's playlist entry of our stream; -1 when none
    int64_t startedId_ = -1;  // the entry libmpv started last
    bool followRedirect_ = false;
    bool waitingForData_ = false;
    int bufferingCount_ = 0;
    double lastPosition_ = 0;  // seconds; kept for the moments libmpv has none
    int playCount_ = 1;
    std::shared_ptr<MediaInfo> media_ = std::make_shared<MediaInfo>();
};

}  // namespace lumora
