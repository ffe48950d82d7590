#include "service/PlayQueue.h"

#include "platform/CodePage.h"
#include "player/MediaPlayer.h"
#include "player/PlayerUrl.h"
#include "service/ChannelCatalogue.h"
#include "service/CurrentSong.h"
#include "service/QueueView.h"
#include "service/RadioService.h"
#include "service/SongAdvance.h"
#include "service/SongIdQueue.h"

namespace lumora {

Text RandomPlayMode() {
    static const Text mode = Utf8ToText("正在随机");
    return mode;
}

PlayQueue::PlayQueue(RadioService& service, SongIdQueue& queue, CurrentSong& song,
                     MediaPlayer& player, QueueView& view, SongAdvance* advance)
    : service_(service),
      queue_(queue),
      song_(song),
      player_(player),
      view_(view),
      ownAdvance_(advance == nullptr ? std::make_unique<SongAdvance>() : nullptr),
      advance_(advance == nullptr ? *ownAdvance_ : *advance) {}

PlayQueue::~PlayQueue() = default;

void PlayQueue::PlayNextInQueue() {
    // Never a song inside the start of another: the ticks hold back while one runs.
    if (advance_.Busy()) return;
    const SongAdvance::Starting starting(advance_);
    service_.BeginSongStart();
    PlaySongUnderCursor();
}

void PlayQueue::PlaySongUnderCursor() {
    view_.SetProgressTimerPeriod(kProgressTickMs);
    if (queue_.cursor < 1 || queue_.cursor > queue_.ids.size()) {
        // An empty list after a failed request, a one-id list after its refill, or the list
        // of another channel after favourites: start that channel's list afresh.
        service_.FetchPlaylist();
        if (service_.Cancelled()) return;
        queue_.cursor = 1;
        if (queue_.ids.isEmpty()) {
            view_.SetProgressTimerPeriod(0);
            return;
        }
    }
    // Taken once: the playlist scan below lets other handlers run and may replace the list.
    const Text songId = queue_.ids.at(queue_.cursor - 1);
    service_.FetchSongLink(songId);
    service_.FetchSongInfo(songId);
    if (service_.Cancelled()) {
        // Superseded by a newer choice: this song is passed over and nothing more of it is shown.
        ++queue_.cursor;
        return;
    }
    StartPlayback(song_.songLink);
    view_.StartPlayingIndicator();
    if (queue_.ids.size() == queue_.cursor) {
        service_.FetchPlaylist();
        if (service_.Cancelled()) {
            // The refill was cut short: the next start fetches the list afresh.
            queue_.cursor = queue_.ids.size() + 1;
            return;
        }
        queue_.cursor = 1;
    }
    ++queue_.cursor;
    CheckFavouriteHearts();
}

void PlayQueue::StartPlayback(const Text& url) {
    // A link that is no web stream goes as no link at all: the song then counts as failed.
    player_.OpenUrl(IsStreamLink(url) ? url : Text());
    player_.SetVolume(Text::number(view_.VolumePosition()));
}

void PlayQueue::SelectChannel(int index) {
    if (advance_.LaterIfBusy([this, index] { SelectChannel(index); })) {
        service_.Cancel();
        return;
    }
    ResetChooser();
    ShowPauseInsteadOfResume();
    const ChannelEntry* entry = ChannelAt(index);
    if (entry == nullptr || entry->IsHeading()) return;
    const SongAdvance::Starting starting(advance_);
    service_.BeginSongStart();
    view_.SetChannelCaption(entry->caption);
    queue_.channelId = entry->channelId;
    service_.FetchPlaylist();
    if (service_.Cancelled()) return;
    queue_.cursor = 1;
    PlaySongUnderCursor();
}

void PlayQueue::NextSongClicked() {
    // A newer click supersedes the start in flight: its requests stop and it shows nothing more.
    if (advance_.LaterIfBusy([this] { NextSongClicked(); })) {
        service_.Cancel();
        return;
    }
    const SongAdvance::Starting starting(advance_);
    service_.BeginSongStart();
    PlaySongUnderCursor();
    view_.SetFavouritesTimerPeriod(0);
    if (queue_.playMode == RandomPlayMode()) {
        view_.SetChannelCaption(DefaultChannelCaption());
        queue_.channelId = kDefaultChannelId;
        service_.FetchPlaylist();
        queue_.playMode.clear();
    }
    view_.SetVisible("滑块条1", false);
    view_.SetEnabled("下载歌曲", true);
    view_.SetVisible("收藏歌曲", true);
    view_.SetWindowWidth(kNarrowWindowWidth);
    ShowPauseInsteadOfResume();
    if (view_.SettingsPanelLeft() == kSettingsOpenLeft) {
        view_.SetSettingsPanelLeft(kSettingsClosedLeft);
    }
}

void PlayQueue::ResetChooser() {
    view_.SetVisible("滑块条1", false);
    view_.SetVisible("组合框1", false);
    view_.SetVisible("标签5", true);
}

void PlayQueue::ShowPauseInsteadOfResume() {
    if (!view_.IsVisible("继续播放")) return;
    view_.SetVisible("暂停按钮", true);
    view_.SetVisible("继续播放", false);
}

void PlayQueue::CheckFavouriteHearts() {
    const int rows = view_.FavouriteRowCount();
    if (rows == 0) return;
    bool favourite = false;
    for (int row = 0; row < rows && !favourite; ++row) {
        // A favourite is known here by its cover link alone (column 3).
        favourite = view_.FavouriteCell(row, kPictureUrlColumn) == song_.pictureUrl;
    }
    view_.SetVisible("红心歌曲", favourite);
    view_.SetVisible("收藏歌曲", !favourite);
}

}  // namespace lumora
