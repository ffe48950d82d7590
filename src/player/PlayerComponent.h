#pragma once
// The system media player the program plays through: one audio stream at a time, no window, no
// video, polled for its state. A player object plus four parts (controls, settings, current
// media, network), each handed out as a counted reference; every part keeps the player alive.
// All calls on the thread that created the player; the audio engine's own threads are its own.
// Reads never fail loudly: what cannot be read is 0, false or empty.

#include <QByteArray>
#include <memory>

#include "player/PlayState.h"

namespace lumora {

class PlayerEngine;
class PlayerControls;
class PlayerSettings;
class PlayerMedia;
class PlayerNetwork;

// The status text for a play-state code: `playedOut` tells a stream played to its end from one
// stopped, `failed` one that could not be played from nothing loaded; `bufferingProgress` in
// percent.
QByteArray PlayStatusText(int playState, bool playedOut, bool failed, int bufferingProgress);

class PlayerComponent {
public:
    struct Options {
        // Empty: the sound system's own device, or silent output when the machine has none.
        // "null" plays silently at normal speed (tests on machines with or without sound).
        QByteArray audioOutput;
    };

    // Nullptr when the audio engine cannot be created or started.
    static std::shared_ptr<PlayerComponent> Create(const Options& options);
    static std::shared_ptr<PlayerComponent> Create() { return Create(Options{}); }
    ~PlayerComponent();
    PlayerComponent(const PlayerComponent&) = delete;
    PlayerComponent& operator=(const PlayerComponent&) = delete;

    // Loads the stream at `url` (UTF-8) in place of the current one and starts it. Accepted:
    // http and https URLs (a backslash reads as a slash) and local file paths or file URLs;
    // anything else stops playback and leaves the state at 0.
    void SetUrl(const QByteArray& url);
    QByteArray Url() const;  // as last given to SetUrl
    int PlayStateCode() const;
    QByteArray Status() const;  // a short UTF-8 description of the play state
    // Opens the sound output in the background so that the first stream starts without waiting
    // for the device; returns at once.
    void PrepareOutput();

    std::shared_ptr<PlayerControls> Controls() const;
    std::shared_ptr<PlayerSettings> Settings() const;
    std::shared_ptr<PlayerMedia> CurrentMedia() const;  // a new object after every SetUrl
    std::shared_ptr<PlayerNetwork> Network() const;

private:
    explicit PlayerComponent(std::shared_ptr<PlayerEngine> engine);

    std::shared_ptr<PlayerEngine> engine_;
    std::shared_ptr<PlayerControls> controls_;
    std::shared_ptr<PlayerSettings> settings_;
    std::shared_ptr<PlayerNetwork> network_;
};

// Transport and position of the stream now loaded.
class PlayerControls {
public:
    explicit PlayerControls(std::shared_ptr<PlayerEngine> engine) : engine_(std::move(engine)) {}
    void Play();  // resumes when paused; starts the stream again after a stop or its end
    void Pause();
    void Stop();
    double CurrentPosition() const;  // seconds from the start of the stream
    void SetCurrentPosition(double seconds);

private:
    std::shared_ptr<PlayerEngine> engine_;
};

// Volume 0 to 100, mute, and how many times each stream plays.
class PlayerSettings {
public:
    explicit PlayerSettings(std::shared_ptr<PlayerEngine> engine) : engine_(std::move(engine)) {}
    int Volume() const;
    void SetVolume(int volume);  // clamped to 0..100
    bool Mute() const;
    void SetMute(bool mute);
    int PlayCount() const;
    void SetPlayCount(int count);  // counts below 1 are refused

private:
    std::shared_ptr<PlayerEngine> engine_;
};

struct MediaInfo;

// The stream loaded by one SetUrl. It keeps describing that stream after another replaces it.
class PlayerMedia {
public:
    PlayerMedia(std::shared_ptr<PlayerEngine> engine, std::shared_ptr<const MediaInfo> info)
        : engine_(std::move(engine)), info_(std::move(info)) {}
    double Duration() const;  // seconds; 0 while unknown
    // "title", "Author", "Copyright", "strType" (the format, e.g. "mp3"), "Bitrate" (bits per
    // second, decimal), names matched without case: UTF-8, empty when the stream does not tell
    // or the name is unknown.
    QByteArray GetItemInfo(const QByteArray& attribute) const;

private:
    std::shared_ptr<PlayerEngine> engine_;
    std::shared_ptr<const MediaInfo> info_;
};

// Buffering figures of the stream now loaded.
class PlayerNetwork {
public:
    explicit PlayerNetwork(std::shared_ptr<PlayerEngine> engine) : engine_(std::move(engine)) {}
    int BufferingCount() const;     // times playback has waited for the network
    int BufferingProgress() const;  // percent of the wait done; 100 when not waiting

private:
    std::shared_ptr<PlayerEngine> engine_;
};

}  // namespace lumora
