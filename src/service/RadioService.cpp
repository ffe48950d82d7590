#include "service/RadioService.h"

#include "http/HttpRequest.h"
#include "http/HttpRequestComponent.h"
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

}  // namespace

Text ServiceHost() {
    return LUMORA_SERVICE_HOST;
}

RadioService::RadioService(HttpRequest& http, CurrentSong& song, SongIdQueue& queue, SongView* view,
                           Text host)
    : http_(http), song_(song), queue_(queue), view_(view), host_(std::move(host)) {
    if (auto component = http_.GetComponent()) component->SetMaxBodyBytes(kMaxServiceAnswerBytes);
}

Text RadioService::Get(const Text& pathAndQuery) {
    http_.Open(Text("GET"), "http://" + host_ + pathAndQuery);
    http_.Send();
    return http_.GetResponseText();
}

void RadioService::FetchPlaylist() {
    const Text answer = Get("/dev/api/?tn=playlist&id=" + queue_.channelId);
    ExtractAllBetween(answer, kIdLeft, kIdRight, queue_.ids, false, kSongIdMaxLength);
}

void RadioService::FetchSongLink(const Text& songId) {
    const Text answer = Get("/data/music/songlink?songIds=" + songId);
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
    song_.lyricText = FetchLyricText(song_.lyricsUrl);
}

void RadioService::FetchSongInfo(const Text& songId) {
    const Text answer = Get("/data/music/songinfo?songIds=" + songId);
    song_.pictureUrl.clear();
    song_.songPicRadio = Field(answer, kPictureLeft, kPictureRight);
    song_.pictureUrl.append(WithoutBackslashes(song_.songPicRadio));
    const Bytes picture = DownloadBytes(song_.pictureUrl, kMaxCoverBytes);
    if (view_ != nullptr) view_->SetCoverPicture(picture);
}

}  // namespace lumora
