/*
 * Passes each style call straight to the strip held by reference; the flags reach SetFont as
 * given, and only Redraw renders, since neither setter does.
 */
#include "lyrics/LyricsWindowStyle.h"

#include "lyrics/LyricsWindow.h"

namespace lumora {

void LyricsWindowStyle::SetFont(const Text& face, int size, bool bold, bool italic,
                                bool underline) {
    strip_.SetFont(face, size, bold, italic, underline);
}

void LyricsWindowStyle::SetTextColors(int colour1, int colour2, int outline, int kind) {
    strip_.SetTextColors(colour1, colour2, outline, kind);
}

void LyricsWindowStyle::Redraw() {
    strip_.Redraw();
}

}  // namespace lumora
