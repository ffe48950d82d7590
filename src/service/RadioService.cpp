#include "service/RadioService.h"

#include <thread>

#include "http/HttpRequest.h"
#include "http/HttpRequestComponent.h"
#include "http/OneShotGet.h"
#include "http/SharedConnections.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"
#include "service/Downloads.h"
#include "service/Extract.h"
#include "service/SongIdQueue.h"
#include "service/SongView.h"

namespace lumora {

namespace {

// Markers: each value is followed directly by the key named in its right marker.
const Text kTitleLeft = R"("songName":")";
const Text kTitleRight = R"(","artistId")";
const Text kArtistLeft = R"("artistName":")";
const Text kArtistRight = R"(","albumId")";
const Text kAlbumLeft = R"("albumName":")";
const Text kAlbumRight = R"(","lrcLink")";
const Text kLrcLeft = R"("lrcLink":")";
const Text kLrcRight = R"(","time")";
const Text kSongLinkLeft = R"("songLink":")";
const Text kSongLinkRight = R"(","showLink")";
const Text kRateLeft = R"("rate":)";
const Text kRateRight = R"(,"size")";
const Text kPictureLeft = R"("songPicRadio":")";
const Text kPictureRight = "@s";
const Text kIdLeft = R"("id":)";
const Text kIdRight = R"(,"type")";

// One value of a song, searched from the start of the answer.
Text Field(const Text& answer, const Text& left, const Text& right) {
    return ExtractBetween(answer, left, right, 0, false, kSongFieldMaxLength);
}

Text WithoutBackslashes(const Text& text) {
    Text out;
    for (const Text& piece : SplitText(text, "\\"))
        out.append(piece);
    return out;
}

// A song id as it goes into a query: an id is digits, but one from a hostile playlist could add
// parameters or a fragment ("3&songIds=999#frag"); everything but unreserved characters goes
// percent-escaped. An id holding a control character is no id at all: it is left as it is, and
// the request object refuses the URL, so that no request is made for it.
Text QueryValue(const Text& value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return value;
    }
    return TextToUtf8(value).toPercentEncoding();
}

}  // namespace

Text ServiceHost() {
    return LUMORA_SERVICE_HOST;
}

Text ServiceUnreachableTip() {
    return Utf8ToText("连不上音乐服务");
}

RadioService::RadioService(HttpRequest& http, CurrentSong& song, SongIdQueue& queue, SongView* view,
                           Text host)
    : http_(http), song_(song), queue_(queue), view_(view), host_(std::move(host)) {
    // The service's answers and the downloads of a song start go out one after another; from
    // one pool they travel on one kept-alive connection when they are to one host.
    auto pool = std::make_shared<http::SharedConnections>();
    downloads_ = std::make_unique<OneShotConnections>(pool);
    if (auto component = http_.GetComponent()) {
        component->SetMaxBodyBytes(kMaxServiceAnswerBytes);
        component->SetTotalTimeout(http::kRequestDeadlineMs);
        component->ShareConnections(pool);
    }
}

RadioService::~RadioService() = default;

void RadioService::BeginSongStart() {
    cancelled_ = false;
}

void RadioService::Cancel() {
    cancelled_ = true;
    if (stopDownload_) *stopDownload_ = true;
    wait_.Cancel();
}

Text RadioService::Get(const Text& pathAndQuery) {
    if (cancelled_) return {};
    const std::shared_ptr<HttpRequestComponent> component = http_.GetComponent();
    // Called on the request's worker thread; the wait reads the state on its own.
    if (component != nullptr) {
        component->SetReadyStateObserver([this](int state) {
            if (state == 4) wait_.Wake();
        });
    }
    // Sent by the request object's worker: the same request on the wire, the window not held.
    http_.Open(Text("GET"), "http://" + host_ + pathAndQuery, true);
    http_.Send();
    const bool answered = component == nullptr || wait_.Wait([&component] {
        // 4: answered or failed; 0: the request was refused at Open and never went out.
        const int state = component->readyState();
        return state == 4 || state == 0;
    });
    if (component != nullptr) {
        if (answered) {
            component->WaitForResponse(-1);  // the worker's last steps after state 4
        } else {
            component->Abort();  // superseded or closing: the transfer ends now, never read
        }
        component->SetReadyStateObserver(nullptr);
    }
    if (!answered) {
        cancelled_ = true;
        return {};
    }
    NoteReachability(component.get());
    return http_.GetResponseText();
}

void RadioService::NoteReachability(const HttpRequestComponent* component) {
    if (component == nullptr) return;
    if (component->Unreachable()) {
        // Once per run of failures: every later request of the run fails the same way.
        if (!unreachableTold_ && view_ != nullptr) view_->ShowServiceUnreachable();
        unreachableTold_ = true;
    } else if (component->Status() != 0) {
        unreachableTold_ = false;
    }
}

Bytes RadioService::Download(const Text& url, qint64 maxBytes) {
    if (cancelled_) return {};
    if (url.isEmpty()) return {};
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    stopDownload_ = stop;
    Bytes body;
    OneShotConnections* connections = downloads_.get();
    std::thread worker([&body, url, maxBytes, stop, finished, connections, this] {
        body = DownloadBytes(url, maxBytes, stop.get(), connections);
        *finished = true;
        wait_.Wake();
    });
    const bool done = wait_.Wait([&finished] { return finished->load(); });
    if (!done) *stop = true;
    worker.join();
    stopDownload_.reset();
    if (!done) {
        cancelled_ = true;
        return {};
    }
    return body;
}

void RadioService::FetchPlaylist() {
    const Text answer = Get("/dev/api/?tn=playlist&id=" + queue_.channelId);
    if (cancelled_) return;
    ExtractAllBetween(answer, kIdLeft, kIdRight, queue_.ids, false, kSongIdMaxLength);
}

void RadioService::FetchSongLink(const Text& songId) {
    const Text answer = Get("/data/music/songlink?songIds=" + QueryValue(songId));
    if (cancelled_) return;
    song_.lyricsUrl.clear();
    song_.title = UnescapeSongText(Field(answer, kTitleLeft, kTitleRight));
    song_.artist = UnescapeSongText(Field(answer, kArtistLeft, kArtistRight));
    song_.album = UnescapeSongText(Field(answer, kAlbumLeft, kAlbumRight));
    song_.lrcLink = Field(answer, kLrcLeft, kLrcRight);
    song_.songLink = Field(answer, kSongLinkLeft, kSongLinkRight);
    song_.rate = WithoutHiddenCharacters(Field(answer, kRateLeft, kRateRight));
    if (view_ != nullptr) {
        view_->SetTitleCaption(song_.title);
        view_->SetAlbumCaption(song_.album);
        view_->SetRateCaption(song_.rate + "Kbps");
        view_->SetWindowCaption(song_.title + " - " + song_.artist);
        view_->SetStripText(song_.title + " - " + song_.artist, 0);
    }
    song_.lyricsUrl.append(WithoutBackslashes(song_.lrcLink));
    const Bytes lyric = Download(song_.lyricsUrl, kMaxLyricBytes);
    if (cancelled_) return;
    song_.lyricText = LyricTextFromBytes(lyric);
}

void RadioService::FetchSongInfo(const Text& songId) {
    const Text answer = Get("/data/music/songinfo?songIds=" + QueryValue(songId));
    if (cancelled_) return;
    song_.pictureUrl.clear();
    song_.songPicRadio = Field(answer, kPictureLeft, kPictureRight);
    song_.pictureUrl.append(WithoutBackslashes(song_.songPicRadio));
    const Bytes picture = Download(song_.pictureUrl, kMaxCoverBytes);
    if (cancelled_) return;
    if (view_ != nullptr) view_->SetCoverPicture(picture);
}

}  // namespace lumora
