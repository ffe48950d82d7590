#pragma once
// The window controls the favourites write besides the list, the song captions (SongView) and the
// channel controls (QueueView): the timed tip and the count caption. The main window implements it.

#include "text/Text.h"

namespace lumora {

class FavouritesView {
public:
    virtual ~FavouritesView() = default;
    // `message` in the tip line 提示 for one second (时钟2 puts the volume back).
    virtual void ShowTimedTip(const Text& message) = 0;
    virtual Text TipCaption() const = 0;
    // The caption of the group box 设置分组框2 above the list.
    virtual void SetFavouriteCountCaption(const Text& caption) = 0;
};

}  // namespace lumora
