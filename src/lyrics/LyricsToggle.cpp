/*
 * Flips the desktop lyrics strip between shown and hidden, with the caller's toggle text as the
 * only record of which state it is in.
 */
#include "lyrics/LyricsToggle.h"

#include <QWidget>

#include "lyrics/LyricsWindow.h"

namespace lumora {

void ClickLyricsToggle(LyricsWindow& strip, QWidget* volumeSlider, Text& toggleText) {
    if (volumeSlider) volumeSlider->hide();
    if (toggleText.isEmpty()) {
        strip.Show();
        toggleText = "123";
    } else {
        strip.Hide();
        toggleText.clear();
    }
}

}  // namespace lumora
