#pragma once
// Decodes the JPEG and PNG pictures shown in picture boxes, above all the covers that come from the
// network: any bytes are safe input. Pictures larger than kMaxPictureSide a side are refused before
// any pixel memory is taken, nothing is printed, nothing throws. Thread-safe (no shared state).

#include <QByteArray>
#include <QImage>

namespace lumora {

// Widest and tallest picture accepted, in pixels.
inline constexpr int kMaxPictureSide = 4096;
// Most scans a JPEG may have; each scan is another pass over the whole picture.
inline constexpr int kMaxJpegScans = 100;

// JPEG (starts FF D8 FF) or PNG (its 8-byte signature), nothing else, into Format_RGB32, or
// Format_ARGB32 for a PNG with transparency. A null image means "no picture". A JPEG cut short
// inside its coded data still gives the picture, the missing part filled in flat, as viewers show
// it; cut inside a header or table it gives none, and so does a PNG cut short anywhere.
QImage DecodePicture(const QByteArray& bytes);

}  // namespace lumora
