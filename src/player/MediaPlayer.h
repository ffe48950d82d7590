#pragma once
// The program's one media player: opens a song's stream (which then plays by itself), pauses
// and resumes, sets the volume and answers the progress ticks' polls of play state, position
// and duration. Holds five counted references to the player component and its parts; the
// parts are empty until the first OpenUrl. Nothing fails loudly: a read that cannot be done
// gives 0 or empty text (the item-information reads their default texts), a write does nothing.
// Positions and durations are seconds; texts are program text. One thread.

#include <memory>

#include "player/PlayerComponent.h"
#include "text/Text.h"

namespace lumora {

// "128 kbit/sec" for the bit rate text "128000": thousands, rounded down (a quotient short of a
// whole number by less than one part in 10^12 counts as that number); text that is no number
// counts as 0.
Text BitrateText(const Text& bitsPerSecond);

class MediaPlayer {
public:
    // Creates the player component; when it cannot be created every operation is silent.
    MediaPlayer();
    // Over a given component, which may be null and may be shared.
    explicit MediaPlayer(std::shared_ptr<PlayerComponent> player);
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    virtual ~MediaPlayer();
    // A new player object over the same component and parts.
    virtual std::unique_ptr<MediaPlayer> Copy() const;
    // Window hosting of the player; the player here has no window, so this does nothing.
    virtual void InitHosting();
    // Gets the sound output ready in the background (the program calls it once its window is
    // shown), so that the first song does not wait for the device; returns at once.
    void PrepareOutput();
    // True while the sound server or device is not there (songs play on silently meanwhile).
    bool SoundOutputMissing() const;
    // Loads `url` in place of the stream now playing and starts it; renews the part references.
    virtual void OpenUrl(const Text& url);
    virtual void Play();
    virtual void SetPlayCount(const Text& count);
    virtual void ToggleMute();
    virtual void SetVolume(const Text& volume);  // "0" to "100"
    virtual void Pause();
    virtual void Stop();
    virtual Text GetPlayerStatus() const;
    // 0 nothing loaded or the stream failed, 1 stopped or played out, 2 paused, 3 playing,
    // 6 buffering, 9 opening.
    virtual int GetPlayState() const;
    virtual double GetPosition() const;
    virtual double GetDuration() const;
    virtual Text GetTitle() const;      // "未知标题" when the stream has none
    virtual Text GetAuthor() const;     // "未知作者"
    virtual Text GetCopyright() const;  // "未知版权"
    virtual Text GetMediaType() const;  // "未知类型"
    virtual Text GetBitrate() const;    // "128 kbit/sec"
    virtual Text GetBufferingCount() const;
    virtual Text GetBufferingProgress() const;
    virtual void SetPosition(const Text& seconds);
    // "mm:ss": minutes and seconds with at least two digits each; minutes are not limited.
    virtual Text FormatTime(int seconds) const;
    // Seconds of the "mm:ss" in the first five characters of `time`; 0 without a ":".
    virtual int ParseTime(const Text& time) const;

protected:
    MediaPlayer(const MediaPlayer&) = default;

private:
    Text ItemInfo(const char* attribute, const char* fallback) const;

    std::shared_ptr<PlayerComponent> playerRef;
    std::shared_ptr<PlayerControls> controlsRef;
    std::shared_ptr<PlayerSettings> settingsRef;
    std::shared_ptr<PlayerMedia> mediaRef;
    std::shared_ptr<PlayerNetwork> networkRef;
};

}  // namespace lumora
