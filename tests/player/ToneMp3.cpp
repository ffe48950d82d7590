/*
 * Builds test media in memory. A 440 Hz sine, made as 16-bit PCM by Tone, is either MP3-encoded
 * with LAME or wrapped in a RIFF/WAVE header. The MP3 is either constant 64 kbit/s, or variable
 * rate with the LAME tag frame written over the first frame after the flush. ID3v2.4 and ID3v1
 * tags are assembled byte by byte, for callers to put before or after a stream. SyncSafe supplies
 * the size field of both the ID3v2 frame headers and the tag header.
 */
#include "ToneMp3.h"

#include <lame/lame.h>

#include <cmath>
#include <vector>

namespace lumora::test {

namespace {

constexpr int kSampleRate = 44100;

// ID3v2.4 sizes: four bytes of seven bits each.
QByteArray SyncSafe(quint32 size) {
    // Fills from the last byte backwards, seven bits at a time, with the top bit of each byte left
    // clear. Example: 200 gives 72 in out[3], then 1 in out[2], so the bytes are 00 00 01 48. Bits
    // above the 28th are dropped.
    QByteArray out(4, '\0');
    for (int i = 3; i >= 0; --i) {
        out[i] = static_cast<char>(size & 0x7f);
        size >>= 7;
    }
    return out;
}

QByteArray TextFrame(const char* id, const QByteArray& utf8) {
    // An empty text yields no frame at all, so Id3v2Tag leaves that frame out.
    if (utf8.isEmpty()) return {};
    return Id3v2TextFrame(id, 3, utf8);
}

std::vector<short> Tone(double seconds, int rate = kSampleRate) {
    // The sample count truncates. For example, 2.5 s at 44100 gives 110250 samples.
    const int samples = static_cast<int>(seconds * rate);
    std::vector<short> pcm(samples);
    for (int i = 0; i < samples; ++i) {
        // An amplitude of 8000 stays well inside the 16-bit range, so no sample clips.
        pcm[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    }
    return pcm;
}

// Writes the least significant byte first. For example, LittleEndian(0x1234, 2) gives 34 12.
QByteArray LittleEndian(quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

QByteArray Encode(double seconds, bool xing, int rate = kSampleRate) {
    std::vector<short> pcm = Tone(seconds, rate);
    const int samples = static_cast<int>(pcm.size());
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    if (xing) {
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, 4);
        lame_set_bWriteVbrTag(lame, 1);
    } else {
        lame_set_brate(lame, 64);
        lame_set_VBR(lame, vbr_off);
        lame_set_bWriteVbrTag(lame, 0);
    }
    QByteArray out;
    if (lame_init_params(lame) == 0) {
        // Sized at 1.25 bytes per sample plus fixed slack; the flush writes into whatever the
        // encode call left. For 2 s: 88200 samples give 110250 + 7200 + 16384 = 133834 bytes.
        std::vector<unsigned char> buffer(samples * 5 / 4 + 7200 + 16384);
        const int encoded = lame_encode_buffer(lame, pcm.data(), pcm.data(), samples, buffer.data(),
                                               static_cast<int>(buffer.size()));
        // A negative result from either call leaves out empty.
        if (encoded >= 0) {
            const int flushed = lame_encode_flush(lame, buffer.data() + encoded,
                                                  static_cast<int>(buffer.size()) - encoded);
            if (flushed >= 0) {
                out = QByteArray(reinterpret_cast<const char*>(buffer.data()), encoded + flushed);
            }
        }
    }
    if (xing) {
        // The first frame was kept free for the header, known only now.
        unsigned char frame[2880];
        const size_t size = lame_get_lametag_frame(lame, frame, sizeof frame);
        // Written in place, so the stream keeps its length. An empty out, left by a failed encode,
        // skips this.
        if (size > 0 && qsizetype(size) <= out.size()) {
            out.replace(0, qsizetype(size),
                        QByteArray(reinterpret_cast<char*>(frame), qsizetype(size)));
        }
    }
    lame_close(lame);
    return out;
}

}  // namespace

QByteArray EncodeTone(double seconds) {
    return Encode(seconds, false);
}

QByteArray EncodeToneAt(double seconds, int rate) {
    return Encode(seconds, false, rate);
}

QByteArray EncodeToneWithXing(double seconds) {
    return Encode(seconds, true);
}

QByteArray Id3v2TextFrame(const char* id, char encoding, const QByteArray& text) {
    // The encoding byte leads the body, so the frame size counts it. For example, UTF-8 "abc"
    // gives a body of 4 bytes, then the header "TIT2" 00 00 00 04 00 00.
    const QByteArray body = encoding + text;
    return QByteArray(id) + SyncSafe(body.size()) + QByteArray(2, '\0') + body;
}

QByteArray Id3v2TagOf(const QByteArray& frames) {
    // "ID3", version 4.0 with no flags. The size counts the frames only, not these ten header
    // bytes.
    return QByteArray("ID3\x04\x00\x00", 6) + SyncSafe(frames.size()) + frames;
}

QByteArray Id3v1Tag(const QByteArray& title, const QByteArray& artist) {
    // 3 + 30 title + 30 artist + 30 empty album + 4-byte year + 30 empty comment + 1 genre byte
    // gives 128 bytes.
    auto field = [](const QByteArray& text) { return text.left(30).leftJustified(30, '\0'); };
    return "TAG" + field(title) + field(artist) + field({}) + QByteArray(4, '\0') + field({}) +
           QByteArray(1, char(255));
}

QByteArray EncodeWav(double seconds) {
    const std::vector<short> pcm = Tone(seconds);
    const quint32 dataBytes = quint32(pcm.size() * 2);
    // A 44-byte header. The RIFF size is the file length less 8. For example, 1 s gives 88200 data
    // bytes and a RIFF size of 88236.
    QByteArray out = "RIFF" + LittleEndian(36 + dataBytes, 4) + "WAVEfmt " + LittleEndian(16, 4) +
                     LittleEndian(1, 2) + LittleEndian(1, 2) + LittleEndian(kSampleRate, 4) +
                     LittleEndian(kSampleRate * 2, 4) + LittleEndian(2, 2) + LittleEndian(16, 2) +
                     "data" + LittleEndian(dataBytes, 4);
    out.append(reinterpret_cast<const char*>(pcm.data()), qsizetype(dataBytes));
    return out;
}

QByteArray Id3v2Tag(const QByteArray& title, const QByteArray& artist,
                    const QByteArray& copyright) {
    // If all three texts are empty, the result is a bare 10-byte tag of size 0.
    const QByteArray frames =
        TextFrame("TIT2", title) + TextFrame("TPE1", artist) + TextFrame("TCOP", copyright);
    return Id3v2TagOf(frames);
}

}  // namespace lumora::test
