#pragma once
// The audio engine behind PlayerComponent: a router over two AudioEngines. MPEG audio, the
// service's format, is played by the player's own engine (StreamEngine: libcurl, libmpg123,
// PulseAudio or ALSA); a stream whose first bytes show another format is handed to libmpv
// (MpvEngine, loaded only then). The router keeps what must survive a change of engine (the url,
// volume, mute, play count, a pause asked for while opening, the media record the component
// handed out). Every call returns at once. One thread calls it.

#include <QByteArray>
#include <memory>

#include "player/MediaInfo.h"

namespace lumora {

class AudioEngine;
class StreamEngine;

class PlayerEngine {
public:
    // `audioOutput` empty: the sound system's device, or silence when there is none; "null":
    // silence whatever the machine has.
    static std::shared_ptr<PlayerEngine> Create(const QByteArray& audioOutput);
    ~PlayerEngine();
    PlayerEngine(const PlayerEngine&) = delete;
    PlayerEngine& operator=(const PlayerEngine&) = delete;

    // Gets the sound output ready in the background, so that the first song does not wait for
    // the device to start.
    void PrepareOutput();

    void Load(const QByteArray& url);
    const QByteArray& url() const { return url_; }
    int PlayState();
    QByteArray Status();
    std::shared_ptr<const MediaInfo> CurrentMedia() const { return media_; }

    void Play();
    void Pause();
    void Stop();
    double Position();
    void SetPosition(double seconds);

    int Volume() const { return volume_; }
    void SetVolume(int volume);
    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    int PlayCount() const { return playCount_; }
    void SetPlayCount(int count);

    int BufferingCount();
    int BufferingProgress();

    // Takes in what the engine playing has found out since the last call.
    void Drain() { Engine(); }
    // True while the sound server or device is not there (songs go on silently meanwhile).
    bool OutputMissing();

private:
    explicit PlayerEngine(const QByteArray& audioOutput);
    // The engine that plays the stream now loaded, with what it found out taken in.
    AudioEngine& Engine();
    void HandOn();

    const QByteArray audioOutput_;
    std::unique_ptr<StreamEngine> stream_;
    std::unique_ptr<AudioEngine> other_;  // libmpv, created when first needed
    AudioEngine* current_;
    QByteArray url_;
    int volume_ = 100;
    bool mute_ = false;
    int playCount_ = 1;
    bool pauseAsked_ = false;
    std::shared_ptr<MediaInfo> media_ = std::make_shared<MediaInfo>();
};

}  // namespace lumora
