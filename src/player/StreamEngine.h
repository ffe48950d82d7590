#pragma once
// The player's own engine for MPEG audio: one thread receives the stream now loaded (through a
// StreamReader), decodes it (Mp3Decoder) and plays it (AudioOutput), one StreamSession per
// stream. Commands come from the owning thread and show in the state at once; that thread polls
// a snapshot and never waits on the network or the sound device. A stream whose first bytes show
// another format is not played but marked Foreign, for another engine to take.
//
// When the sound server or device goes away the song goes on silently while the engine looks for
// the device again about every half second, and at the start of every song; OutputMissing tells
// the owner meanwhile.

#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "player/AudioEngine.h"
#include "player/EnginePhase.h"
#include "player/MediaInfo.h"

namespace lumora {

class Mp3Decoder;
class OutputKeeper;
class StreamReader;

class StreamEngine final : public AudioEngine {
public:
    // `outputName` as ChooseAudioOutput takes it.
    explicit StreamEngine(QByteArray outputName);
    ~StreamEngine() override;
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    // Opens the sound output in the background, so that the first song does not wait for it.
    void PrepareOutput();
    // The stream marked Foreign could not be handed on: it failed.
    void Refuse();

    void Load(const QByteArray& url) override;
    int PlayState() override;
    QByteArray Status() override;
    std::shared_ptr<const MediaInfo> CurrentMedia() const override { return media_; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    double Position() override;
    void SetPosition(double seconds) override;
    void SetVolume(int volume) override;
    void SetMute(bool mute) override;
    void SetPlayCount(int count) override;
    int BufferingCount() override;
    int BufferingProgress() override;
    void Drain() override;
    bool Foreign() override;
    bool OutputMissing() override;

private:
    friend class StreamSession;
    using Phase = EnginePhase;

    // What the engine's thread reports, as the owning thread reads it.
    struct Snapshot {
        Phase phase = Phase::Empty;
        bool paused = false;
        bool waiting = false;  // playing, but the sound has stopped for want of data
        double position = 0;   // seconds
        int bufferingCount = 0;
        int bufferingProgress = 0;  // percent
        MediaInfo info;
    };

    Snapshot Poll() const;
    void Start(const QByteArray& address);
    void Run();
    bool Current(uint64_t generation) const;
    void Reap(bool all);

    const QByteArray outputName_;
    // The owning thread's.
    QByteArray url_;
    std::shared_ptr<MediaInfo> media_ = std::make_shared<MediaInfo>();
    bool pausedHere_ = false;  // the position below holds while paused
    double pausedAt_ = 0;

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

    // The engine's thread alone, but for the output's Missing.
    std::unique_ptr<OutputKeeper> output_;
    std::unique_ptr<Mp3Decoder> decoder_;
    std::vector<std::unique_ptr<StreamReader>> retired_;  // stopping; joined once done
    std::thread thread_;
};

}  // namespace lumora
