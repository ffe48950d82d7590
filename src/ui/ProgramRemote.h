#pragma once
// The program as desktop media controls steer it: each request acts as the matching control of
// the main window does (下一曲, 暂停按钮, 继续播放, the volume slider, the close button), so the
// window's looks stay in step, and the readings come from the player, the song record and the
// cover in sight. UI thread; keeps a reference to the program, which must outlive it.

#include "mpris/MediaRemote.h"

namespace lumora {

class Program;

class ProgramRemote : public MediaRemote {
public:
    explicit ProgramRemote(Program& program) : program_(program) {}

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
};

}  // namespace lumora
