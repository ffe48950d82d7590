#pragma once
// The favourites: the songs marked with the heart, kept in the window's favourites list with
// everything needed to play them again without asking the service, played one by one on request
// or at random when a song ends. A favourite is its title and cover link together (songs of one
// album share the cover link). Window thread; keeps references to everything it is given.

#include <functional>

#include "service/QueueView.h"
#include "text/Text.h"

namespace lumora {

class FavouritesList;
class FavouritesView;
class SongAdvance;
class SongView;
struct CurrentSong;
struct SongIdQueue;

// "收藏列表（共" + rows + "首）".
Text FavouriteCountCaption(int rows);

class Favourites {
public:
    using StartPlayback = std::function<void(const Text& url)>;
    using SaveFile = std::function<void()>;

    // With `advance` (shared with the channel queue and the ticks) no favourite starts inside the
    // start of another song: a choice of the user is then carried out once that start has ended,
    // a random favourite at a song's end is not started at all.
    Favourites(FavouritesList& list, FavouritesView& view, QueueView& controls, SongView& songView,
               CurrentSong& song, SongIdQueue& queue, StartPlayback startPlayback,
               SaveFile saveFile, SongAdvance* advance = nullptr);

    // 收藏歌曲: adds the playing song unless the list holds it already ("歌曲收藏已存在" then).
    void AddFavourite();
    // 红心歌曲: removes the playing song.
    void RemoveFavourite();
    // "删除选中": removes the selected row, if any.
    void DeleteSelectedFavourite();
    // "清空全部": empties the list and rewrites the file at once.
    void ClearFavourites();
    // "随机播放": plays a random favourite and keeps playing favourites; nothing on an empty list.
    void RandomPlayChosen();
    // A random row, uniformly, into the song record, the window and the player. A link that is
    // no http or https address (IsStreamLink) is given to the player as no link at all.
    void PlayRandomFavourite();
    // A double-click on the list: the selected row (empty texts without a selection).
    void PlaySelectedFavourite();
    void ShowFavouriteCount();

    // True when a row holds the playing song (its title and cover link).
    bool HoldsPlayingSong() const;

    // Asked after every change of the list: false when the favourites file cannot take the list
    // (it could not be read whole, or cannot be written). The first such change of the run puts
    // "收藏无法保存" on the tip line, so edits are not dropped in silence.
    void SetSaveCheck(std::function<bool()> canSave);

private:
    void NoteChange();
    bool RowIsPlayingSong(int row) const;
    void PlayRandomRow();
    void PlayRow(int row, bool showAlbum);
    void SwitchToFavourites();

    FavouritesList& list_;
    FavouritesView& view_;
    QueueView& controls_;
    SongView& songView_;
    CurrentSong& song_;
    SongIdQueue& queue_;
    StartPlayback startPlayback_;
    SaveFile saveFile_;
    SongAdvance* advance_;
    std::function<bool()> canSave_;
    bool toldCannotSave_ = false;
};

// The tip shown when changes to the favourites cannot reach the file.
Text CannotSaveFavouritesTip();

}  // namespace lumora
