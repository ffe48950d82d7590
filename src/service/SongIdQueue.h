#pragma once
// The song ids of the current channel with a 1-based cursor, the current channel id and the
// play mode (empty for the channel queue, "正在随机" while favourites play).

#include "text/Text.h"

namespace lumora {

struct SongIdQueue {
    TextList ids;
    int cursor = 1;
    Text channelId;
    Text playMode;
};

}  // namespace lumora
