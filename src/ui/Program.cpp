#include "ui/Program.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

#include "favourites/Favourites.h"
#include "favourites/FavouritesFile.h"
#include "favourites/SongDownload.h"
#include "lyrics/LyricsSettings.h"
#include "lyrics/LyricsToggle.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/LyricsWindowStyle.h"
#include "lyrics/ProgressTick.h"
#include "mpris/MprisService.h"
#include "platform/CodePage.h"
#include "platform/DataDirectory.h"
#include "platform/EventWait.h"
#include "platform/GlobalHotKey.h"
#include "platform/TerminationSignal.h"
#include "player/SoundOutputWatch.h"
#include "service/ChannelCatalogue.h"
#include "service/PlayQueue.h"
#include "service/RadioService.h"
#include "service/SongAdvance.h"
#include "ui/DropDownList.h"
#include "ui/FavouritesAutoSave.h"
#include "ui/FavouritesMenu.h"
#include "ui/FavouritesPanel.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/ProgramRemote.h"
#include "ui/ReportList.h"
#include "ui/SettingsPanel.h"
#include "ui/SliderBar.h"
#include "ui/Transport.h"

namespace lumora {

namespace {
// The pauses of the created handler, during which the window's events run.
constexpr int kCreatedWaitMs = 60;
}  // namespace

Program::Program(std::unique_ptr<ProgramState> state, const Text& serviceHost,
                 const QString& dataDirectory)
    : state_(std::move(state)),
      dataDirectory_(dataDirectory.isEmpty() ? ProgramDataDirectory() : dataDirectory) {
    window_ = std::make_unique<MainWindow>(state_->song);
    advance_ = std::make_unique<SongAdvance>([this](int failedSongs, int waitSeconds) {
        PlayerView* view = window_->音乐播放外形框;
        view->提示->SetCaption(waitSeconds > 0 ? AdvanceWaitTip(failedSongs, waitSeconds)
                                               : VolumeTip(view->滑块条1->Position()));
    });
    service_ =
        std::make_unique<RadioService>(*state_->http, state_->song, state_->queue, window_.get(),
                                       serviceHost.isEmpty() ? ServiceHost() : serviceHost);
    radio_ = std::make_unique<PlayQueue>(*service_, state_->queue, state_->song, *state_->player,
                                         *window_, advance_.get());
    favourites_ = std::make_unique<Favourites>(
        *window_->外形框2->收藏歌曲列表, *window_, *window_, *window_, state_->song, state_->queue,
        [this](const Text& url) { radio_->StartPlayback(url); }, [this] { SaveFavouritesFile(); },
        advance_.get());
    favourites_->SetSaveCheck([this] { return FavouritesSaveable(); });
    transport_ = new Transport(*window_, *state_->player);
    connect(new SoundOutputWatch(*state_->player, this), &SoundOutputWatch::outputMissing, this,
            [this] { window_->ShowTimedTip(SoundMissingTip()); });
    hotKey_ = new GlobalHotKey(this);
    termination_ = new TerminationSignal(this);
    ConnectRadio();
    ConnectFavourites();
    ConnectTicks();
    ConnectLyrics();
}

Program::~Program() {
    // The window and the handlers go before the objects they use; the exit clean-up last.
    mpris_.reset();
    favouritesAutoSave_.reset();
    channelTick_.reset();
    favouritesTick_.reset();
    lyricsSettings_.reset();
    stripStyle_.reset();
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
    connect(hotKey_, &GlobalHotKey::Pressed, window_->标签6,
            [this](int id) { window_->标签6->Feedback(id, 0); });
    connect(window_.get(), &MainWindow::closing, this, &Program::OnClosing);
    // The end of the desktop session and a termination signal close the window the usual way.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, window_.get(), &QWidget::close);
    connect(termination_, &TerminationSignal::requested, window_.get(), &QWidget::close);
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

void Program::ConnectTicks() {
    MainWindow* window = window_.get();
    channelTick_ = std::make_unique<ProgressTick>(
        *state_->player, state_->song, *window, [window] { window->times->SetPeriod(0); },
        [this] { radio_->PlayNextInQueue(); }, advance_.get());
    favouritesTick_ = std::make_unique<ProgressTick>(
        *state_->player, state_->song, *window, [window] { window->收藏歌曲时钟->SetPeriod(0); },
        [this] { favourites_->PlayRandomFavourite(); }, advance_.get());
    connect(window->times, &FormTimer::ticked, this, [this] { channelTick_->Tick(); });
    connect(window->收藏歌曲时钟, &FormTimer::ticked, this, [this] { favouritesTick_->Tick(); });
}

void Program::ConnectLyrics() {
    LyricsWindow* strip = state_->lyrics.get();
    if (strip == nullptr) return;
    window_->SetStripTextSink([strip](const Text& text, double progress) {
        strip->SetText(text, qRound(progress * 100));
    });
    connect(window_->音乐播放外形框->歌词显示, &QAbstractButton::clicked, this, [this, strip] {
        ClickLyricsToggle(*strip, window_->音乐播放外形框->滑块条1, state_->stripToggleText);
    });
    stripStyle_ = std::make_unique<LyricsWindowStyle>(*strip);
    lyricsSettings_ =
        std::make_unique<LyricsSettings>(*window_->外形框1, *stripStyle_, dataDirectory_);
    connect(window_->外形框1->设置2, &QAbstractButton::clicked, this,
            [this] { lyricsSettings_->OnApplyClicked(); });
}

void Program::Start() {
    window_->show();
    // The sound device starts while the window settles, so the first song need not wait for it.
    QTimer::singleShot(0, this, [this] {
        if (state_->player) state_->player->PrepareOutput();
    });
    OnCreated();
    mpris_ = std::make_unique<MprisService>(std::make_unique<ProgramRemote>(*this));
}

void Program::OnCreated() {
    creating_ = true;
    RegisterHotKey();
    state_->stripToggleText.clear();
    PlayerView* view = window_->音乐播放外形框;
    view->提示->SetCaption(VolumeTip(view->滑块条1->Position()));
    window_->SetChannelCaption(DefaultChannelCaption());
    state_->queue.channelId = kDefaultChannelId;
    {
        // A click while the list is on its way waits for it, as during any song start.
        const SongAdvance::Starting starting(*advance_);
        service_->FetchPlaylist();
    }
    state_->queue.cursor = 1;
    if (LyricsWindow* strip = state_->lyrics.get()) {
        // The strip starts hidden and most runs never show it: its lines and its large font
        // face wait until it is shown.
        strip->SetDrawOnlyWhenShown(true);
        strip->Create();
        strip->SetDragMove(true);
        strip->SetNoClose(true);
        strip->Hide();
        strip->SetText(Utf8ToText("欢迎进入简易小电台"), 0);
        lyricsSettings_->Load();
    }
    WaitUnlessClosing();
    LoadFavouritesFile();
    WaitUnlessClosing();
    favourites_->ShowFavouriteCount();
    creating_ = false;
    if (closeRequested_) OnClosing();
}

// The waits are there for the window's events; a window that is closing has none left to run.
void Program::WaitUnlessClosing() {
    if (!closeRequested_) WaitProcessingEvents(kCreatedWaitMs);
}

void Program::LoadFavouritesFile() {
    const QString path = FavouritesPath(dataDirectory_);
    if (QFile::exists(path)) {
        favouritesReadWhole_ = LoadFavourites(*window_->外形框2->收藏歌曲列表, path);
    }
    favouritesLoaded_ = true;
    // From here on every change reaches the file within a second: a crash loses none.
    favouritesAutoSave_ =
        std::make_unique<FavouritesAutoSave>(*window_->外形框2->收藏歌曲列表, [this] {
            if (!closed_) SaveFavouritesFile();
        });
}

void Program::SetHotKey(const HotKeyChoice& choice) {
    hotKeyChoice_ = choice;
    if (hotKeyId_ != 0) hotKey_->Unregister(hotKeyId_);
    hotKeyId_ = 0;
    // Before the created handler, that handler takes the key.
    if (window_->HotKeyId()) RegisterHotKey();
}

void Program::RegisterHotKey() {
    hotKeyId_ = hotKeyChoice_.none
                    ? 0
                    : hotKey_->Register(hotKeyChoice_.key, hotKeyChoice_.modifiers,
                                        QStringLiteral("Hide the window, or show it again"));
    window_->SetHotKeyId(hotKeyId_);
}

// Before the load step the list is not the file's: saving it would wipe the file.
bool Program::SaveFavouritesFile() {
    if (!favouritesLoaded_ || !favouritesReadWhole_) return false;
    return SaveFavourites(*window_->外形框2->收藏歌曲列表, FavouritesPath(dataDirectory_));
}

bool Program::FavouritesSaveable() const {
    if (!favouritesLoaded_) return true;  // nothing of the file is shown yet, nothing to lose
    return favouritesReadWhole_ && FavouritesFileWritable(FavouritesPath(dataDirectory_));
}

void Program::OnClosing() {
    if (closed_) return;
    // Closing now would save files that have not been loaded yet: the close waits for them.
    if (creating_) {
        closeRequested_ = true;
        service_->Cancel();
        return;
    }
    closed_ = true;
    service_->Cancel();
    if (lyricsSettings_ && lyricsSettings_->Save()) emit fileSaved(lyricsSettings_->Path());
    if (SaveFavouritesFile()) emit fileSaved(FavouritesPath(dataDirectory_));
    hotKey_->Unregister(hotKeyId_);
    QCoreApplication::exit(0);
}

}  // namespace lumora
