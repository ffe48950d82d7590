#pragma once
// The window controls and the strip a progress tick writes: the time label 标签3, the green bar
// 进度条_绿, the lyric label 标签2 and the desktop lyrics strip. The main window implements it;
// the tick's tests use a recording fake.

#include "text/Text.h"

namespace lumora {

class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void SetTimeCaption(const Text& caption) = 0;  // 标签3, "01:15 | 03:42"
    // 进度条_绿: width in pixels, unclamped (the played share of 390).
    virtual void SetProgressWidth(int width) = 0;
    virtual Text LyricCaption() const = 0;                  // 标签2
    virtual void SetLyricCaption(const Text& caption) = 0;  // 标签2
    // SetText of the desktop lyrics strip; progress is the highlighted share (always 0 here).
    virtual void SetStripText(const Text& text, double progress) = 0;
};

}  // namespace lumora
