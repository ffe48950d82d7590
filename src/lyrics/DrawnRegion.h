#pragma once
// The part of a picture that is drawn, as a list of rectangles: what the desktop strip hands the
// window system as its window's shape, so that the letters take the mouse and the desktop shows
// and is clicked between them.

#include <QImage>
#include <QRect>
#include <vector>

namespace lumora {

// The pixels of `picture` whose alpha is above `minAlpha` (0..254), in the picture's
// coordinates, as non-overlapping rectangles in y-x banded order: sorted by top, then left, and
// the rectangles of one band share top and height. Consecutive rows whose drawn runs are the
// same share one band, so a line of text costs a few hundred rectangles, not one per row.
// Empty for a null picture or one with nothing drawn. Any 32-bit ARGB format is read directly;
// others are converted first.
std::vector<QRect> DrawnRectangles(const QImage& picture, int minAlpha);

}  // namespace lumora
