#pragma once
// MP3 streams for the player's tests, made on the spot: a sine tone encoded with LAME and,
// when wanted, an ID3v2.4 tag in front with UTF-8 texts.

#include <QByteArray>

namespace lumora::test {

// `seconds` of a 440 Hz tone as MP3 frames: mono, 44.1 kHz, constant 64 kbit/s, no tag.
QByteArray EncodeTone(double seconds);
// The same at another sample rate (one MPEG audio has: 8000 to 48000), still 64 kbit/s.
QByteArray EncodeToneAt(double seconds, int rate);
// The same tone at a variable bit rate, with a Xing header (frame count and seek table) as its
// first frame.
QByteArray EncodeToneWithXing(double seconds);

// An ID3v2.4 tag with the frames TIT2 (title), TPE1 (artist) and TCOP (copyright), UTF-8;
// frames with empty text are left out.
QByteArray Id3v2Tag(const QByteArray& title, const QByteArray& artist, const QByteArray& copyright);
// One ID3v2.4 text frame: `encoding` 0 Latin-1, 1 UTF-16 with byte-order mark, 2 UTF-16BE,
// 3 UTF-8; `text` already in that encoding.
QByteArray Id3v2TextFrame(const char* id, char encoding, const QByteArray& text);
// An ID3v2.4 tag around the given frames.
QByteArray Id3v2TagOf(const QByteArray& frames);
// The 128-byte ID3v1 tag that ends a file; texts as bytes, cut or padded with NULs to 30.
QByteArray Id3v1Tag(const QByteArray& title, const QByteArray& artist);

// `seconds` of a 440 Hz tone as a WAV file: 16-bit mono at 44.1 kHz.
QByteArray EncodeWav(double seconds);

}  // namespace lumora::test
