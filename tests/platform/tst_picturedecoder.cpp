// Picture decoding of JPEG and PNG bytes, including what a hostile server may send.
#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <malloc.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/PictureDecoder.h"

using namespace lumora;

// ---- Allocation meter ----
// Every allocation of this process (libjpeg, libpng, zlib, Qt, libstdc++) goes through these
// replacements of malloc and friends, which hand on to glibc. While metering, each request counts
// with the bytes it asks for, whether it succeeds or not, so a decoder that merely tries to take
// the memory a picture claims shows up as clearly as one that gets it.

extern "C" {
// glibc's own entry points, which the replacements below forward to; declared here because no
// included header declares them.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

// Gates all counting; only the child turns it on, around the decode alone.
std::atomic<bool> gMetering{false};
// Usable bytes allocated minus freed since metering began; blocks allocated before then and freed
// during a decode can push it below zero.
std::atomic<long long> gLiveBytes{0};
// Highest value, over the metered span, of live bytes plus whatever a pending request would add.
std::atomic<long long> gPeakBytes{0};

// Reckons what live memory would be if the request succeeded, live minus the block given back plus
// the bytes asked for, and raises the peak to it. With 10 MiB live, a realloc of a 2 MiB block to
// 6 MiB gives 14 MiB, even if it then fails.
void NoteRequest(long long released, size_t requested) {
    if (!gMetering.load(std::memory_order_relaxed)) return;
    const long long wanted = gLiveBytes.load() - released + static_cast<long long>(requested);
    long long peak = gPeakBytes.load();
    // compare_exchange_weak reloads peak on failure, so the loop ends once the stored peak is at
    // least wanted.
    while (wanted > peak && !gPeakBytes.compare_exchange_weak(peak, wanted)) {
    }
}

// Changes live bytes only by what really changed hands, measured as usable block sizes.
void NoteChange(long long delta) {
    if (gMetering.load(std::memory_order_relaxed)) gLiveBytes += delta;
}

// Notes a request of `requested` bytes that gave `block` (null when it failed).
void* Counted(void* block, size_t requested) {
    // The request counts before its outcome is known.
    NoteRequest(0, requested);
    // The usable size, which may exceed the request, is what free later subtracts, so the two
    // balance.
    if (block) NoteChange(static_cast<long long>(malloc_usable_size(block)));
    return block;
}

// Nonzero power of two.
bool ValidAlignment(size_t alignment) {
    return alignment != 0 && (alignment & (alignment - 1)) == 0;
}

}  // namespace

extern "C" {
// Defined in the executable, these replace the C library's allocation functions for every library
// in the process.
void* malloc(size_t size) noexcept {
    return Counted(__libc_malloc(size), size);
}
void free(void* block) noexcept {
    // The size must be read before the block is handed back.
    if (block) NoteChange(-static_cast<long long>(malloc_usable_size(block)));
    __libc_free(block);
}
void* calloc(size_t count, size_t size) noexcept {
    size_t total = 0;
    // An overflowing product is counted as SIZE_MAX, so it shows up as a huge request rather than
    // a small wrapped one.
    if (__builtin_mul_overflow(count, size, &total)) total = SIZE_MAX;
    return Counted(__libc_calloc(count, size), total);
}
void* realloc(void* block, size_t size) noexcept {
    const long long old = block ? static_cast<long long>(malloc_usable_size(block)) : 0;
    // The request is reckoned with the old block released, as the new block replaces it.
    NoteRequest(old, size);
    void* moved = __libc_realloc(block, size);
    // On success live bytes move by new usable size less old; on failure with a nonzero size the
    // old block stays and nothing changes.
    if (moved) {
        NoteChange(static_cast<long long>(malloc_usable_size(moved)) - old);
    } else if (size == 0) {
        NoteChange(-old);  // glibc frees the block
    }
    return moved;
}
void* memalign(size_t alignment, size_t size) noexcept {
    return Counted(__libc_memalign(alignment, size), size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return Counted(__libc_memalign(alignment, size), size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    // Alignments that are not a power of two or not a multiple of the pointer size return EINVAL
    // without allocating anything.
    if (!ValidAlignment(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* block = Counted(__libc_memalign(alignment, size), size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
void* valloc(size_t size) noexcept {
    return Counted(__libc_valloc(size), size);
}
void* pvalloc(size_t size) noexcept {
    return Counted(__libc_pvalloc(size), size);
}
}

namespace {

constexpr long long kMiB = 1024 * 1024;

// What a decode in a child process did: exit cleanly, give a picture, and the most memory that
// was live or asked for at any moment of the decode.
struct ChildOutcome {
    // Set only at the child's end; the parent clears it again when the exit status is not zero.
    bool exitedCleanly = false;
    bool picture = false;
    int width = 0;
    int height = 0;
    // The gPeakBytes the child saw, so the memory a decode asked for at any moment.
    long long peakBytes = 0;
};

// The first field of /proc/self/statm is the process size in pages; times the page size it gives
// bytes, or 0 when the file cannot be read.
long long AddressSpaceInUse() {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return static_cast<long long>(pages) * sysconf(_SC_PAGESIZE);
}

// Decodes in a forked child under an address-space limit, so that a crash or a runaway
// allocation ends the child, not the test.
ChildOutcome DecodeInChild(const QByteArray& bytes) {
    // The child sends its ChildOutcome as raw bytes through the pipe; parent and child are the
    // same binary, so the layout matches.
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A crash ends the child plainly; the test framework's handler belongs to the parent.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(sig, SIG_DFL);
        // The limit is what is already mapped plus 768 MiB, so a runaway allocation fails in the
        // child rather than taking the machine's memory.
        const rlim_t limit = AddressSpaceInUse() + 768 * kMiB;
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        ChildOutcome outcome;
        // The counters are reset after the fork, in the child only, so the decode starts from zero
        // live bytes.
        gLiveBytes = 0;
        gPeakBytes = 0;
        gMetering = true;
        {
            // The image lives in an inner scope, so it is freed before the outcome is sent;
            // metering is already off by then.
            const QImage image = DecodePicture(bytes);
            // Off at once, so reading the image and writing to the pipe do not count.
            gMetering = false;
            outcome.picture = !image.isNull();
            outcome.width = image.width();
            outcome.height = image.height();
        }
        outcome.peakBytes = gPeakBytes;
        outcome.exitedCleanly = true;
        const bool written = write(fds[1], &outcome, sizeof outcome) == sizeof outcome;
        // _exit skips exit handlers and static destructors, including the test framework's copied
        // into the child.
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    ChildOutcome outcome;
    // A failed fork or a short read gives a default outcome, every flag false.
    if (pid < 0 || read(fds[0], &outcome, sizeof outcome) != sizeof outcome) outcome = {};
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    // A child ended by a signal has WIFEXITED false, so a crash counts as not exiting cleanly even
    // if its outcome was sent.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) outcome.exitedCleanly = false;
    return outcome;
}

// ---- Pictures made here ----
// Four blocks of one colour each: top left, top right, bottom left, bottom right.
using Blocks = QList<QList<int>>;

// Block index 0 to 3, left or right by x and top or bottom by y. For 37 x 29 the split is at x 18
// and y 14: (18, 13) is block 1, (17, 14) block 2.
int BlockAt(int x, int y, int width, int height) {
    return (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
}

// Samples per pixel of a PNG colour type; the palette type stores one index.
int PngChannels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        default:
            return 1;  // gray, palette index
    }
}

// libpng's write callback: appends to the QByteArray set as the io pointer.
void PngWrite(png_structp png, png_bytep data, size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
// Nothing to flush for an in-memory buffer.
void PngFlush(png_structp) {}

// A PNG written by libpng (whose default error handling aborts: a broken fixture ends the test);
// samples per block at the given depth (palette: indices).
// trns: palette alphas, or the gray / red, green, blue key.
QByteArray EncodePng(QSize size, int colorType, int bitDepth, bool interlaced, const Blocks& blocks,
                     const QList<QRgb>& palette = {}, const QList<int>& trns = {}) {
    const int channels = PngChannels(colorType);
    const int w = size.width(), h = size.height();
    // Rows are packed at the bit depth and rounded up to whole bytes: 37 gray pixels at 2 bits are
    // 74 bits, 10 bytes.
    const size_t rowBytes = (size_t(w) * channels * bitDepth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QList<int>& sample = blocks[BlockAt(x, y, w, h)];
            for (int c = 0; c < channels; ++c) {
                // Bit offset of this sample in its row.
                const size_t bit = (size_t(x) * channels + c) * bitDepth;
                const unsigned value = unsigned(sample[c]);
                if (bitDepth == 16) {
                    // 16-bit samples are stored high byte first.
                    rows[y][bit / 8] = png_byte(value >> 8);
                    rows[y][bit / 8 + 1] = png_byte(value);
                } else {
                    // Sub-byte samples fill each byte from its top bit down: at depth 2 and bit
                    // offset 2 in the byte, the shift is 8 - 2 - 2 = 4. Rows start zeroed, so OR
                    // is enough.
                    rows[y][bit / 8] |= png_byte(value << (8 - bitDepth - bit % 8));
                }
            }
        }
    }
    QByteArray out;
    // Null error and warning functions leave libpng's default handling in place.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (QRgb rgb : palette) {
        colours.push_back({png_byte(qRed(rgb)), png_byte(qGreen(rgb)), png_byte(qBlue(rgb))});
    }
    // PLTE only when a palette was given; the no-palette case in damagedInput is built by ZeroPng,
    // not here.
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), int(colours.size()));
    std::vector<png_byte> alphas;
    png_color_16 key{};
    // For the palette type tRNS holds one alpha per index, counting from the first; otherwise it
    // holds one gray key or one red, green, blue key.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int a : trns)
            alphas.push_back(png_byte(a));
    } else if (trns.size() == 1) {
        key.gray = png_uint_16(trns[0]);
    } else if (trns.size() == 3) {
        key.red = png_uint_16(trns[0]);
        key.green = png_uint_16(trns[1]);
        key.blue = png_uint_16(trns[2]);
    }
    if (!trns.isEmpty()) {
        // Passing a null alpha array with count 0 writes only the colour key.
        png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(), int(alphas.size()), &key);
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray BigEndian32(quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// One PNG chunk put together by hand, its CRC from zlib.
QByteArray PngChunk(const char* type, const QByteArray& data) {
    // The CRC covers the chunk type and data but not the length.
    const QByteArray body = QByteArray(type, 4) + data;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.constData()),
                            uInt(body.size()));
    // Length, type, data, CRC: the layout of a PNG chunk.
    return BigEndian32(quint32(data.size())) + body + BigEndian32(quint32(crc));
}

// `length` zero bytes through deflate, fed a slice at a time: never held whole.
QByteArray DeflateZeros(quint64 length, quint64 sliceLength) {
    // One slice of zeros is fed again and again, so memory stays at the slice plus a 256 KiB
    // output buffer however long the stream is: 3 MiB in 64 KiB slices is 48 steps.
    std::vector<Bytef> slice(sliceLength, 0);
    std::vector<Bytef> buffer(256 * 1024);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray out;
    quint64 left = length;
    int flush = Z_NO_FLUSH;
    do {
        const quint64 step = qMin(sliceLength, left);
        left -= step;
        // The last step finishes the stream; earlier ones leave deflate free to hold back output.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = slice.data();
        stream.avail_in = uInt(step);
        // Output is drained until deflate leaves room in the buffer, the sign that it has nothing
        // more to give for this input.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()),
                       qsizetype(buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A PNG of all-zero rows written by hand, so that its header may claim any size: only the first
// `rowsWritten` rows of image data are really there. `extra` chunks go before the image data.
QByteArray ZeroPng(quint32 width, quint32 height, int bitDepth, int colorType, quint32 rowsWritten,
                   const QByteArray& extra = {}) {
    const int channels = PngChannels(colorType);
    // Each row carries a leading filter byte; zero means no filter, so zero bytes decode as zero
    // samples. 64 gray pixels at 8 bits give 65 bytes a row.
    const quint64 rowBytes = (quint64(width) * channels * bitDepth + 7) / 8 + 1;  // + filter byte
    QByteArray ihdr = BigEndian32(width) + BigEndian32(height);
    ihdr += char(bitDepth);
    ihdr += char(colorType);
    // Compression, filter and interlace methods all zero, as the comment tells.
    ihdr += QByteArray(3, '\0');  // deflate, adaptive filtering, not interlaced
    // The 8-byte PNG signature, then the chunks in order. The image data is one IDAT holding only
    // rowsWritten rows, however many the header claims.
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) + extra +
           PngChunk("IDAT", DeflateZeros(rowBytes * rowsWritten, rowBytes)) + PngChunk("IEND", {});
}

// The first `count` scans of a progressive script that sends every coefficient of every component
// bit by bit: the DC scans first, then each AC coefficient alone, its top bit and then one
// refinement scan per lower bit. Any prefix is a valid script.
std::vector<jpeg_scan_info> ScanScript(int components, int count) {
    // One component with 10 bits makes 10 DC scans plus 63 AC coefficients of 10 scans each, 640
    // in all. With 3 components a count of 34 gives the 30 DC scans and the top 4 bits of
    // coefficient 1 of component 0.
    std::vector<jpeg_scan_info> script;
    auto add = [&script](int component, int coefficient, int bit, bool first) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = component;
        scan.Ss = coefficient;
        scan.Se = coefficient;
        // Ah is the bit sent by the previous scan of the same coefficient, 0 for its first scan,
        // so each scan after the first refines by one bit.
        scan.Ah = first ? 0 : bit + 1;
        scan.Al = bit;
        script.push_back(scan);
    };
    constexpr int kTopBit = 9;
    for (int bit = kTopBit; bit >= 0; --bit) {
        for (int c = 0; c < components; ++c)
            add(c, 0, bit, bit == kTopBit);
    }
    for (int k = 1; k < DCTSIZE2; ++k) {
        for (int c = 0; c < components; ++c) {
            for (int bit = kTopBit; bit >= 0; --bit)
                add(c, k, bit, bit == kTopBit);
        }
    }
    // Cut to count; a count past the full script keeps the whole script.
    script.resize(qMin(script.size(), size_t(count)));
    return script;
}

// A JPEG written by libjpeg from `input` samples, stored as `stored`; scans: 0 sequential,
// -1 libjpeg's progressive script, n > 0 a progressive script of n single-component scans.
QByteArray EncodeJpeg(QSize size, J_COLOR_SPACE input, J_COLOR_SPACE stored, const Blocks& blocks,
                      int scans = 0) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // libjpeg's standard error manager ends the process on a fatal error, so a broken fixture
    // stops the test.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // libjpeg allocates buffer as it writes; it is freed with std::free once copied out.
    jpeg_mem_dest(&cinfo, &buffer, &length);
    // The input sample count comes from the first block's sample list.
    const int components = int(blocks[0].size());
    cinfo.image_width = JDIMENSION(size.width());
    cinfo.image_height = JDIMENSION(size.height());
    cinfo.input_components = components;
    cinfo.in_color_space = input;
    jpeg_set_defaults(&cinfo);
    // Called after the defaults, so it picks the stored colour space and sets the component count
    // to match.
    jpeg_set_colorspace(&cinfo, stored);
    // Quality 95, and TRUE keeps the quantisation tables within baseline range.
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (scans < 0) jpeg_simple_progression(&cinfo);
    std::vector<jpeg_scan_info> script;
    if (scans > 0) {
        // The script is sized by the stored component count; cinfo.scan_info points into the
        // vector, which must outlive compression.
        script = ScanScript(cinfo.num_components, scans);
        cinfo.scan_info = script.data();
        cinfo.num_scans = int(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(size.width()) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < size.width(); ++x) {
            const QList<int>& sample = blocks[BlockAt(x, y, size.width(), size.height())];
            for (int c = 0; c < components; ++c)
                row[size_t(x) * components + c] = JSAMPLE(sample[c]);
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(length));
    std::free(buffer);
    return out;
}

// Position of the first marker FF <code> among a JPEG's segments, -1 when there is none.
int FindJpegMarker(const QByteArray& jpeg, unsigned char code) {
    // A plain byte search: the first FF followed by the code anywhere in the data, not a walk over
    // segments.
    return int(jpeg.indexOf(QByteArray("\xFF", 1) + char(code)));
}

// Counts the SOS markers of a JPEG, walking its segments and skipping the coded data of each scan.
int CountJpegScans(const QByteArray& jpeg) {
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    int scans = 0;
    // Starts past the SOI marker; each segment is a marker then a two-byte big-endian length that
    // counts itself but not the marker.
    qsizetype at = 2;
    while (at + 1 < n && d[at] == 0xFF) {
        const unsigned char marker = d[at + 1];
        if (marker == 0xD9) break;
        if (at + 3 >= n) break;
        // Jumps past the marker and the segment, so for SOS at lands at the start of its coded
        // data.
        at += 2 + ((d[at + 2] << 8) | d[at + 3]);
        // Tables and other segments are skipped whole; only SOS has coded data after it.
        if (marker != 0xDA) continue;
        ++scans;
        // Coded data runs to the next marker that is neither stuffing (FF 00) nor a restart.
        while (at + 1 < n && !(d[at] == 0xFF && d[at + 1] != 0 && (d[at + 1] & 0xF8) != 0xD0)) {
            ++at;
        }
    }
    return scans;
}

QByteArray PatchJpegSize(QByteArray jpeg, int width, int height) {
    int sof = FindJpegMarker(jpeg, 0xC0);
    if (sof < 0) sof = FindJpegMarker(jpeg, 0xC2);
    // A frame header is FF Cx, a two-byte length, a precision byte, then height and width of two
    // bytes each, at offsets 5 to 8 from the marker. Baseline C0 is tried first, then progressive
    // C2.
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width);
    return jpeg;
}

// Seeded, so every row gets the same bytes on every run.
QByteArray RandomBytes(int length, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(length, '\0');
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// One RGB sample per block and the colour each should decode to, both in BlockAt's order.
const Blocks kRgbBlocks{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
const QList<QRgb> kRgbColours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(10, 20, 30)};

}  // namespace

class TestPictureDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodesPicture_data();
    void decodesPicture();
    void damagedInput_data();
    void damagedInput();
    void boundedMemory_data();
    void boundedMemory();
    void progressiveScanLimit_data();
    void progressiveScanLimit();
};

// Each row holds bytes made here and the size, format and per-block colours the decoder must give
// them.
void TestPictureDecoder::decodesPicture_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");           // QImage::Format
    QTest::addColumn<QList<QRgb>>("colours");  // top left, top right, bottom left, bottom right
    QTest::addColumn<int>("tolerance");        // per channel
    QTest::addColumn<int>("margin");           // pixels by block borders left unchecked

    // 37 x 29 keeps rows from filling whole bytes at low depths and splits the blocks unevenly.
    const QSize odd(37, 29);
    // Opaque pictures are expected as RGB32; any alpha channel or tRNS gives ARGB32.
    const int rgb = QImage::Format_RGB32, argb = QImage::Format_ARGB32;
    const QList<QRgb> grays{qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170),
                            qRgb(255, 255, 255)};
    const QList<QRgb> palette{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(10, 20, 30)};
    const Blocks indices{{0}, {1}, {2}, {3}};
    QTest::newRow("PNG RGB 8-bit") << EncodePng(odd, PNG_COLOR_TYPE_RGB, 8, false, kRgbBlocks)
                                   << odd << rgb << kRgbColours << 0 << 0;
    // Straight alpha: at alpha 128 the green stays 255, not premultiplied to about half.
    QTest::newRow("PNG RGBA 8-bit keeps straight alpha")
        << EncodePng(odd, PNG_COLOR_TYPE_RGBA, 8, false,
                     {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 1}})
        << odd << argb
        << QList<QRgb>{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                       qRgba(10, 20, 30, 1)}
        << 0 << 0;
    // 16-bit samples map to their high byte: 0x8080 to 128, 257 (0x0101) to 1, 0xFEFE to 254.
    QTest::newRow("PNG RGB 16-bit scaled to 8")
        << EncodePng(odd, PNG_COLOR_TYPE_RGB, 16, false,
                     {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0x8080, 0x4040, 0x2020}, {257, 0xFEFE, 0}})
        << odd << rgb
        << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(128, 64, 32), qRgb(1, 254, 0)} << 0
        << 0;
    QTest::newRow("PNG RGBA 16-bit") << EncodePng(odd, PNG_COLOR_TYPE_RGBA, 16, false,
                                                  {{0xFFFF, 0, 0, 0xFFFF},
                                                   {0, 0xFFFF, 0, 0x8080},
                                                   {0, 0, 0xFFFF, 0},
                                                   {0x0A0A, 0x1414, 0x1E1E, 0x0101}})
                                     << odd << argb
                                     << QList<QRgb>{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128),
                                                    qRgba(0, 0, 255, 0), qRgba(10, 20, 30, 1)}
                                     << 0 << 0;
    // 1-bit gray 0 and 1 widen to 0 and 255.
    QTest::newRow("PNG gray 1-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_GRAY, 1, false, {{0}, {1}, {1}, {0}}) << odd << rgb
        << QList<QRgb>{grays[0], grays[3], grays[3], grays[0]} << 0 << 0;
    // 2-bit values 0 to 3 widen by 85 and, in the next row, 4-bit values 0, 5, 10, 15 by 17, both
    // to 0, 85, 170 and 255.
    QTest::newRow("PNG gray 2-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_GRAY, 2, false, indices) << odd << rgb << grays << 0 << 0;
    QTest::newRow("PNG gray 4-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_GRAY, 4, false, {{0}, {5}, {10}, {15}}) << odd << rgb
        << grays << 0 << 0;
    QTest::newRow("PNG gray 8-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_GRAY, 8, false, {{0}, {85}, {170}, {255}}) << odd << rgb
        << grays << 0 << 0;
    QTest::newRow("PNG gray 16-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_GRAY, 16, false, {{0}, {0x5555}, {0xAAAA}, {0xFFFF}})
        << odd << rgb << grays << 0 << 0;
    QTest::newRow("PNG gray and alpha 8-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false,
                     {{0, 255}, {85, 128}, {170, 0}, {255, 64}})
        << odd << argb
        << QList<QRgb>{qRgba(0, 0, 0, 255), qRgba(85, 85, 85, 128), qRgba(170, 170, 170, 0),
                       qRgba(255, 255, 255, 64)}
        << 0 << 0;
    // Only pixels equal to the gray key 85 become fully transparent; all others stay opaque.
    QTest::newRow("PNG gray 8-bit with transparent key")
        << EncodePng(odd, PNG_COLOR_TYPE_GRAY, 8, false, {{0}, {85}, {170}, {255}}, {}, {85}) << odd
        << argb
        << QList<QRgb>{qRgba(0, 0, 0, 255), qRgba(85, 85, 85, 0), qRgba(170, 170, 170, 255),
                       qRgba(255, 255, 255, 255)}
        << 0 << 0;
    QTest::newRow("PNG RGB 8-bit with transparent key")
        << EncodePng(odd, PNG_COLOR_TYPE_RGB, 8, false, kRgbBlocks, {}, {0, 255, 0}) << odd << argb
        << QList<QRgb>{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 0), qRgba(0, 0, 255, 255),
                       qRgba(10, 20, 30, 255)}
        << 0 << 0;
    QTest::newRow("PNG palette 8-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_PALETTE, 8, false, indices, palette) << odd << rgb
        << palette << 0 << 0;
    // Alphas are given for the first three palette entries only; the fourth, having none, stays
    // opaque.
    QTest::newRow("PNG palette 8-bit with alphas")
        << EncodePng(odd, PNG_COLOR_TYPE_PALETTE, 8, false, indices, palette, {255, 128, 0}) << odd
        << argb
        << QList<QRgb>{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                       qRgba(10, 20, 30, 255)}
        << 0 << 0;
    QTest::newRow("PNG palette 4-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_PALETTE, 4, false, indices, palette) << odd << rgb
        << palette << 0 << 0;
    QTest::newRow("PNG palette 2-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_PALETTE, 2, false, indices, palette) << odd << rgb
        << palette << 0 << 0;
    QTest::newRow("PNG palette 1-bit")
        << EncodePng(odd, PNG_COLOR_TYPE_PALETTE, 1, false, {{0}, {1}, {1}, {0}}, palette.mid(0, 2))
        << odd << rgb << QList<QRgb>{palette[0], palette[1], palette[1], palette[0]} << 0 << 0;
    QTest::newRow("PNG RGB 8-bit interlaced")
        << EncodePng(odd, PNG_COLOR_TYPE_RGB, 8, true, kRgbBlocks) << odd << rgb << kRgbColours << 0
        << 0;
    QTest::newRow("PNG gray 2-bit interlaced")
        << EncodePng(odd, PNG_COLOR_TYPE_GRAY, 2, true, indices) << odd << rgb << grays << 0 << 0;
    QTest::newRow("PNG RGBA 16-bit interlaced")
        << EncodePng(odd, PNG_COLOR_TYPE_RGBA, 16, true,
                     {{0xFFFF, 0, 0, 0xFFFF},
                      {0, 0xFFFF, 0, 0x8080},
                      {0, 0, 0xFFFF, 0},
                      {0x0A0A, 0x1414, 0x1E1E, 0x0101}})
        << odd << argb
        << QList<QRgb>{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                       qRgba(10, 20, 30, 1)}
        << 0 << 0;
    // Adam7 on a 1 x 1 picture leaves every pass but the first without pixels; the single pixel is
    // block 0's red.
    QTest::newRow("PNG 1 x 1 interlaced, six passes empty")
        << EncodePng(QSize(1, 1), PNG_COLOR_TYPE_RGB, 8, true, kRgbBlocks) << QSize(1, 1) << rgb
        << kRgbColours << 0 << 0;

    // JPEG is lossy: colours within a tolerance, away from the block borders.
    const QSize square(32, 32);
    // Lossy data: each channel may be 6 off, and pixels within 4 of the block borders are not
    // checked.
    QTest::newRow("JPEG baseline YCbCr") << EncodeJpeg(square, JCS_RGB, JCS_YCbCr, kRgbBlocks)
                                         << square << rgb << kRgbColours << 6 << 4;
    QTest::newRow("JPEG progressive YCbCr")
        << EncodeJpeg(square, JCS_RGB, JCS_YCbCr, kRgbBlocks, -1) << square << rgb << kRgbColours
        << 6 << 4;
    QTest::newRow("JPEG stored as RGB") << EncodeJpeg(square, JCS_RGB, JCS_RGB, kRgbBlocks)
                                        << square << rgb << kRgbColours << 6 << 4;
    // Gray values come back on all three channels of RGB32.
    QTest::newRow("JPEG grayscale")
        << EncodeJpeg(square, JCS_GRAYSCALE, JCS_GRAYSCALE, {{0}, {85}, {170}, {255}}) << square
        << rgb << grays << 3 << 4;
    // Adobe CMYK: inks stored inverted (255 = no ink); red is magenta and yellow ink.
    const Blocks inks{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 127}};
    const QList<QRgb> inkColours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                 qRgb(127, 127, 127)};
    // The fourth block uses no colour inks and half the black ink, giving mid gray 127.
    QTest::newRow("JPEG CMYK") << EncodeJpeg(square, JCS_CMYK, JCS_CMYK, inks) << square << rgb
                               << inkColours << 6 << 4;
    // YCCK converts once more on the way, so it is allowed 8 rather than 6.
    QTest::newRow("JPEG YCCK") << EncodeJpeg(square, JCS_CMYK, JCS_YCCK, inks) << square << rgb
                               << inkColours << 8 << 4;
    const QSize oddJpeg(37, 29);
    const Blocks orange{{250, 140, 20}, {250, 140, 20}, {250, 140, 20}, {250, 140, 20}};
    // 37 x 29 is no multiple of the 8-pixel block; one colour everywhere and margin 0 check every
    // edge pixel as well.
    QTest::newRow("JPEG of odd size") << EncodeJpeg(oddJpeg, JCS_RGB, JCS_YCbCr, orange) << oddJpeg
                                      << rgb << QList<QRgb>(4, qRgb(250, 140, 20)) << 6 << 0;
}

void TestPictureDecoder::decodesPicture() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(int, format);
    QFETCH(QList<QRgb>, colours);
    QFETCH(int, tolerance);
    QFETCH(int, margin);

    // Decoded in the test process itself: these inputs are well formed.
    const QImage image = DecodePicture(bytes);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(), QImage::Format(format));
    int worst = 0;
    QString worstAt;
    for (int y = 0; y < image.height(); ++y) {
        // Raw words, so that the unused byte of RGB32 must be 0xFF as well.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Pixels whose x or y lies within margin of the centre lines are skipped; margin 0
            // skips none.
            if (qAbs(x - size.width() / 2) < margin || qAbs(y - size.height() / 2) < margin) {
                continue;
            }
            const QRgb want = colours[BlockAt(x, y, size.width(), size.height())];
            const QRgb got = line[x];
            // The largest difference over the four channels, alpha included.
            const int diff =
                qMax(qMax(qAbs(qRed(got) - qRed(want)), qAbs(qGreen(got) - qGreen(want))),
                     qMax(qAbs(qBlue(got) - qBlue(want)), qAbs(qAlpha(got) - qAlpha(want))));
            if (diff > worst) {
                worst = diff;
                worstAt = QStringLiteral("(%1,%2) got %3 want %4")
                              .arg(x)
                              .arg(y)
                              .arg(got, 8, 16, QLatin1Char('0'))
                              .arg(want, 8, 16, QLatin1Char('0'));
            }
        }
    }
    // On failure only the worst pixel is shown, with its place and both colours in hex.
    QVERIFY2(worst <= tolerance, qPrintable(worstAt));
}

// A valid size means a picture of that size is expected; an invalid one means no picture. Every
// row decodes in a child.
void TestPictureDecoder::damagedInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");  // invalid: no picture

    const QSize square(32, 32);
    const QSize none;
    const QByteArray jpeg = EncodeJpeg(square, JCS_RGB, JCS_YCbCr, kRgbBlocks);
    const QByteArray progressive = EncodeJpeg(square, JCS_RGB, JCS_YCbCr, kRgbBlocks, -1);
    const QByteArray png = EncodePng(square, PNG_COLOR_TYPE_RGB, 8, false, kRgbBlocks);
    const int sof = FindJpegMarker(jpeg, 0xC0);
    const int sos = FindJpegMarker(jpeg, 0xDA);
    // indexOf finds the chunk type; 4 back is the chunk's length field, where it starts.
    const int idat = int(png.indexOf("IDAT")) - 4;
    const int iend = int(png.indexOf("IEND")) - 4;
    // The cut points below rely on these being in order inside the data.
    QVERIFY(sof > 0 && sos > sof && idat > 0 && iend > idat);

    QTest::newRow("empty: no picture") << QByteArray() << none;
    QTest::newRow("text: no picture") << QByteArray("<html>404 Not Found</html>") << none;
    // Well-formed GIF bytes: a format other than JPEG and PNG is expected to give no picture.
    QTest::newRow("GIF: no picture")
        << QByteArray(
               "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00,\x00\x00\x00"
               "\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
               35)
        << none;
    QByteArray bmp;
    QBuffer bmpBuffer(&bmp);
    bmpBuffer.open(QIODevice::WriteOnly);
    // BMP bytes from Qt's own writer, likewise expected to give no picture.
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(&bmpBuffer, "BMP"));
    QTest::newRow("BMP: no picture") << bmp << none;
    QTest::newRow("random bytes: no picture") << RandomBytes(4096, 1) << none;
    QTest::newRow("JPEG start then random bytes: no picture")
        << QByteArray("\xFF\xD8\xFF", 3) + RandomBytes(4096, 2) << none;
    QTest::newRow("PNG signature then random bytes: no picture")
        << png.left(8) + RandomBytes(4096, 3) << none;
    QTest::newRow("JPEG start marker only: no picture") << jpeg.left(3) << none;
    // Six bytes past the marker ends inside the height field.
    QTest::newRow("JPEG cut inside the frame header: no picture") << jpeg.left(sof + 6) << none;
    QTest::newRow("JPEG cut before the scan: no picture") << jpeg.left(sos) << none;
    // A baseline JPEG cut inside its coded data still gives a full-size picture, unlike a PNG cut
    // inside IDAT below.
    QTest::newRow("JPEG cut mid-scan: picture")
        << jpeg.left(sos + (jpeg.size() - sos) / 2) << square;
    // Cut inside the coded data of a scan, libjpeg pads the rest; cut inside a marker segment
    // (here the Huffman table that follows the first scan), the segment is garbage.
    const int firstScan = FindJpegMarker(progressive, 0xDA);
    const int nextTable = int(progressive.indexOf(QByteArray("\xFF\xC4", 2), firstScan));
    QVERIFY(firstScan > 0 && nextTable > firstScan + 20);
    // 18 bytes past the first SOS marker ends inside that scan's coded data.
    QTest::newRow("progressive JPEG cut inside its first scan: picture")
        << progressive.left(firstScan + 18) << square;
    QTest::newRow("progressive JPEG cut inside the tables between scans: no picture")
        << progressive.left(nextTable + 6) << none;
    QByteArray flipped = jpeg;
    // XOR with 0x5A over 16 bytes of coded data garbles the scan but leaves every marker segment
    // whole.
    for (int i = 0; i < 16; ++i)
        flipped[sos + 40 + i] = char(flipped[sos + 40 + i] ^ 0x5A);
    QTest::newRow("JPEG flipped bytes mid-scan: picture") << flipped << square;
    QTest::newRow("JPEG junk after the end: picture") << jpeg + RandomBytes(512, 4) << square;
    // A zero width in the frame header gives no picture.
    QTest::newRow("JPEG width 0: no picture") << PatchJpegSize(jpeg, 0, 32) << none;

    QTest::newRow("PNG signature only: no picture") << png.left(8) << none;
    // 20 bytes end inside the 13 bytes of IHDR data: 8 of signature, 4 of length, 4 of type, 4 of
    // data.
    QTest::newRow("PNG cut inside the header chunk: no picture") << png.left(20) << none;
    QTest::newRow("PNG cut mid image data: no picture")
        << png.left(idat + (iend - idat) / 2) << none;
    QTest::newRow("PNG without end chunk: picture") << png.left(iend) << square;
    QByteArray badCrc = png;
    // idat is the length field, so +8 is the first data byte and +12 the fifth: a bit flipped
    // inside the deflate data, the CRC left unchanged.
    badCrc[idat + 12] = char(badCrc[idat + 12] ^ 0x01);
    QTest::newRow("PNG flipped bit in image data, CRC fails: no picture") << badCrc << none;
    const QByteArray header = png.left(idat);
    // A correct CRC over random bytes: the chunk passes its check but does not inflate.
    QTest::newRow("PNG garbled deflate data, CRC right: no picture")
        << header + PngChunk("IDAT", RandomBytes(300, 5)) + PngChunk("IEND", {}) << none;
    // The header claims 8 rows, but the deflate stream ends after 4.
    QTest::newRow("PNG fewer rows than the header says: no picture")
        << ZeroPng(8, 8, 8, PNG_COLOR_TYPE_RGB, 4) << none;
    QByteArray badDepth = ZeroPng(8, 8, 8, PNG_COLOR_TYPE_RGB, 8);
    // Rebuilt IHDR: bytes 16 to 23 are width and height, followed by depth 3 and colour type 2;
    // mid(33) resumes after the old chunk (8 + 4 + 4 + 13 + 4). PngChunk gives a new CRC, so only
    // the depth is wrong.
    badDepth = badDepth.left(8) +
               PngChunk("IHDR", badDepth.mid(16, 8) + QByteArray("\x03\x02\x00\x00\x00", 5)) +
               badDepth.mid(33);
    QTest::newRow("PNG bit depth 3: no picture") << badDepth << none;
    // Palette type with no PLTE chunk at all.
    QTest::newRow("PNG palette picture without palette: no picture")
        << ZeroPng(8, 8, 8, PNG_COLOR_TYPE_PALETTE, 8) << none;
}

void TestPictureDecoder::damagedInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const ChildOutcome outcome = DecodeInChild(bytes);
    QVERIFY2(outcome.exitedCleanly, "decoder crashed");
    // A crash or a runaway allocation shows up as exitedCleanly false, not as a test-process
    // failure.
    QCOMPARE(outcome.picture, size.isValid());
    if (size.isValid()) QCOMPARE(QSize(outcome.width, outcome.height), size);
}

// Bounds on the metered peak show that a picture claiming a huge size is refused before its memory
// is even asked for.
void TestPictureDecoder::boundedMemory_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");  // invalid: no picture
    QTest::addColumn<long long>("minPeak");
    QTest::addColumn<long long>("maxPeak");

    const QSize none;
    const QSize limit(kMaxPictureSide, kMaxPictureSide);
    // Four bytes per pixel of RGB32 at the limit on both sides.
    const long long limitImage = 4LL * kMaxPictureSide * kMaxPictureSide;  // RGB32
    // The peak must cover the 64 x 48 RGB32 image, 12288 bytes, and stay under 1 MiB.
    QTest::newRow("PNG 64 x 48 made by hand: picture")
        << ZeroPng(64, 48, 8, PNG_COLOR_TYPE_GRAY, 48) << QSize(64, 48) << 4LL * 64 * 48 << kMiB;
    QTest::newRow("PNG at the size limit: picture, its 64 MiB")
        << ZeroPng(kMaxPictureSide, kMaxPictureSide, 8, PNG_COLOR_TYPE_GRAY, kMaxPictureSide)
        << limit << limitImage << limitImage + 4 * kMiB;
    // One pixel past the limit is refused with under 1 MiB asked for at any time.
    QTest::newRow("PNG one pixel too wide: no picture")
        << ZeroPng(kMaxPictureSide + 1, 1, 8, PNG_COLOR_TYPE_GRAY, 1) << none << 0LL << kMiB;
    // RGBA at 10^6 x 10^6 would be 4 * 10^12 bytes; requests count even when they fail, so a peak
    // under 1 MiB proves it was never asked for.
    QTest::newRow("PNG claiming 1,000,000 x 1,000,000: no picture")
        << ZeroPng(1000000, 1000000, 8, PNG_COLOR_TYPE_RGB_ALPHA, 2) << none << 0LL << kMiB;
    // Every row is really present: 2501 bytes a row (2500 of 1-bit pixels plus the filter byte),
    // deflated in slices of one row. The size alone must still refuse it.
    QTest::newRow("PNG 20,000 x 20,000 of zeros: no picture")
        << ZeroPng(20000, 20000, 1, PNG_COLOR_TYPE_GRAY, 20000) << none << 0LL << kMiB;
    // 3 MiB of text: within what libpng would inflate under its chunk cap, were it not skipped.
    const QByteArray textBomb =
        PngChunk("zTXt", QByteArray("Comment\0\0", 9) + DeflateZeros(3 * kMiB, 64 * 1024));
    // zTXt data is a keyword, its NUL end and a compression method byte of 0, then the deflate
    // stream. The picture must decode with under 1 MiB asked for, so the text is never inflated.
    QTest::newRow("PNG with 3 MiB of compressed text: picture, text unread")
        << ZeroPng(64, 48, 8, PNG_COLOR_TYPE_GRAY, 48, textBomb) << QSize(64, 48) << 0LL << kMiB;

    const QByteArray small = EncodeJpeg(QSize(8, 8), JCS_RGB, JCS_YCbCr, kRgbBlocks);
    // An 8 x 8 JPEG whose frame header is patched to claim 65,000 on each side.
    QTest::newRow("JPEG claiming 65,000 x 65,000: no picture")
        << PatchJpegSize(small, 65000, 65000) << none << 0LL << kMiB;
    QTest::newRow("JPEG one pixel too tall: no picture")
        << PatchJpegSize(small, 8, kMaxPictureSide + 1) << none << 0LL << kMiB;
    // With the size patched to the limit, a full-size picture is expected from the 8 x 8 data, and
    // the peak must lie between the image and 4 MiB more.
    QTest::newRow("JPEG claiming the size limit: picture, its 64 MiB")
        << PatchJpegSize(small, kMaxPictureSide, kMaxPictureSide) << limit << limitImage
        << limitImage + 4 * kMiB;
    // A progressive picture keeps all its coefficients: 4:2:0 at the limit is 48 MiB more.
    const QByteArray smallProgressive = EncodeJpeg(QSize(8, 8), JCS_RGB, JCS_YCbCr, kRgbBlocks, -1);
    // The bounds are the image plus 48 to 56 MiB, as the comment above reckons for the kept
    // coefficients.
    QTest::newRow("progressive JPEG claiming the size limit: picture")
        << PatchJpegSize(smallProgressive, kMaxPictureSide, kMaxPictureSide) << limit
        << limitImage + 48 * kMiB << limitImage + 56 * kMiB;
}

void TestPictureDecoder::boundedMemory() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(long long, minPeak);
    QFETCH(long long, maxPeak);
    const ChildOutcome outcome = DecodeInChild(bytes);
    QVERIFY2(outcome.exitedCleanly, "decoder crashed");
    QCOMPARE(outcome.picture, size.isValid());
    if (size.isValid()) QCOMPARE(QSize(outcome.width, outcome.height), size);
    // The message shows the peak in bytes when it falls outside the bounds.
    QVERIFY2(outcome.peakBytes >= minPeak && outcome.peakBytes <= maxPeak,
             qPrintable(QStringLiteral("peak %1 bytes").arg(outcome.peakBytes)));
}

void TestPictureDecoder::progressiveScanLimit_data() {
    QTest::addColumn<int>("scans");
    QTest::addColumn<bool>("picture");
    // With 3 components, 34 scans are the 30 DC scans plus the top 4 bits of coefficient 1 of
    // component 0.
    QTest::newRow("34 scans: picture") << 34 << true;
    QTest::newRow("100 scans: picture") << kMaxJpegScans << true;
    QTest::newRow("101 scans: no picture") << kMaxJpegScans + 1 << false;
    QTest::newRow("1000 scans: no picture") << 1000 << false;
}

void TestPictureDecoder::progressiveScanLimit() {
    QFETCH(int, scans);
    QFETCH(bool, picture);
    // A 16 x 16 picture whose progressive script has exactly the row's number of single-component
    // scans.
    const QByteArray jpeg = EncodeJpeg(QSize(16, 16), JCS_RGB, JCS_YCbCr, kRgbBlocks, scans);
    // Checks that the encoder wrote as many SOS markers as the script asked for, so the verdict
    // rests on the scan count alone.
    QCOMPARE(CountJpegScans(jpeg), scans);
    const ChildOutcome outcome = DecodeInChild(jpeg);
    QVERIFY2(outcome.exitedCleanly, "decoder crashed");
    QCOMPARE(outcome.picture, picture);
}

QTEST_GUILESS_MAIN(TestPictureDecoder)
#include "tst_picturedecoder.moc"
