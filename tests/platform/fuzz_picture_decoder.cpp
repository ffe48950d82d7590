// libFuzzer entry for the picture decoder: any bytes give no picture or a picture within the side
// bound, in one of the two formats the picture boxes draw.
#include <cstdio>
#include <cstdlib>

#include "platform/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* bytes, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const QImage picture = lumora::DecodePicture(input);
    if (picture.isNull()) return 0;
    if (picture.width() < 1 || picture.height() < 1 || picture.width() > lumora::kMaxPictureSide ||
        picture.height() > lumora::kMaxPictureSide) {
        std::fprintf(stderr, "picture of %dx%d\n", picture.width(), picture.height());
        std::abort();
    }
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32) {
        std::fprintf(stderr, "picture in format %d\n", static_cast<int>(picture.format()));
        std::abort();
    }
    return 0;
}
