#pragma once
// The program as desktop media controls steer it: each request acts as the matching control of
// the main window does (下一曲, 暂停按钮, 继续播放, the volume slider, the close button), so the
// window's looks stay in step, and the readings come from the player, the song record and the
// cover in sight. UI thread; keeps a reference to the program, which must outlive it.

#include <QObject>

#include "mpris/MediaRemote.h"

namespace lumora {

class Program;

class ProgramRemote : public MediaRemote {
public:
    explicit ProgramRemote(Program& program);

    void Raise() override;
    void Quit() override;
    void Next() override;
    void Play() override;
    void Pause() override;
    void Stop() override;

    Playback PlaybackState() const override;
    int Volume() const override;
    void SetVolume(int volume) override;
    double Position() const override;
    double Duration() const override;
    const CurrentSong& Song() const override;
    Bytes Cover() const override;

private:
    Program& program_;
    // Volume 0 asked for: the slider at its lowest and the player silent, until the volume is
    // set again here or the slider moves.
    bool silenced_ = false;
    QObject connections_;  // ends the slider connection with this object
};

}  // namespace lumora
