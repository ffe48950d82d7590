#pragma once
// The bodies of the three service answers. The client never parses them: it cuts each value
// out between fixed markers (for example "songName":" ... ","artistId"), so the key order
// below is part of the protocol and every string is written with JsonString (pure ASCII).
// `origin` is "http://host[:port]" and prefixes every link, so links lead back to the station
// the request came in on.

#include <QByteArray>
#include <vector>

#include "station/Library.h"

namespace lumora::station {

// Link paths of a song's files on the station.
QByteArray Mp3Path(const Song& song);    // "/mp3/101.mp3"
QByteArray LyricPath(const Song& song);  // "/lrc/101.lrc"; empty without lyrics
QByteArray CoverPath(const Song& song);  // "/cover/101.jpg"; empty without a cover

// {"error_code":22000,"result":{"channel":...,"songlist":[{"id":101,"type":0,...},...]}}
// `channelId` and `caption` are empty for an unknown channel, `ids` in playing order.
QByteArray PlaylistAnswer(const QByteArray& channelId, const QByteArray& caption,
                          const std::vector<int>& ids);

// {"errorCode":22000,"data":{"xcode":...,"songList":[{"songId":101,"songName":...}]}}
QByteArray SongLinkAnswer(const std::vector<const Song*>& songs, const QByteArray& origin);

// {"errorCode":22000,"data":{"songList":[{...,"songPicRadio":"<cover>@s_1,w_300,h_300",...}]}}
QByteArray SongInfoAnswer(const std::vector<const Song*>& songs, const QByteArray& origin);

}  // namespace lumora::station
