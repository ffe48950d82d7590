#pragma once
// Colour reference integers, the form in which colour pickers and the lyrics strip pass colours:
// red in the lowest byte, green in the next, blue in the third; the top byte is ignored.

#include <QColor>

namespace lumora {

QColor ColourFromReference(int reference);      // opaque colour
int ReferenceFromColour(const QColor& colour);  // 0x00BBGGRR; an invalid colour gives 0

}  // namespace lumora
