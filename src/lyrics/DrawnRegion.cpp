#include "lyrics/DrawnRegion.h"

#include <utility>

namespace lumora {

namespace {

using Runs = std::vector<std::pair<int, int>>;  // [left, right) of drawn pixels in one row

void RowRuns(const QRgb* row, int width, int minAlpha, Runs& runs) {
    runs.clear();
    int x = 0;
    while (x < width) {
        while (x < width && qAlpha(row[x]) <= minAlpha)
            ++x;
        if (x == width) break;
        const int left = x;
        while (x < width && qAlpha(row[x]) > minAlpha)
            ++x;
        runs.emplace_back(left, x);
    }
}

}  // namespace

std::vector<QRect> DrawnRectangles(const QImage& picture, int minAlpha) {
    std::vector<QRect> rectangles;
    if (picture.isNull()) return rectangles;
    // The alpha byte is the same whether the colour channels are premultiplied or not.
    const bool direct = picture.format() == QImage::Format_ARGB32_Premultiplied ||
                        picture.format() == QImage::Format_ARGB32;
    const QImage image = direct ? picture : picture.convertToFormat(QImage::Format_ARGB32);

    Runs band;  // the runs of the band being grown
    Runs row;
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (const auto& [left, right] : band)
            rectangles.emplace_back(left, bandTop, right - left, bottom - bandTop);
    };
    for (int y = 0; y < image.height(); ++y) {
        RowRuns(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), minAlpha,
                row);
        if (row == band) continue;
        closeBand(y);
        std::swap(band, row);
        bandTop = y;
    }
    closeBand(image.height());
    return rectangles;
}

}  // namespace lumora
