#pragma once
// Telling from a stream's first bytes whether it is in a format other than MPEG audio (which the
// player's own decoder takes) that another decoder can play: Ogg, FLAC, WAV/AIFF, MP4/M4A,
// Matroska/WebM, ASF/WMA, AAC (ADTS or ADIF), Monkey's Audio, WavPack.

#include <QByteArray>

namespace lumora {

// How many first bytes IsOtherAudioFormat wants to see (fewer at the end of a short stream).
inline constexpr qsizetype kSniffBytes = 12;

bool IsOtherAudioFormat(const QByteArray& head);

}  // namespace lumora
