#pragma once
// What a desktop media control may see of the program and ask of it: the interface the bus
// service is built on, implemented by the program over its window and player. Every call on the
// UI thread; the calls act as the matching controls of the window do.

#include "service/CurrentSong.h"
#include "text/Text.h"

namespace lumora {

class MediaRemote {
public:
    enum class Playback { Playing, Paused, Stopped };

    virtual ~MediaRemote() = default;

    // The window in sight and in front, also when the hot key or edge docking took it away.
    virtual void Raise() = 0;
    // Closes the window the usual way (the files are saved and the event loop ends).
    virtual void Quit() = 0;
    virtual void Next() = 0;
    // Resumes the paused song; starts the next one when nothing can be resumed.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Pauses and goes back to the start of the song.
    virtual void Stop() = 0;

    virtual Playback PlaybackState() const = 0;
    // The volume slider, 1 to 100; 0 while silenced by SetVolume(0).
    virtual int Volume() const = 0;
    // 1 to 100 moves the slider; 0 puts it at its lowest and silences the player.
    virtual void SetVolume(int volume) = 0;
    virtual double Position() const = 0;  // seconds into the song
    virtual double Duration() const = 0;  // seconds; 0 while not known
    virtual const CurrentSong& Song() const = 0;
    // The cover picture in sight: JPEG or PNG bytes, empty while the default cover shows.
    virtual Bytes Cover() const = 0;
};

}  // namespace lumora
