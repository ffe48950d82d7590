#include "ui/Program.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>

#include "favourites/Favourites.h"
#include "favourites/SongDownload.h"
#include "platform/CodePage.h"
#include "service/ChannelCatalogue.h"
#include "service/PlayQueue.h"
#include "service/RadioService.h"
#include "ui/DropDownList.h"
#include "ui/FavouritesMenu.h"
#include "ui/FavouritesPanel.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/ReportList.h"
#include "ui/SliderBar.h"
#include "ui/Transport.h"

namespace lumora {

Program::Program(std::unique_ptr<ProgramState> state, const Text& serviceHost)
    : state_(std::move(state)) {
    window_ = std::make_unique<MainWindow>(state_->song);
    service_ =
        std::make_unique<RadioService>(*state_->http, state_->song, state_->queue, window_.get(),
                                       serviceHost.isEmpty() ? ServiceHost() : serviceHost);
    radio_ = std::make_unique<PlayQueue>(*service_, state_->queue, state_->song, *state_->player,
                                         *window_);
    favourites_ = std::make_unique<Favourites>(
        *window_->外形框2->收藏歌曲列表, *window_, *window_, *window_, state_->song, state_->queue,
        [this](const Text& url) { radio_->StartPlayback(url); }, nullptr);
    transport_ = new Transport(*window_, *state_->player);
    ConnectRadio();
    ConnectFavourites();
}

Program::~Program() {
    // The window goes before the objects its handlers use.
    favourites_.reset();
    radio_.reset();
    service_.reset();
    window_.reset();
    state_->ExitCleanUp();
}

void Program::ConnectRadio() {
    PlayerView* view = window_->音乐播放外形框;
    connect(view->下一曲, &QAbstractButton::clicked, this, [this] { radio_->NextSongClicked(); });
    connect(view->组合框1, &DropDownList::itemChosen, this,
            [this](int index) { radio_->SelectChannel(index); });
    connect(window_->下载歌曲, &QAbstractButton::clicked, this,
            [this] { DownloadSong(state_->song, *window_); });
    connect(window_.get(), &MainWindow::closing, this, &Program::OnClosing);
}

void Program::ConnectFavourites() {
    PlayerView* view = window_->音乐播放外形框;
    Favourites* favourites = favourites_.get();
    connect(view->收藏歌曲, &QAbstractButton::clicked, this,
            [favourites] { favourites->AddFavourite(); });
    connect(view->红心歌曲, &QAbstractButton::clicked, this,
            [favourites] { favourites->RemoveFavourite(); });
    FavouritesMenu* menu = window_->菜单;
    connect(menu->randomPlay, &QAction::triggered, this,
            [favourites] { favourites->RandomPlayChosen(); });
    connect(menu->deleteSelected, &QAction::triggered, this,
            [favourites] { favourites->DeleteSelectedFavourite(); });
    connect(menu->clearAll, &QAction::triggered, this,
            [favourites] { favourites->ClearFavourites(); });
    connect(window_->外形框2->收藏歌曲列表, &ReportList::listDoubleClicked, this,
            [favourites] { favourites->PlaySelectedFavourite(); });
}

void Program::Start() {
    window_->show();
    OnCreated();
}

void Program::OnCreated() {
    state_->stripToggleText.clear();
    PlayerView* view = window_->音乐播放外形框;
    view->提示->SetCaption(VolumeTip(view->滑块条1->Position()));
    window_->SetChannelCaption(DefaultChannelCaption());
    state_->queue.channelId = kDefaultChannelId;
    service_->FetchPlaylist();
    state_->queue.cursor = 1;
    favourites_->ShowFavouriteCount();
}

void Program::OnClosing() {
    if (closed_) return;
    closed_ = true;
    QCoreApplication::exit(0);
}

}  // namespace lumora
