#pragma once
// The fixed catalogue of the channel chooser: 45 items, 40 channels under 5 group headings.

#include <QList>

#include "text/Text.h"

namespace lumora {

// One item of the chooser. Headings (item text starting and ending with "-") have no channel:
// empty caption and channel id.
struct ChannelEntry {
    int index = 0;   // 0-based item index in the chooser
    Text itemText;   // the chooser's item text
    Text caption;    // caption of the channel-name label 标签5
    Text channelId;  // sent with the playlist request
    bool IsHeading() const { return channelId.isEmpty(); }
};

// Every item in chooser order.
const QList<ChannelEntry>& ChannelCatalogue();

// The entry at a chooser index, or nullptr for an index outside the catalogue.
const ChannelEntry* ChannelAt(int index);

// The channel chosen at start-up and after favourites: "热歌".
inline constexpr const char* kDefaultChannelId = "public_tuijian_rege";
Text DefaultChannelCaption();

}  // namespace lumora
