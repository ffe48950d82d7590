#pragma once
// How one song follows another, shared by the channel queue, the favourites and both progress
// ticks.
//
// A song start (details fetched, link handed to the player, playlist refilled) lets window
// messages run in its middle, during the playlist scan. Without a guard a tick arriving there
// would start another song inside the first, one level deeper for every song that fails. So while
// a start is in progress (a Starting object lives) no tick advances, and a choice of the user that
// starts a song (next-song button, channel, favourite) is carried out right after, from the event
// loop; the latest such choice wins.
//
// Songs that fail one after another (over before the player ever reported them playing) hold the
// automatic advance back: the next song follows the first failure at once, the second after 1 s,
// then 2 s, 4 s, doubling up to 60 s. A song that plays ends the waiting and the count; a choice
// of the user always starts at once. `announce` is told the wait when one begins (the number of
// failed songs and the seconds) and 0, 0 when it is over.
//
// Window thread only. `now` gives monotonic milliseconds (tests give their own clock).

#include <QObject>
#include <functional>

#include "text/Text.h"

namespace lumora {

// The tip while the advance waits: "3首失败，2秒后换歌" (3 songs failed in a row, the next in 2 s);
// it fits 提示.
Text AdvanceWaitTip(int failedSongs, int waitSeconds);

class SongAdvance {
public:
    using Announce = std::function<void(int failedSongs, int waitSeconds)>;
    using Clock = std::function<qint64()>;

    // Longest wait before an automatic advance.
    static constexpr int kMaxWaitMs = 60000;

    explicit SongAdvance(Announce announce = {}, Clock now = {});
    SongAdvance(const SongAdvance&) = delete;
    SongAdvance& operator=(const SongAdvance&) = delete;

    // Held for the length of one song start; a start inside a start (the next-song button runs
    // the queue's next song) counts as part of the outer one.
    class Starting {
    public:
        explicit Starting(SongAdvance& advance);
        ~Starting();
        Starting(const Starting&) = delete;
        Starting& operator=(const Starting&) = delete;

    private:
        SongAdvance& advance_;
    };

    // True while a song is being started.
    bool Busy() const { return depth_ > 0; }
    // While a song is being started: keeps `start` (replacing any kept earlier) to be run from the
    // event loop once that start has ended, and returns true. Otherwise returns false: the caller
    // starts at once.
    bool LaterIfBusy(std::function<void()> start);

    // A tick saw the song playing.
    void SongPlaying();
    // A tick saw the song over. True when the next song may start now; false while the advance
    // waits after failed songs. The first call for a song decides whether it failed.
    bool AdvanceDue();

    // Songs failed one after another since the last that played.
    int FailedSongs() const { return failedSongs_; }
    // Wait in ms before the automatic advance after `failedSongs` failures in a row.
    static int WaitAfter(int failedSongs);

private:
    void Began();
    void Ended();

    Announce announce_;
    Clock now_;
    QObject context_;  // posted starts die with this object
    std::function<void()> pending_;
    int depth_ = 0;
    bool played_ = false;
    bool endSeen_ = false;
    bool announced_ = false;
    int failedSongs_ = 0;
    qint64 dueAtMs_ = 0;
};

}  // namespace lumora
