#include "platform/PictureDecoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>

#include <jpeglib.h>
#include <png.h>

// libjpeg and libpng report errors by longjmp. The frames they jump back to hold only plain C
// data: the QImage lives in DecodePicture, so no destructor is skipped by a jump.

namespace lumora {
namespace {

// libjpeg's own memory (the whole-picture coefficient store of a multi-scan JPEG): enough for a
// four-component picture of kMaxPictureSide a side (128 MiB) and its working buffers.
constexpr long kJpegMemoryCap = 136L * 1024 * 1024;
// So every picture within the side limit with at most four components (all we accept) fits:
// libjpeg keeps one 2-byte coefficient per sample, padded at most to the next 32 pixels.
static_assert(4L * (kMaxPictureSide + 32) * (kMaxPictureSide + 32) * sizeof(JCOEF) <=
              kJpegMemoryCap - 4L * 1024 * 1024);
// Ancillary PNG chunks but tRNS are skipped unread (text, profiles: nothing we show); these bound
// what libpng may still cache or allocate for a chunk.
constexpr png_uint_32 kPngChunkCacheMax = 128;
constexpr png_alloc_size_t kPngChunkMallocMax = 4 * 1024 * 1024;
constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

bool AllocateImage(QImage* image, int width, int height, QImage::Format format) {
    *image = QImage(width, height, format);
    return !image->isNull();
}

// ---- JPEG ----

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first: libjpeg only knows cinfo->err
    std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// libjpeg's default prints warnings and errors to stderr.
void JpegOutputMessage(j_common_ptr) {}

// Called while scans are read: a progressive JPEG can repeat scans without end, each one
// another pass over every coefficient of the picture.
void JpegLimitScans(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        (*cinfo->err->error_exit)(cinfo);
    }
}

// CMYK JPEGs with Adobe's marker segment store the inks inverted (255 = no ink), as Adobe's
// programs write them; without the marker they are taken as plain inks.
void CmykRowToRgb32(const JSAMPLE* in, QRgb* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, in += 4) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
    }
}

bool DecodeJpeg(const QByteArray& bytes, QImage* image) {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error{};
    jpeg_progress_mgr progress{};
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    error.pub.output_message = JpegOutputMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kJpegMemoryCap;
    progress.progress_monitor = JpegLimitScans;
    cinfo.progress = &progress;
    // A source cut short is padded with an end marker (and a warning): the rest decodes flat.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);

    bool cmyk = false;
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            // BGRA/ARGB (not BGRX) so that libjpeg-turbo writes 0xFF into the unused byte.
            cinfo.out_color_space = kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default:
            cinfo.out_color_space = JCS_UNKNOWN;
            break;
    }
    const bool tooLarge = cinfo.image_width > unsigned(kMaxPictureSide) ||
                          cinfo.image_height > unsigned(kMaxPictureSide);
    if (cinfo.out_color_space == JCS_UNKNOWN || tooLarge) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    // A multi-scan JPEG is read in whole here, scan by scan under JpegLimitScans.
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    if (!AllocateImage(image, width, height, QImage::Format_RGB32)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPARRAY cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                           JPOOL_IMAGE, cinfo.output_width * 4, 1)
                              : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        auto* line = reinterpret_cast<QRgb*>(image->scanLine(int(cinfo.output_scanline)));
        JSAMPROW row = cmyk ? cmykRow[0] : reinterpret_cast<JSAMPROW>(line);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;  // cannot happen with a memory source
        if (cmyk) CmykRowToRgb32(cmykRow[0], line, width, cinfo.saw_Adobe_marker);
    }
    // No jpeg_finish_decompress: every pixel is in, and whatever trails the picture does not
    // matter.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// ---- PNG ----

struct PngSource {
    const png_byte* data;
    size_t size;
    size_t offset;
};

void PngRead(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) png_error(png, "cut short");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng's defaults print; errors must still jump back.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

bool DecodePng(const QByteArray& bytes, QImage* image) {
    PngSource source{reinterpret_cast<const png_byte*>(bytes.constData()), size_t(bytes.size()), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    // Checked when IHDR is read, before any row buffer exists.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_cache_max(png, kPngChunkCacheMax);
    png_set_chunk_malloc_max(png, kPngChunkMallocMax);
    // Negative count: every chunk but IHDR, PLTE, tRNS, IDAT and IEND.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) ||
                       png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);  // palette, gray below 8 bits and tRNS to 8-bit channels and alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (kLittleEndian) {
        png_set_bgr(png);  // B G R A in memory is a little-endian 0xAARRGGBB
        if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else if (alpha) {
        png_set_swap_alpha(png);
    } else {
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4 ||
        !AllocateImage(image, width, height,
                       alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // An interlaced picture fills the same rows pass by pass.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            png_read_row(png, image->scanLine(y), nullptr);
    }
    // No png_read_end: the chunks after the pixels change nothing that is shown.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool IsJpeg(const QByteArray& bytes) {
    return bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3));
}

bool IsPng(const QByteArray& bytes) {
    return bytes.size() >= 8 &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) == 0;
}

}  // namespace

QImage DecodePicture(const QByteArray& bytes) {
    QImage image;
    bool decoded = false;
    if (IsJpeg(bytes)) {
        decoded = DecodeJpeg(bytes, &image);
    } else if (IsPng(bytes)) {
        decoded = DecodePng(bytes, &image);
    }
    return decoded ? image : QImage();
}

}  // namespace lumora
