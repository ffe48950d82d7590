#pragma once
// The station's channel catalogue: the 40 channel ids the client's combo box asks for, each with
// the caption the client shows for it. Fixed at build time; safe to read from any thread.

#include <QString>
#include <span>

namespace lumora::station {

struct Channel {
    const char* id;       // sent by the client after "id=", e.g. "public_tuijian_rege"
    const char* caption;  // UTF-8, e.g. "热歌"
};

// All 40 channels in the client's combo-box order.
std::span<const Channel> Channels();

// The channel with this id, or nullptr for an unknown id.
const Channel* FindChannel(const QString& id);

}  // namespace lumora::station
