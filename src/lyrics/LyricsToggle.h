#pragma once
// The picture button `歌词显示`: shows or hides the desktop lyrics strip. Its toggle text, a
// process-wide text, is empty while the strip is hidden and "123" while it is shown; it starts
// empty at window creation and only this click changes it.

#include "text/Text.h"

class QWidget;

namespace lumora {

class LyricsWindow;

// The click: hides the volume slider (null: none), then shows the strip and sets `toggleText` to
// "123" when it is empty, or else hides the strip and empties it.
void ClickLyricsToggle(LyricsWindow& strip, QWidget* volumeSlider, Text& toggleText);

}  // namespace lumora
