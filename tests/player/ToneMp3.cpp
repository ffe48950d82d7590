#include "ToneMp3.h"

#include <lame/lame.h>

#include <cmath>
#include <vector>

namespace lumora::test {

namespace {

constexpr int kSampleRate = 44100;

// ID3v2.4 sizes: four bytes of seven bits each.
QByteArray SyncSafe(quint32 size) {
    QByteArray out(4, '\0');
    for (int i = 3; i >= 0; --i) {
        out[i] = static_cast<char>(size & 0x7f);
        size >>= 7;
    }
    return out;
}

QByteArray TextFrame(const char* id, const QByteArray& utf8) {
    if (utf8.isEmpty()) return {};
    const QByteArray body = '\x03' + utf8;  // encoding 3: UTF-8
    return QByteArray(id) + SyncSafe(body.size()) + QByteArray(2, '\0') + body;
}

}  // namespace

QByteArray EncodeTone(double seconds) {
    const int samples = static_cast<int>(seconds * kSampleRate);
    std::vector<short> pcm(samples);
    for (int i = 0; i < samples; ++i) {
        pcm[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * i / kSampleRate));
    }
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, kSampleRate);
    lame_set_out_samplerate(lame, kSampleRate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 64);
    lame_set_VBR(lame, vbr_off);
    lame_set_bWriteVbrTag(lame, 0);
    QByteArray out;
    if (lame_init_params(lame) == 0) {
        std::vector<unsigned char> buffer(samples * 5 / 4 + 7200 + 16384);
        const int encoded = lame_encode_buffer(lame, pcm.data(), pcm.data(), samples, buffer.data(),
                                               static_cast<int>(buffer.size()));
        if (encoded >= 0) {
            const int flushed = lame_encode_flush(lame, buffer.data() + encoded,
                                                  static_cast<int>(buffer.size()) - encoded);
            if (flushed >= 0) {
                out = QByteArray(reinterpret_cast<const char*>(buffer.data()), encoded + flushed);
            }
        }
    }
    lame_close(lame);
    return out;
}

QByteArray Id3v2Tag(const QByteArray& title, const QByteArray& artist,
                    const QByteArray& copyright) {
    const QByteArray frames =
        TextFrame("TIT2", title) + TextFrame("TPE1", artist) + TextFrame("TCOP", copyright);
    return QByteArray("ID3\x04\x00\x00", 6) + SyncSafe(frames.size()) + frames;
}

}  // namespace lumora::test
