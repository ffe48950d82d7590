#pragma once
// The one record of the song being shown and played. Every field is program text, empty at
// start, overwritten field by field as the service's answers arrive.

#include "text/Text.h"

namespace lumora {

struct CurrentSong {
    Text title;         // escapes decoded
    Text artist;        // escapes decoded
    Text album;         // escapes decoded
    Text rate;          // bitrate digits as sent, e.g. "128"
    Text songLink;      // stream URL as sent
    Text lrcLink;       // lyrics link as sent, backslash escapes still in it
    Text lyricsUrl;     // lrcLink without backslashes
    Text lyricText;     // the lyric file as program text
    Text songPicRadio;  // cover link as sent, cut before its "@s" size suffix
    Text pictureUrl;    // songPicRadio without backslashes; identifies the song in favourites
};

// True when a favourite stored with `title` and `pictureUrl` is `song`. A favourite is its title
// and cover link together: songs of one album share the cover link.
inline bool IsFavouriteOf(const Text& title, const Text& pictureUrl, const CurrentSong& song) {
    return title == song.title && pictureUrl == song.pictureUrl;
}

}  // namespace lumora
