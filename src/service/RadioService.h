#pragma once
// The client side of the music service: a channel's playlist, a song's link (title, artist,
// album, bitrate, stream and lyrics links) and a song's info (cover). Each request is a plain
// GET through the program's one HttpRequest; values are cut out of the answers by markers.
// Failures are silent and leave fields empty.
//
// Called on the window's thread, each operation returns when its answers are in, as if it were
// synchronous, but the waiting is not: the request runs on the request object's worker thread and
// the lyric file and cover on a thread of their own, while the window's events keep running
// (WakeableWait). A handler running meanwhile may Cancel: the request in flight is stopped at
// once, and from then on, until the next BeginSongStart, no operation requests, fills or shows
// anything. A program that quits during a wait cancels the same way.

#include <atomic>
#include <memory>

#include "platform/WakeableWait.h"
#include "text/Text.h"

namespace lumora {

class HttpRequest;
class OneShotConnections;
class SongView;
class HttpRequestComponent;
struct CurrentSong;
struct SongIdQueue;

// host[:port] of the music service, fixed when the program is built.
Text ServiceHost();

// The tip line's words when nothing answers at the service's address.
Text ServiceUnreachableTip();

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
    // object's answers to kMaxServiceAnswerBytes and their whole time to http::kRequestDeadlineMs,
    // and watches its ready state from now on.
    RadioService(HttpRequest& http, CurrentSong& song, SongIdQueue& queue, SongView* view,
                 Text host = ServiceHost());
    ~RadioService();
    RadioService(const RadioService&) = delete;
    RadioService& operator=(const RadioService&) = delete;

    // Replaces the queue's song ids with the current channel's playlist; the cursor is kept.
    void FetchPlaylist();
    // Fills title, artist, album, lrcLink, songLink, rate, lyricsUrl, lyricText; shows them.
    void FetchSongLink(const Text& songId);
    // Fills songPicRadio and pictureUrl; shows the cover.
    void FetchSongInfo(const Text& songId);

    const Text& host() const { return host_; }

    // A new song start (or the playlist at start-up): requests may run again after a Cancel.
    void BeginSongStart();
    // Stops the request or download in flight and every later one until BeginSongStart: the
    // start in flight has been superseded, or the program is closing.
    void Cancel();
    // True after Cancel (or a wait ended by the program quitting) until BeginSongStart.
    bool Cancelled() const { return cancelled_; }
    // True while a request or download is in flight.
    bool Waiting() const { return wait_.Waiting(); }

private:
    Text Get(const Text& pathAndQuery);
    // After a request: tells the view once when a run of requests finds nothing answering.
    void NoteReachability(const HttpRequestComponent* component);
    // Runs DownloadBytes off the window's thread; empty when cancelled.
    Bytes Download(const Text& url, qint64 maxBytes);

    HttpRequest& http_;
    CurrentSong& song_;
    SongIdQueue& queue_;
    SongView* view_;
    Text host_;
    WakeableWait wait_;
    bool cancelled_ = false;
    // A run of requests that found nothing at the service's address has been told of.
    bool unreachableTold_ = false;
    // Raised by Cancel for the download in flight; shared with its thread.
    std::shared_ptr<std::atomic<bool>> stopDownload_;
    // The lyric files' and covers' kept-alive connections, drawn from the pool the service's
    // requests use too; used by one download thread at a time.
    std::unique_ptr<OneShotConnections> downloads_;
};

}  // namespace lumora
