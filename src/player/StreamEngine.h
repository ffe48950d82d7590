#pragma once
// The player's own engine for MPEG audio: one thread receives the stream now loaded (through a
// StreamReader), decodes it (Mp3Decoder) and plays it (AudioOutput). Commands come from the UI
// thread and show in the state at once; the UI thread polls a snapshot and never waits on the
// network or the sound device. A stream whose first bytes show another format is not played
// but marked Foreign, for another engine to take.

#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "player/EnginePhase.h"
#include "player/MediaInfo.h"

namespace lumora {

class AudioOutput;
class ByteRing;
class Mp3Decoder;
class StreamReader;

class StreamEngine {
public:
    using Phase = EnginePhase;

    struct Snapshot {
        Phase phase = Phase::Empty;
        bool paused = false;
        bool waiting = false;  // playing, but the sound has stopped for want of data
        double position = 0;   // seconds
        int bufferingCount = 0;
        int bufferingProgress = 0;  // percent
        MediaInfo info;
    };

    // `outputName` as AudioOutput's ChooseAudioOutput takes it.
    explicit StreamEngine(QByteArray outputName);
    ~StreamEngine();
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    // Opens the sound output in the background, so that the first song does not wait for it.
    void PrepareOutput();
    // Plays `address` (as PlayableAddress gives it) from its start in place of what plays.
    void Load(const QByteArray& address);
    // Leaves nothing loaded.
    void Clear();
    void Play();  // resumes when paused
    void Pause();
    void Stop();
    void Seek(double seconds);   // while Running
    void SetVolume(int volume);  // 0 to 100
    void SetMute(bool mute);
    void SetPlayCount(int count);  // times each stream plays; at least 1

    Snapshot Poll() const;

private:
    void Run();
    void PlaySession(uint64_t generation, const QByteArray& address);
    bool Current(uint64_t generation) const;
    void EnsureOutput(int rate);
    bool Deliver(uint64_t generation, const int16_t* samples, size_t frames);
    void Reap(bool all);

    const QByteArray outputName_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_: the commands and what the engine's thread reports.
    uint64_t generation_ = 0;
    QByteArray address_;
    bool quit_ = false;
    bool wantOutput_ = false;
    std::optional<double> seekTarget_;
    int volume_ = 100;
    bool mute_ = false;
    int playCount_ = 1;
    Snapshot state_;

    // The engine's thread alone.
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<Mp3Decoder> decoder_;
    std::vector<std::unique_ptr<StreamReader>> retired_;  // stopping; joined once done
    std::vector<int16_t> scaled_;
    std::thread thread_;
};

}  // namespace lumora
