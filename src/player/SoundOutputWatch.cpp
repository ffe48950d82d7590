/*
 * Polls the player every kPollMs and emits outputMissing only when a poll finds the output missing
 * after one that did not; missing_ keeps the last poll's answer.
 */
#include "player/SoundOutputWatch.h"

#include "player/MediaPlayer.h"

namespace lumora {

namespace {
constexpr int kPollMs = 500;
}  // namespace

SoundOutputWatch::SoundOutputWatch(const MediaPlayer& player, QObject* parent)
    : QObject(parent), player_(player) {
    connect(&timer_, &QTimer::timeout, this, &SoundOutputWatch::Check);
    timer_.start(kPollMs);
}

void SoundOutputWatch::Check() {
    const bool missing = player_.SoundOutputMissing();
    if (missing && !missing_) emit outputMissing();
    missing_ = missing;
}

}  // namespace lumora
