#pragma once
// The settings panel's style operations carried out on the desktop strip: an adapter, so that
// the strip's own table of operations keeps its order.

#include "lyrics/LyricsStripStyle.h"

namespace lumora {

class LyricsWindow;

class LyricsWindowStyle : public LyricsStripStyle {
public:
    // `strip` must outlive the adapter.
    explicit LyricsWindowStyle(LyricsWindow& strip) : strip_(strip) {}

    void SetFont(const Text& face, int size, bool bold, bool italic, bool underline) override;
    void SetTextColors(int colour1, int colour2, int outline, int kind) override;
    void Redraw() override;

private:
    LyricsWindow& strip_;
};

}  // namespace lumora
