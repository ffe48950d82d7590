#pragma once
// The audio engine behind PlayerComponent and its parts. MPEG audio, the service's format, is
// played by the player's own engine (StreamEngine: libcurl, libmpg123, PulseAudio or ALSA);
// a stream whose first bytes show another format is handed to libmpv, loaded only then. Both
// run on threads of their own; every call here returns at once. One thread calls it.

#include <QByteArray>
#include <memory>

#include "player/MediaInfo.h"

namespace lumora {

class MpvEngine;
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

    // Takes in what the engines have found out since the last call.
    void Drain();

private:
    explicit PlayerEngine(const QByteArray& audioOutput);
    void Start();
    bool HandToMpv();

    const QByteArray audioOutput_;
    std::unique_ptr<StreamEngine> stream_;
    std::unique_ptr<MpvEngine> mpv_;  // created when first needed
    bool onMpv_ = false;              // the stream now loaded plays on libmpv
    bool refused_ = false;            // the address was refused, or libmpv could not take it
    bool pausedHere_ = false;         // the position below holds while paused
    double pausedAt_ = 0;
    QByteArray url_;
    int volume_ = 100;
    bool mute_ = false;
    int playCount_ = 1;
    std::shared_ptr<MediaInfo> media_ = std::make_shared<MediaInfo>();
};

}  // namespace lumora
