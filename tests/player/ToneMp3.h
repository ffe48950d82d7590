#pragma once
// MP3 streams for the player's tests, made on the spot: a sine tone encoded with LAME and,
// when wanted, an ID3v2.4 tag in front with UTF-8 texts.

#include <QByteArray>

namespace lumora::test {

// `seconds` of a 440 Hz tone as MP3 frames: mono, 44.1 kHz, constant 64 kbit/s, no tag.
QByteArray EncodeTone(double seconds);

// An ID3v2.4 tag with the frames TIT2 (title), TPE1 (artist) and TCOP (copyright), UTF-8;
// frames with empty text are left out.
QByteArray Id3v2Tag(const QByteArray& title, const QByteArray& artist, const QByteArray& copyright);

}  // namespace lumora::test
