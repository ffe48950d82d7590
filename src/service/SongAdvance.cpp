#include "service/SongAdvance.h"

#include <QTimer>
#include <chrono>

#include "platform/CodePage.h"

namespace lumora {

namespace {

qint64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Text AdvanceWaitTip(int failedSongs, int waitSeconds) {
    // Short enough for the 144 pixels of 提示 with a four-digit count and a minute's wait.
    return Text::number(failedSongs) + Utf8ToText("首失败，") + Text::number(waitSeconds) +
           Utf8ToText("秒后换歌");
}

SongAdvance::SongAdvance(Announce announce, Clock now)
    : announce_(std::move(announce)), now_(now ? std::move(now) : Clock(SteadyMs)) {}

SongAdvance::Starting::Starting(SongAdvance& advance) : advance_(advance) {
    advance_.Began();
}

SongAdvance::Starting::~Starting() {
    advance_.Ended();
}

void SongAdvance::Began() {
    if (depth_++ > 0) return;
    played_ = false;
    endSeen_ = false;
    if (announced_) {
        announced_ = false;
        if (announce_) announce_(0, 0);
    }
}

void SongAdvance::Ended() {
    if (--depth_ > 0 || !pending_) return;
    // From the event loop, not from here: the start that just ended may itself sit inside a
    // handler that the next start must not run within.
    QTimer::singleShot(0, &context_, [this] {
        std::function<void()> start = std::move(pending_);
        pending_ = nullptr;
        if (start) start();  // keeps itself again should another start be running by now
    });
}

bool SongAdvance::LaterIfBusy(std::function<void()> start) {
    if (!Busy()) return false;
    pending_ = std::move(start);
    return true;
}

void SongAdvance::SongPlaying() {
    played_ = true;
    failedSongs_ = 0;
}

int SongAdvance::WaitAfter(int failedSongs) {
    if (failedSongs <= 1) return 0;
    // 1 s after the second failure, doubling; the shift stops well before it could overflow.
    const int doublings = failedSongs - 2 < 6 ? failedSongs - 2 : 6;
    const int wait = 1000 << doublings;
    return wait < kMaxWaitMs ? wait : kMaxWaitMs;
}

bool SongAdvance::AdvanceDue() {
    const qint64 now = now_();
    if (!endSeen_) {
        endSeen_ = true;
        if (!played_) ++failedSongs_;
        const int wait = played_ ? 0 : WaitAfter(failedSongs_);
        dueAtMs_ = now + wait;
        if (wait > 0) {
            announced_ = true;
            if (announce_) announce_(failedSongs_, wait / 1000);
        }
    }
    return now >= dueAtMs_;
}

}  // namespace lumora
