#pragma once
// The songs of the demo library: invented titles, artists, albums and lyrics in Chinese,
// English, Japanese and Korean, each with the channels it plays on and the mood its music is
// written in. Every channel of the catalogue has at least three songs.

#include <array>
#include <span>

#include "station/generator/Composer.h"

namespace lumora::station {

enum class LyricKind {
    Timed,  // LRC with a time tag per phrase
    Plain,  // words without time tags
    None,   // instrumental: no lyric file
};

struct DemoSong {
    int id;
    const char* title;  // UTF-8
    const char* artist;
    const char* album;
    const char* channels;  // comma-separated channel ids
    Mood mood;
    int bitrate;  // kbps
    LyricKind lyrics;
    bool crlf;  // lyric lines end in CR LF
    std::array<const char*, 4> lines;
};

std::span<const DemoSong> DemoSongs();

}  // namespace lumora::station
