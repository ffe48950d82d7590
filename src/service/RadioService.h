#pragma once
// The client side of the music service: a channel's playlist, a song's link (title, artist,
// album, bitrate, stream and lyrics links) and a song's info (cover). Each request is a plain
// GET through the program's one HttpRequest; values are cut out of the answers by markers.
// Synchronous, on the window thread; failures are silent and leave fields empty.

#include "text/Text.h"

namespace lumora {

class HttpRequest;
class SongView;
struct CurrentSong;
struct SongIdQueue;

// host[:port] of the music service, fixed when the program is built.
Text ServiceHost();

// Bound on a service answer read into memory; a larger answer counts as a failed request.
inline constexpr qint64 kMaxServiceAnswerBytes = 4 * 1024 * 1024;
// A song id is a short run of digits: a playlist item this long or longer is no id and is passed
// over without being copied, however the answer's markers overlap.
inline constexpr int kSongIdMaxLength = 64;
// No title, name or link of a song is this long: a longer value counts as missing, so that a
// hostile answer never reaches the window's labels.
inline constexpr int kSongFieldMaxLength = 8192;

class RadioService {
public:
    // Keeps references to the objects it fills and shows through; all must outlive it.
    // `view` may be null (nothing is shown, the fields are still filled). Limits the request
    // object's answers to kMaxServiceAnswerBytes.
    RadioService(HttpRequest& http, CurrentSong& song, SongIdQueue& queue, SongView* view,
                 Text host = ServiceHost());

    // Replaces the queue's song ids with the current channel's playlist; the cursor is kept.
    void FetchPlaylist();
    // Fills title, artist, album, lrcLink, songLink, rate, lyricsUrl, lyricText; shows them.
    void FetchSongLink(const Text& songId);
    // Fills songPicRadio and pictureUrl; shows the cover.
    void FetchSongInfo(const Text& songId);

    const Text& host() const { return host_; }

private:
    Text Get(const Text& pathAndQuery);

    HttpRequest& http_;
    CurrentSong& song_;
    SongIdQueue& queue_;
    SongView* view_;
    Text host_;
};

}  // namespace lumora
