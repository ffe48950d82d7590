#pragma once
// Draws an album cover: a two-colour gradient, a few translucent shapes chosen by the seed
// (rings, waves, discs, stripes) and the title and artist. Needs a QGuiApplication for fonts.

#include <QImage>
#include <QString>
#include <cstdint>

namespace lumora::station {

QImage PaintCover(int size, uint64_t seed, const QString& title, const QString& artist);

}  // namespace lumora::station
