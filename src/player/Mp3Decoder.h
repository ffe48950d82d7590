#pragma once
// MPEG audio (layers 1 to 3) fed in pieces as it arrives, decoded with libmpg123 to interleaved
// 16-bit stereo at the stream's own sample rate, frame by frame. It also tells what the stream
// says about itself: length (Xing/Info header, or stream size and bit rate), bit rate, layer,
// ID3 tags. One thread.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>

struct mpg123_handle_struct;

namespace lumora {

struct StreamTags {
    QByteArray title;  // UTF-8
    QByteArray artist;
    QByteArray copyright;
};

class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    bool Valid() const { return handle_ != nullptr; }
    // Forgets the stream: what is fed next is a stream from its start.
    void Restart();
    // The size of the whole stream in bytes, for its length when no Xing header tells.
    void SetStreamSize(int64_t bytes);
    void Feed(const char* bytes, size_t size);

    enum class Step {
        Audio,     // `samples` holds `frames` stereo frames, valid until the next call
        NeedMore,  // feed more bytes
        Broken,    // what comes is not MPEG audio
    };
    Step Decode(const int16_t** samples, size_t* frames);

    int SampleRate() const { return rate_; }
    bool HasAudio() const { return hasAudio_; }
    double Duration() const;  // seconds; 0 while unknown
    double Bitrate() const;   // bits per second; 0 while unknown
    QByteArray Format() const;
    // The tags, once when they have come or changed.
    std::optional<StreamTags> TakeTags();

    struct SeekPoint {
        int64_t byteOffset;  // feed the stream from here
        double seconds;      // where decoding goes on
    };
    // Prepares to go on at `seconds` (after the first frame has been decoded).
    std::optional<SeekPoint> Seek(double seconds);

private:
    mpg123_handle_struct* handle_ = nullptr;
    int rate_ = 0;
    bool hasAudio_ = false;
    int64_t streamSize_ = -1;
    int64_t fedSinceAudio_ = 0;
    int64_t tagBytes_ = 0;  // the ID3v2 tag in front, header included
    QByteArray head_;       // the stream's first bytes, for the tag's size
};

}  // namespace lumora
