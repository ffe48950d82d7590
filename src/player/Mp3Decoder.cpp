/*
 * Wraps one libmpg123 handle in feed mode: Feed pushes arriving bytes in, Decode pulls decoded
 * frames out, and the information methods ask the handle once audio has appeared. The constructor
 * initialises the library once per process, restricts output to signed 16-bit stereo at every
 * supported rate, then opens the feed through Restart. Feed also keeps the first ten bytes to size
 * a leading ID3v2 tag, which the junk check and the bit rate estimate leave out. Seek returns the
 * byte offset the caller must feed from next.
 */
#include "player/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "player/TagText.h"

namespace lumora {

namespace {

// Bytes without a frame before the song is taken for something that is not MPEG audio (a tag
// in front of the first frame does not count: the decoder skips it by its size).
constexpr int64_t kJunkLimit = 64 * 1024;
// The ID3v2 header length.
constexpr qsizetype kTagHeaderSize = 10;

QByteArray TextOf(const mpg123_string* text) {
    // strnlen keeps the bytes before the first zero within fill, so a terminator is never part of
    // the text.
    if (!text || !text->p || text->fill == 0) return {};
    return Id3v2TextToUtf8(QByteArray(text->p, qsizetype(strnlen(text->p, text->fill))));
}

QByteArray FrameText(const mpg123_id3v2* tag, const char* id) {
    // The first text frame whose four-character id matches wins; no match gives empty text.
    for (size_t i = 0; i < tag->texts; ++i) {
        if (std::memcmp(tag->text[i].id, id, 4) == 0) return TextOf(&tag->text[i].text);
    }
    return {};
}

}  // namespace

Mp3Decoder::Mp3Decoder() {
    static std::once_flag once;
    // call_once runs the library's global initialisation a single time, however many decoders are
    // built.
    std::call_once(once, [] { mpg123_init(); });
    handle_ = mpg123_new(nullptr, nullptr);
    if (!handle_) return;
    // Forcing stereo turns mono into two channels, which Decode's frame count relies on; fuzzy
    // seeking lets Seek guess offsets when there is no frame index.
    mpg123_param(handle_, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_FUZZY, 0);
    mpg123_param(handle_, MPG123_RESYNC_LIMIT, 4096, 0);
    // All formats are cleared first, and the loop then admits only stereo signed 16-bit, so the
    // output layout never varies.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        mpg123_format(handle_, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // Restart opens the feed; mpg123_feed needs an open feed to accept bytes.
    Restart();
}

Mp3Decoder::~Mp3Decoder() {
    if (handle_) mpg123_delete(handle_);
}

void Mp3Decoder::Restart() {
    if (!handle_) return;
    mpg123_close(handle_);
    mpg123_open_feed(handle_);
    // The stream size is kept across Restart and handed again to the freshly opened feed.
    if (streamSize_ > 0) mpg123_set_filesize(handle_, off_t(streamSize_));
    hasAudio_ = false;
    fedSinceAudio_ = 0;
    tagBytes_ = 0;
    head_.clear();
}

void Mp3Decoder::SetStreamSize(int64_t bytes) {
    streamSize_ = bytes;
    if (handle_ && bytes > 0) mpg123_set_filesize(handle_, off_t(bytes));
}

void Mp3Decoder::Feed(const char* bytes, size_t size) {
    if (!handle_ || size == 0) return;
    mpg123_feed(handle_, reinterpret_cast<const unsigned char*>(bytes), size);
    if (head_.size() < kTagHeaderSize) {
        // Only enough bytes to complete ten are taken, so pieces of 4 and then 100 bytes
        // contribute 4 and then 6.
        head_ +=
            QByteArray(bytes, qsizetype(std::min(size, size_t(kTagHeaderSize - head_.size()))));
        if (head_.size() == kTagHeaderSize && head_.startsWith("ID3")) {
            // The tag's size: four bytes of seven bits each, after the ten-byte header.
            int64_t body = 0;
            // Bytes 6 to 9 hold seven bits each: 00 00 02 01 gives 2*128+1 = 257, so tagBytes_ =
            // 267.
            for (qsizetype i = 6; i < kTagHeaderSize; ++i)
                body = body * 128 + (head_[i] & 0x7f);
            tagBytes_ = kTagHeaderSize + body;
        }
    }
    fedSinceAudio_ += int64_t(size);
}

Mp3Decoder::Step Mp3Decoder::Decode(const int16_t** samples, size_t* frames) {
    if (!handle_) return Step::Broken;
    for (;;) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = mpg123_decode_frame(handle_, &frameNumber, &audio, &bytes);
        // A new format only records the rate; decoding is retried at once.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            rate_ = int(rate);
            continue;
        }
        if (result == MPG123_OK) {
            if (bytes == 0) continue;
            hasAudio_ = true;
            fedSinceAudio_ = 0;
            *samples = reinterpret_cast<const int16_t*>(audio);
            *frames = bytes / (2 * sizeof(int16_t));
            return Step::Audio;
        }
        if (result == MPG123_NEED_MORE) {
            // With a 267-byte tag, more than 65536+267 bytes fed without audio counts as Broken.
            return fedSinceAudio_ > kJunkLimit + tagBytes_ ? Step::Broken : Step::NeedMore;
        }
        return Step::Broken;
    }
}

double Mp3Decoder::Duration() const {
    // The rate comes from the first NEW_FORMAT; mpg123_length counts samples per channel, so
    // 10584000 at 44100 gives 240 s.
    if (!handle_ || rate_ <= 0) return 0;
    const off_t samples = mpg123_length(handle_);
    return samples > 0 ? double(samples) / rate_ : 0;
}

double Mp3Decoder::Bitrate() const {
    mpg123_frameinfo2 info{};
    if (!handle_ || !hasAudio_ || mpg123_info2(handle_, &info) != MPG123_OK) return 0;
    if (info.vbr == MPG123_CBR) return info.bitrate * 1000.0;
    const double seconds = Duration();
    // This is the average over the audio bytes alone: (4000267-267)*8/240 ≈ 133333 bits per
    // second.
    if (streamSize_ > tagBytes_ && seconds > 0) return (streamSize_ - tagBytes_) * 8.0 / seconds;
    return (info.vbr == MPG123_ABR ? info.abr_rate : info.bitrate) * 1000.0;
}

QByteArray Mp3Decoder::Format() const {
    mpg123_frameinfo2 info{};
    if (!handle_ || !hasAudio_ || mpg123_info2(handle_, &info) != MPG123_OK) return {};
    // For example, layer 3 gives "mp3".
    return "mp" + QByteArray::number(info.layer);
}

std::optional<StreamTags> Mp3Decoder::TakeTags() {
    if (!handle_ || !(mpg123_meta_check(handle_) & MPG123_NEW_ID3)) return std::nullopt;
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    if (mpg123_id3(handle_, &v1, &v2) != MPG123_OK) return std::nullopt;
    StreamTags tags;
    if (v2) {
        tags.title = TextOf(v2->title);
        tags.artist = TextOf(v2->artist);
        tags.copyright = FrameText(v2, "TCOP");
    }
    if (v1) {
        if (tags.title.isEmpty()) tags.title = Id3v1TextToUtf8(v1->title, sizeof v1->title);
        if (tags.artist.isEmpty()) tags.artist = Id3v1TextToUtf8(v1->artist, sizeof v1->artist);
    }
    return tags;
}

std::optional<Mp3Decoder::SeekPoint> Mp3Decoder::Seek(double seconds) {
    if (!handle_ || !hasAudio_ || rate_ <= 0) return std::nullopt;
    off_t input = 0;
    // The target is seconds*rate, so 30.5 s at 44100 gives sample 1345050; input receives the byte
    // offset to feed from.
    const off_t sample = mpg123_feedseek(handle_, off_t(seconds * rate_), SEEK_SET, &input);
    if (sample < 0 || input < 0) return std::nullopt;
    // The bytes fed from the new offset start a fresh count toward the junk limit.
    fedSinceAudio_ = 0;
    return SeekPoint{int64_t(input), double(sample) / rate_};
}

}  // namespace lumora
