// Decoding covers of the usual size, the largest picture accepted, and refusing a size bomb.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QRandomGenerator>

#include <zlib.h>

#include "RunBenchmarks.h"
#include "platform/PictureDecoder.h"

using namespace lumora;

namespace {

// A photo-like picture: smooth gradients with some noise, so JPEG has detail to code.
QImage Photo(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed seed gives the same picture, and so the same encoded bytes, in every run and every
    // benchmark.
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int noise = int(random.bounded(24));
            // The masks wrap sums past 255: with side 500 at x = 499, 499 * 255 / 500 is 254, and
            // noise 23 makes 277, which wraps to 21, so hard edges appear near the right and
            // bottom borders.
            line[x] = qRgb((x * 255 / side + noise) & 255, (y * 255 / side + noise) & 255,
                           ((x + y) * 127 / side + noise) & 255);
        }
    }
    return image;
}

// Encodes in memory through Qt's image writer for the named format; progressive asks for a
// progressive JPEG scan order.
QByteArray Encode(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

void Decode(benchmark::State& state, const QByteArray& bytes) {
    // Decoding once before timing turns a failing fixture into a reported error, and after
    // SkipWithError the timed loop does not run.
    if (DecodePicture(bytes).isNull()) state.SkipWithError("fixture did not decode");
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodePicture(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DecodeJpegCover500(benchmark::State& state) {
    Decode(state, Encode(Photo(500), "jpg"));
}
BENCHMARK(BM_DecodeJpegCover500)->Unit(benchmark::kMillisecond);

void BM_DecodeProgressiveJpegCover500(benchmark::State& state) {
    Decode(state, Encode(Photo(500), "jpg", true));
}
BENCHMARK(BM_DecodeProgressiveJpegCover500)->Unit(benchmark::kMillisecond);

void BM_DecodePngCover500(benchmark::State& state) {
    Decode(state, Encode(Photo(500), "png"));
}
BENCHMARK(BM_DecodePngCover500)->Unit(benchmark::kMillisecond);

void BM_DecodeProgressiveJpegAtSizeLimit(benchmark::State& state) {
    Decode(state, Encode(Photo(kMaxPictureSide), "jpg", true));
}
BENCHMARK(BM_DecodeProgressiveJpegAtSizeLimit)->Unit(benchmark::kMillisecond);

void BM_RefusePngClaiming20000(benchmark::State& state) {
    QByteArray bytes = Encode(Photo(8), "png");
    // IHDR: width and height at 16, the chunk's CRC over type and data at 29.
    for (int at : {16, 20}) {
        bytes[at] = 0;
        bytes[at + 1] = 0;
        // Each side is a four-byte big-endian value: 0, 0, then 20000 >> 8 = 78 and 20000 & 0xFF =
        // 32, since 78 * 256 + 32 = 20000.
        bytes[at + 2] = char(20000 >> 8);
        bytes[at + 3] = char(20000 & 0xFF);
    }
    // The 17 bytes from offset 12 are the four-byte chunk type and the 13 header data bytes; with
    // the stale CRC the file would be refused as corrupt rather than for its size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17);
    // Stored most significant byte first, as PNG requires.
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char(crc >> (24 - 8 * i));
    if (!DecodePicture(bytes).isNull()) state.SkipWithError("bomb decoded");
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodePicture(bytes));
}
BENCHMARK(BM_RefusePngClaiming20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The fixtures are written through Qt's image plugins.
    QCoreApplication app(argc, argv);
    return lumora::bench::RunBenchmarks(argc, argv);
}
