#pragma once
// What the player asks of an audio engine: one stream at a time, given by its url (UTF-8, as
// PlayerComponent::SetUrl takes it), played on the engine's own threads and polled by the thread
// that owns the engine. Every call returns at once and never waits on the network or the sound
// device. Positions and durations are seconds; play states are the codes of PlayState.h.

#include <QByteArray>
#include <memory>

#include "player/MediaInfo.h"

namespace lumora {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // Starts `url` from its beginning in place of whatever plays; a refused address leaves the
    // state at 0.
    virtual void Load(const QByteArray& url) = 0;
    virtual int PlayState() = 0;
    virtual QByteArray Status() = 0;  // PlayStatusText for the state now
    // What the stream loaded last has said about itself so far.
    virtual std::shared_ptr<const MediaInfo> CurrentMedia() const = 0;

    virtual void Play() = 0;  // resumes when paused; starts again after a stop or the end
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual double Position() = 0;
    virtual void SetPosition(double seconds) = 0;

    virtual void SetVolume(int volume) = 0;  // 0 to 100
    virtual void SetMute(bool mute) = 0;
    virtual void SetPlayCount(int count) = 0;  // times each stream plays; below 1 refused

    virtual int BufferingCount() = 0;
    virtual int BufferingProgress() = 0;  // percent

    // Takes in what the engine's threads have found out since the last call.
    virtual void Drain() = 0;
    // True once the stream loaded has shown a format this engine leaves to another; it then
    // plays nothing and reads as opening.
    virtual bool Foreign() { return false; }
    // True while the sound server or device the engine wanted is not there (it plays silently
    // meanwhile and keeps looking for it).
    virtual bool OutputMissing() { return false; }
};

}  // namespace lumora
