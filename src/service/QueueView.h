#pragma once
// The window controls the channel queue reads and writes. The main window implements it; the
// queue's tests use a recording fake.

#include "text/Text.h"

namespace lumora {

// Fixed values of the window's form that the handlers compare with and write.
inline constexpr int kProgressTickMs = 500;     // times and 收藏歌曲时钟 while they run
inline constexpr int kNarrowWindowWidth = 432;  // favourites panel out of sight
inline constexpr int kWideWindowWidth = 658;    // favourites panel in sight
inline constexpr int kSettingsOpenLeft = 182;   // left edge of the settings panel 外形框1
inline constexpr int kSettingsClosedLeft = 430;

// The columns of a favourite's row in 收藏歌曲列表.
enum FavouriteColumn {
    kTitleColumn = 0,
    kArtistColumn = 1,
    kSongLinkColumn = 2,
    kPictureUrlColumn = 3,
    kAlbumColumn = 4,
    kLyricsUrlColumn = 5,
    kRateColumn = 6,
    kFavouriteColumns = 8,  // the last one is always empty
};

class QueueView {
public:
    virtual ~QueueView() = default;

    // Timers: period in ms; 0 stops; setting the period a timer already has changes nothing.
    virtual void SetProgressTimerPeriod(int ms) = 0;    // times
    virtual void SetFavouritesTimerPeriod(int ms) = 0;  // 收藏歌曲时钟

    virtual void StartPlayingIndicator() = 0;  // animation of 图片框2
    virtual int VolumePosition() const = 0;    // 滑块条1, 1 to 100

    // The favourites list 收藏歌曲列表: row count and a cell's text (0-based).
    virtual int FavouriteRowCount() const = 0;
    virtual Text FavouriteCell(int row, int column) const = 0;

    virtual void SetVisible(const char* controlName, bool visible) = 0;
    virtual bool IsVisible(const char* controlName) const = 0;
    virtual void SetEnabled(const char* controlName, bool enabled) = 0;
    virtual void SetChannelCaption(const Text& caption) = 0;  // 标签5
    virtual void SetWindowWidth(int width) = 0;               // 432 or 658
    virtual int SettingsPanelLeft() const = 0;                // left edge of 外形框1
    virtual void SetSettingsPanelLeft(int left) = 0;
};

}  // namespace lumora
