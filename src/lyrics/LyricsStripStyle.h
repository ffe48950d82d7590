#pragma once
// The style operations of the desktop lyrics strip that the settings panel applies. The lyrics
// window implements them; colours are colour reference integers (red in the lowest byte, then
// green, then blue).

#include "text/Text.h"

namespace lumora {

class LyricsStripStyle {
public:
    virtual ~LyricsStripStyle() = default;
    // Face (tried first, before the strip's fallback faces), size in pixels and style. No redraw.
    virtual void SetFont(const Text& face, int size, bool bold, bool italic, bool underline) = 0;
    // Two text colours, the outline colour (-1 for none) and the gradient kind: 0 colour 1 alone,
    // 1 colour 1 at the top to colour 2 at the bottom, 2 colour 1 - colour 2 - colour 1. No redraw.
    virtual void SetTextColors(int colour1, int colour2, int outline, int kind) = 0;
    // Renders and presents the strip.
    virtual void Redraw() = 0;
};

}  // namespace lumora
