#pragma once
// Where a fetched song is shown: the main window's labels, caption and cover, and the desktop
// lyrics strip. The window implements it; the service only writes through it.

#include "text/Text.h"

namespace lumora {

class SongView {
public:
    virtual ~SongView() = default;
    virtual void SetTitleCaption(const Text& title) = 0;     // label 标签1
    virtual void SetAlbumCaption(const Text& album) = 0;     // label 标签2
    virtual void SetRateCaption(const Text& rate) = 0;       // label 标签4, e.g. "128Kbps"
    virtual void SetWindowCaption(const Text& caption) = 0;  // the main window's title
    // The desktop lyrics strip's text; progress is the highlighted share, 0 to 1.
    virtual void SetStripText(const Text& text, double progress) = 0;
    virtual void SetCoverPicture(const Bytes& picture) = 0;  // picture box 图片框1
    // Nothing answers at the service's address; said once per run of such failures.
    virtual void ShowServiceUnreachable() = 0;
};

}  // namespace lumora
