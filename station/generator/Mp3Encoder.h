#pragma once
// Encodes stereo samples as a constant-bitrate MP3 (MPEG-1 Layer III, joint stereo) with an
// ID3v2 tag holding title, artist and album in UTF-16, through libmp3lame.

#include <QByteArray>
#include <QString>

#include "station/generator/Synth.h"

namespace lumora::station {

struct Mp3Tags {
    QString title;
    QString artist;
    QString album;
    QString year;
};

// The whole file; empty when the encoder refuses the settings.
QByteArray EncodeMp3(const Audio& audio, int bitrateKbps, const Mp3Tags& tags);

}  // namespace lumora::station
