#pragma once
// The picture button `歌词显示`: shows or hides the desktop lyrics strip. Its toggle text is
// empty while the strip is hidden and "123" while it is shown; only a click changes it.

#include "text/Text.h"

class QWidget;

namespace lumora {

class LyricsWindow;

class LyricsToggle {
public:
    const Text& ToggleText() const { return toggleText; }
    // Empty text (the strip starts hidden); at window creation.
    void Reset();
    // The click: hides the volume slider (null: none), then shows the strip when the toggle
    // text is empty and hides it otherwise, and flips the text.
    void Click(LyricsWindow& strip, QWidget* volumeSlider);

private:
    Text toggleText;
};

}  // namespace lumora
