#pragma once

#include <QByteArray>

namespace lumora {

// What one loaded stream says about itself; filled in as the stream opens.
struct MediaInfo {
    double duration = 0;  // seconds
    QByteArray title;     // UTF-8 tags
    QByteArray author;
    QByteArray copyright;
    QByteArray format;   // the container, e.g. "mp3"
    double bitrate = 0;  // bits per second
};

}  // namespace lumora
