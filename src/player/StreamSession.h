#pragma once
// One stream played by the stream engine, on the engine's thread, from the first request to the
// last sample heard (or until a command replaces it): receiving, recognising the format,
// decoding, delivering to the output at the volume set, pausing, seeking, playing again as the
// play count asks, and reporting what it finds into the engine's snapshot.
//
// The position is counted from the frames delivered, at the rate they were delivered at (a
// stream may change its rate midway), less what the output has not yet played. Waiting for data
// is decided from the session's own figures: nothing decoded for longer than the output holds.

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "player/StreamEngine.h"

namespace lumora {

class ByteRing;
class Mp3Decoder;
class OutputKeeper;
class StreamReader;

class StreamSession {
public:
    StreamSession(StreamEngine& engine, uint64_t generation, QByteArray address);
    ~StreamSession();
    StreamSession(const StreamSession&) = delete;
    StreamSession& operator=(const StreamSession&) = delete;

    void Run();

private:
    using Clock = std::chrono::steady_clock;
    using Phase = EnginePhase;
    // What feeding the decoder came to.
    enum class Feed { Fed, Waiting, Starved, Foreign, Ended, Failed };

    struct Commands {
        bool paused = false;
        bool waiting = false;
        std::optional<double> seek;
    };

    bool Current() const;
    Commands TakeCommands();
    void OpenReader(int64_t offset);
    void Retire();
    void SeekTo(double seconds);
    void Hold();
    void WaitWhilePaused();
    void TakeAudio(const int16_t* samples, size_t frames);
    void DeliverPending();
    void Write(const int16_t* samples, size_t frames);
    void Remember(const int16_t* samples, size_t frames);
    Feed FeedDecoder(bool waiting);
    bool Refilled();
    void NoteStarved(bool waiting);
    bool PlayAgain();
    void PlayOut();
    void Finish(Phase phase);
    void PublishPosition(double latency);
    void PublishInfo(bool withTags);

    StreamEngine& engine_;
    Mp3Decoder& decoder_;
    OutputKeeper& output_;
    const uint64_t generation_;
    const QByteArray address_;

    std::shared_ptr<ByteRing> ring_;
    std::unique_ptr<StreamReader> reader_;
    std::vector<char> chunk_;
    QByteArray head_;  // the first bytes, until the format is known
    bool sniffed_ = false;
    bool started_ = false;  // the first frame has been decoded
    bool sizeKnown_ = false;
    int passes_ = 1;
    double base_ = 0;                   // seconds at which the frames counted below start
    int64_t framesOut_ = 0;             // frames delivered since `base_`, at the output's rate
    bool announced_ = false;            // the first samples are out: the state says playing
    int64_t deliveries_ = 0;            // for how often the position is worked out
    const int16_t* pending_ = nullptr;  // decoded, not yet delivered; the decoder's memory
    size_t pendingFrames_ = 0;
    bool held_ = false;             // paused: the output silenced, the unheard sound kept
    std::vector<int16_t> replay_;   // the sound a pause cut off, delivered first on resuming
    std::vector<int16_t> history_;  // the latest sound delivered, unscaled, for replay_
    Clock::time_point dryAt_;       // when the output will have played all it was given
    std::vector<int16_t> scaled_;
};

}  // namespace lumora
