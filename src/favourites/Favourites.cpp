/*
 * Keeps the favourites list, the heart controls and the song record in step. Adding copies the
 * CurrentSong fields into a new row. Playing copies a row's cells back into CurrentSong, updates
 * the song view, fetches the cover and lyrics, and gives the link to the player. A row matches the
 * playing song by title and cover link through IsFavouriteOf. Each edit refreshes the count
 * caption and calls NoteChange, which asks canSave_ and shows the cannot-save tip at most once per
 * object; with advance_ set, the playing paths hold a SongAdvance::Starting while they run.
 */
#include "favourites/Favourites.h"

#include <chrono>
#include <optional>
#include <random>

#include "favourites/FavouritesList.h"
#include "favourites/FavouritesView.h"
#include "platform/CodePage.h"
#include "player/PlayerUrl.h"
#include "service/CurrentSong.h"
#include "service/Downloads.h"
#include "service/PlayQueue.h"
#include "service/QueueView.h"
#include "service/SongAdvance.h"
#include "service/SongIdQueue.h"
#include "service/SongView.h"

namespace lumora {

Text FavouriteCountCaption(int rows) {
    // For example, 12 rows give "收藏列表（共12首）".
    return Utf8ToText("收藏列表（共") + Text::number(rows) + Utf8ToText("首）");
}

Text CannotSaveFavouritesTip() {
    return Utf8ToText("收藏无法保存");
}

Favourites::Favourites(FavouritesList& list, FavouritesView& view, QueueView& controls,
                       SongView& songView, CurrentSong& song, SongIdQueue& queue,
                       StartPlayback startPlayback, SaveFile saveFile, SongAdvance* advance)
    : list_(list),
      view_(view),
      controls_(controls),
      songView_(songView),
      song_(song),
      queue_(queue),
      startPlayback_(std::move(startPlayback)),
      saveFile_(std::move(saveFile)),
      advance_(advance) {}

bool Favourites::RowIsPlayingSong(int row) const {
    return IsFavouriteOf(list_.CellText(row, kTitleColumn), list_.CellText(row, kPictureUrlColumn),
                         song_);
}

bool Favourites::HoldsPlayingSong() const {
    for (int row = 0; row < list_.RowCount(); ++row) {
        if (RowIsPlayingSong(row)) return true;
    }
    return false;
}

void Favourites::SetSaveCheck(std::function<bool()> canSave) {
    canSave_ = std::move(canSave);
}

void Favourites::NoteChange() {
    // Returns when the tip was already shown, when no check was set, or when the check passes; so
    // the tip appears at most once per Favourites object.
    if (toldCannotSave_ || !canSave_ || canSave_()) return;
    toldCannotSave_ = true;
    view_.ShowTimedTip(CannotSaveFavouritesTip());
}

void Favourites::ShowFavouriteCount() {
    view_.SetFavouriteCountCaption(FavouriteCountCaption(list_.RowCount()));
}

void Favourites::AddFavourite() {
    // The duplicate check comes before any toggling, so a second add leaves the list unchanged and
    // forces 红心歌曲 on.
    if (HoldsPlayingSong()) {
        // The song is a favourite already: say so, and let the heart say so too.
        controls_.SetVisible("红心歌曲", true);
        controls_.SetVisible("收藏歌曲", false);
        view_.ShowTimedTip(Utf8ToText("歌曲收藏已存在"));
        return;
    }
    // Both controls flip from the current 收藏歌曲 state: if 收藏歌曲 was shown, 红心歌曲 becomes shown and
    // 收藏歌曲 hidden.
    const bool adding = controls_.IsVisible("收藏歌曲");
    controls_.SetVisible("红心歌曲", adding);
    controls_.SetVisible("收藏歌曲", !adding);
    // Appended at the end; the seven columns written here are the same seven that PlayRow reads
    // back.
    const int row = list_.InsertRow(list_.RowCount());
    list_.SetCellText(row, kTitleColumn, song_.title);
    list_.SetCellText(row, kArtistColumn, song_.artist);
    list_.SetCellText(row, kSongLinkColumn, song_.songLink);
    list_.SetCellText(row, kPictureUrlColumn, song_.pictureUrl);
    list_.SetCellText(row, kAlbumColumn, song_.album);
    list_.SetCellText(row, kLyricsUrlColumn, song_.lyricsUrl);
    list_.SetCellText(row, kRateColumn, song_.rate);
    ShowFavouriteCount();
    NoteChange();
}

void Favourites::RemoveFavourite() {
    const bool removing = controls_.IsVisible("红心歌曲");
    controls_.SetVisible("红心歌曲", !removing);
    controls_.SetVisible("收藏歌曲", removing);
    // Walks from the last row down, so a deletion never shifts a row not yet visited; every row
    // matching the playing song goes, duplicates included.
    for (int row = list_.RowCount() - 1; row >= 0; --row) {
        if (RowIsPlayingSong(row)) list_.DeleteRow(row);
    }
    ShowFavouriteCount();
    NoteChange();
}

void Favourites::DeleteSelectedFavourite() {
    const int row = list_.SelectedRow();
    // A negative selection means none: the list, the count and the save check are left untouched.
    if (row < 0) return;
    // Checked before the delete, while the row still holds its cells.
    if (RowIsPlayingSong(row)) {
        controls_.SetVisible("红心歌曲", false);
        controls_.SetVisible("收藏歌曲", true);
    }
    list_.DeleteRow(row);
    ShowFavouriteCount();
    NoteChange();
}

void Favourites::ClearFavourites() {
    list_.DeleteAllRows();
    if (controls_.IsVisible("收藏歌曲")) {
        controls_.SetVisible("红心歌曲", false);
        controls_.SetVisible("收藏歌曲", true);
    }
    if (controls_.IsVisible("红心歌曲")) {
        controls_.SetVisible("红心歌曲", false);
        controls_.SetVisible("收藏歌曲", true);
    }
    ShowFavouriteCount();
    // Only this edit writes the file itself, through saveFile_ when one was given.
    if (saveFile_) saveFile_();
    NoteChange();
}

void Favourites::SwitchToFavourites() {
    // The progress timer is given period 0 and the favourites timer kProgressTickMs, so the ticks
    // now follow the favourites.
    queue_.playMode = RandomPlayMode();
    controls_.SetVisible("红心歌曲", true);
    controls_.SetProgressTimerPeriod(0);
    controls_.SetFavouritesTimerPeriod(kProgressTickMs);
}

void Favourites::RandomPlayChosen() {
    // While a start is under way, this same call is handed to LaterIfBusy and this one returns;
    // the later call repeats every check, so an empty list is judged at that time.
    if (advance_ != nullptr && advance_->LaterIfBusy([this] { RandomPlayChosen(); })) return;
    if (list_.RowCount() == 0) return;
    std::optional<SongAdvance::Starting> starting;
    // The Starting guard lives until the function returns, covering PlayRandomRow and the width
    // change.
    if (advance_ != nullptr) starting.emplace(*advance_);
    controls_.SetVisible("红心歌曲", true);
    controls_.SetProgressTimerPeriod(0);
    controls_.SetFavouritesTimerPeriod(kProgressTickMs);
    PlayRandomRow();
    controls_.SetWindowWidth(kNarrowWindowWidth);
}

void Favourites::PlayRandomFavourite() {
    // Unlike RandomPlayChosen, a busy advance skips the random song instead of deferring it.
    if (advance_ != nullptr && advance_->Busy()) return;
    std::optional<SongAdvance::Starting> starting;
    if (advance_ != nullptr) starting.emplace(*advance_);
    PlayRandomRow();
}

void Favourites::PlayRandomRow() {
    static std::mt19937 generator;
    generator.seed(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    SwitchToFavourites();
    const int rows = list_.RowCount();
    // The draw is uniform; for example, 5 rows give a row from 0 to 4. An empty list gives row 0,
    // which PlayRow treats as a missing row.
    const int row = rows > 0 ? std::uniform_int_distribution<int>(0, rows - 1)(generator) : 0;
    PlayRow(row, false);
    controls_.SetChannelCaption(Utf8ToText("收藏歌曲"));
}

void Favourites::PlaySelectedFavourite() {
    if (advance_ != nullptr && advance_->LaterIfBusy([this] { PlaySelectedFavourite(); })) return;
    std::optional<SongAdvance::Starting> starting;
    if (advance_ != nullptr) starting.emplace(*advance_);
    const int row = list_.SelectedRow();
    controls_.SetVisible("红心歌曲", true);
    // With no selection the row is negative and reads as a missing row; here SwitchToFavourites
    // runs after playback starts, while PlayRandomRow runs it before.
    PlayRow(row, true);
    controls_.SetWindowWidth(kNarrowWindowWidth);
    controls_.SetChannelCaption(Utf8ToText("收藏歌曲"));
    SwitchToFavourites();
}

// The song record takes the row, so the heart, the download and the copy act on the song that
// plays; a missing row gives empty texts and an empty link. The lyric line shows the album when
// the song was chosen in the list, title and artist when it was drawn at random.
void Favourites::PlayRow(int row, bool showAlbum) {
    song_.title = list_.CellText(row, kTitleColumn);
    song_.artist = list_.CellText(row, kArtistColumn);
    song_.songLink = list_.CellText(row, kSongLinkColumn);
    song_.pictureUrl = list_.CellText(row, kPictureUrlColumn);
    song_.album = list_.CellText(row, kAlbumColumn);
    song_.lyricsUrl = list_.CellText(row, kLyricsUrlColumn);
    song_.rate = list_.CellText(row, kRateColumn);
    // For example, title "A" and artist "B" give "A - B".
    const Text caption = song_.title + " - " + song_.artist;
    songView_.SetTitleCaption(song_.title);
    songView_.SetAlbumCaption(showAlbum ? song_.album : caption);
    // For example, a rate of "320" shows as "320Kbps".
    songView_.SetRateCaption(song_.rate + "Kbps");
    songView_.SetWindowCaption(caption);
    songView_.SetStripText(caption, 0);
    // The cover and the lyrics are both fetched here, before the player is started.
    songView_.SetCoverPicture(DownloadBytes(song_.pictureUrl));
    song_.lyricText = FetchLyricText(song_.lyricsUrl);
    // A link that fails IsStreamLink reaches the player as an empty Text.
    startPlayback_(IsStreamLink(song_.songLink) ? song_.songLink : Text());
    controls_.StartPlayingIndicator();
}

}  // namespace lumora
