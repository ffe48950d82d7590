/*
 * Encodes Audio through libmp3lame. One encoder is set up for constant-bitrate joint stereo at the
 * input's own sample rate and given ID3v2 text frames. Both channels are then fed to it as floats
 * in blocks of 8192 samples, and it is flushed, with each piece of output appended in turn. Any
 * lame failure returns an empty array, and the unique_ptr with LameCloser closes the encoder on
 * every return.
 */
#include "station/generator/Mp3Encoder.h"

#include <lame/lame.h>

#include <memory>
#include <vector>

namespace lumora::station {

namespace {

struct LameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

// lame wants UTF-16 text led by a byte-order mark and ended by a zero unit.
void SetText(lame_global_flags* flags, const char* frame, const QString& text) {
    if (text.isEmpty()) return;
    // The byte-order mark goes first. QChar values are already UTF-16 code units, so characters
    // beyond the Basic Multilingual Plane pass through as surrogate pairs.
    std::vector<unsigned short> units{0xFEFF};
    for (QChar ch : text)
        units.push_back(ch.unicode());
    units.push_back(0);
    id3tag_set_textinfo_utf16(flags, frame, units.data());
}

}  // namespace

QByteArray EncodeMp3(const Audio& audio, int bitrateKbps, const Mp3Tags& tags) {
    std::unique_ptr<lame_global_flags, LameCloser> flags(lame_init());
    if (!flags) return {};
    lame_set_in_samplerate(flags.get(), audio.sampleRate);
    lame_set_out_samplerate(flags.get(), audio.sampleRate);
    lame_set_num_channels(flags.get(), 2);
    lame_set_mode(flags.get(), JOINT_STEREO);
    lame_set_brate(flags.get(), bitrateKbps);
    lame_set_VBR(flags.get(), vbr_off);
    lame_set_quality(flags.get(), 5);
    // The Xing/Info frame would have to be patched in after encoding; players do without it.
    lame_set_bWriteVbrTag(flags.get(), 0);
    id3tag_init(flags.get());
    id3tag_v2_only(flags.get());
    SetText(flags.get(), "TIT2", tags.title);
    SetText(flags.get(), "TPE1", tags.artist);
    SetText(flags.get(), "TALB", tags.album);
    SetText(flags.get(), "TYER", tags.year);
    // Every setting and tag above has to be in place before this call fixes the encoder's
    // parameters.
    if (lame_init_params(flags.get()) < 0) return {};

    QByteArray out;
    constexpr int kBlock = 8192;
    // 1.25 × 8192 + 7200 = 17440 bytes is lame's worst-case output for one full block, and it also
    // covers the 7200 bytes the flush needs.
    std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * kBlock + 7200));
    // Both channels are read up to left's length, so right must hold at least as many samples.
    const size_t total = audio.left.size();
    for (size_t offset = 0; offset < total; offset += kBlock) {
        // The last block is shorter: 20000 samples go as 8192, 8192 and 3616.
        const int count = static_cast<int>(std::min<size_t>(kBlock, total - offset));
        const int written = lame_encode_buffer_ieee_float(
            flags.get(), audio.left.data() + offset, audio.right.data() + offset, count,
            buffer.data(), static_cast<int>(buffer.size()));
        if (written < 0) return {};
        out.append(reinterpret_cast<const char*>(buffer.data()), written);
    }
    const int written =
        lame_encode_flush(flags.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (written < 0) return {};
    out.append(reinterpret_cast<const char*>(buffer.data()), written);
    return out;
}

}  // namespace lumora::station
