/*
 * Converts between colour reference integers and QColor, e.g. 0x0000FF is pure red.
 */
#include "ui/ColourReference.h"

namespace lumora {

QColor ColourFromReference(int reference) {
    const auto value = static_cast<unsigned>(reference);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int ReferenceFromColour(const QColor& colour) {
    if (!colour.isValid()) return 0;
    // Converts HSV or other specs to RGB first.
    const QColor rgb = colour.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

}  // namespace lumora
