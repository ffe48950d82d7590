#include "lyrics/LyricsToggle.h"

#include <QWidget>

#include "lyrics/LyricsWindow.h"

namespace lumora {

void LyricsToggle::Reset() {
    toggleText.clear();
}

void LyricsToggle::Click(LyricsWindow& strip, QWidget* volumeSlider) {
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
