#pragma once
// The main window: the player view with the lyrics settings panel and the favourites panel, the
// form's timers and popup menu, and the handlers that open and close the panels, copy the song's
// details and hide or show the window by hot key. It shows fetched songs (SongView). UI thread.
//
// Geometry. The form's places are relative to the client area. What the program reads and writes
// as "the window's width" is the outer width of the design: the client width plus a fixed frame
// allowance of kFrameWidth pixels (432 outer = 426 client), whatever frame the window manager
// draws, so the handlers compare with 432 and 658 exactly. Use WindowWidth()/SetWindowWidth() for
// it, never QWidget::width(). The height (240 outer, 208 client) never changes; the user cannot
// resize the window.
//
// Controls are public members named as in the form; the panels hold theirs
// (window.音乐播放外形框->标签1, window.外形框1->设置2, window.外形框2->收藏歌曲列表).

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "favourites/FavouritesView.h"
#include "favourites/SongDownload.h"
#include "lyrics/ProgressView.h"
#include "service/QueueView.h"
#include "service/SongView.h"
#include "text/Text.h"

namespace lumora {

struct CurrentSong;
class FavouritesMenu;
class FavouritesPanel;
class FormTimer;
class Label;
class PictureButton;
class PlayerView;
class SettingsPanel;
class SwayPlacement;

class MainWindow : public QWidget,
                   public SongView,
                   public QueueView,
                   public FavouritesView,
                   public DownloadView,
                   public ProgressView {
    Q_OBJECT
public:
    static constexpr int kFrameWidth = 6;    // design outer width - client width
    static constexpr int kFrameHeight = 32;  // design outer height - client height
    static constexpr int kNarrowWidth = kNarrowWindowWidth;
    static constexpr int kWideWidth = kWideWindowWidth;
    static constexpr int kHeight = 240;
    static constexpr int kDesignLeft = 50;
    static constexpr int kDesignTop = 50;
    static constexpr int kSettingsOpenLeft = lumora::kSettingsOpenLeft;
    static constexpr int kSettingsClosedLeft = lumora::kSettingsClosedLeft;

    // Keeps a reference to the song record the copy handler reads; it must outlive the window.
    explicit MainWindow(const CurrentSong& song, QWidget* parent = nullptr);
    ~MainWindow() override;

    int WindowWidth() const;
    void SetWindowWidth(int width) override;  // client width = width - kFrameWidth, at least 1

    int WindowHeight() const;
    Text WindowCaption() const;

    // The timed tip: `message` in 提示, and 时钟2 at 1000 ms (its tick puts the volume back).
    void ShowTimedTip(const Text& message) override;
    Text TipCaption() const override;
    void SetFavouriteCountCaption(const Text& caption) override;  // 设置分组框2

    // The id the hot key was registered with; until it is set, no feedback id matches.
    void SetHotKeyId(std::optional<int> id) { hotKeyId_ = id; }
    std::optional<int> HotKeyId() const { return hotKeyId_; }
    // 0 at start; 1 after the hot key hid the window, 2 after it showed it.
    int HotKeyToggle() const { return hotKeyToggle_; }
    // What the hot key does, whatever key (if any) is registered: shows the window when the key
    // hid it or when it is minimised (then restored and brought to the front), and hides it
    // otherwise.
    void ToggleByHotKey();

    // Where SetStripText goes: the desktop lyrics strip, wired by whoever owns the strip. Until
    // then the strip text is dropped.
    using StripTextSink = std::function<void(const Text& text, double progress)>;
    void SetStripTextSink(StripTextSink sink) { stripTextSink_ = std::move(sink); }

    // SongView
    void SetTitleCaption(const Text& title) override;
    void SetAlbumCaption(const Text& album) override;
    void SetRateCaption(const Text& rate) override;
    void SetWindowCaption(const Text& caption) override;
    void SetStripText(const Text& text, double progress) override;
    void SetCoverPicture(const Bytes& picture) override;
    void ShowServiceUnreachable() override;

    // QueueView: controls are found by their form name.
    void SetProgressTimerPeriod(int ms) override;
    void SetFavouritesTimerPeriod(int ms) override;
    void StartPlayingIndicator() override;
    int VolumePosition() const override;
    int FavouriteRowCount() const override;
    Text FavouriteCell(int row, int column) const override;
    void SetVisible(const char* controlName, bool visible) override;
    bool IsVisible(const char* controlName) const override;
    void SetEnabled(const char* controlName, bool enabled) override;
    void SetChannelCaption(const Text& caption) override;
    int SettingsPanelLeft() const override;
    void SetSettingsPanelLeft(int left) override;

signals:
    // The window is about to close: the program saves and ends here.
    void closing();

public:
    // ProgressView
    void SetTimeCaption(const Text& caption) override;  // 标签3
    void SetProgressWidth(int width) override;          // 进度条_绿
    Text LyricCaption() const override;                 // 标签2
    void SetLyricCaption(const Text& caption) override;

    // The edge docking step of 时钟1: the window slides out of sight against the top, left and
    // right screen edges and comes back when the pointer touches the strip left on screen. Reads
    // the window, the primary screen and the pointer afresh; does nothing while hidden. Where the
    // window manager keeps the window on the screen (a slide asked for is answered elsewhere or
    // not at all), the window shrinks to that strip instead, without its frame, and grows back to
    // its size, frame and place (MainWindowDocking.cpp).
    void DockToEdges();
    // Puts the window's outer frame at `topLeft` (screen pixels, off the screen too): by the X
    // request, under sway by sway's command socket (SwayPlacement.h), and where the window manager
    // refused a slide, by the strip. Every move of the program's own goes through here.
    void PlaceAt(const QPoint& topLeft);
    // The outer frame the docking steps see: the window's, or while it is shrunk to its strip, the
    // one it slid to, which it gets back when shown.
    QRect DockingFrame() const;
    // Whether the window is shrunk to its strip at an edge.
    bool ShrunkAtEdge() const { return shrunk_.has_value(); }

    // DownloadView: an information box of this window (OwnedMessageBox.h).
    void ShowMessage(const Text& title, const Text& text) override;
    bool WindowClosed() const override { return closed_; }

    // Recurring steps of the handlers.
    void CloseSettingsPanel();  // at left 182: back to 430 and hidden
    void ResetChooser();        // hide 滑块条1 and 组合框1, show 标签5

    // Event handlers, connected to their controls by the constructor.
    void On收藏按钮Clicked();
    void On设置Clicked();
    void On标签2LeftPressed();
    void On图片框1LeftPressed();
    void On标签5LeftPressed();
    void On音乐播放外形框LeftPressed();
    void On标签1LeftPressed();
    void On收藏歌曲列表RightPressed(const QPoint& globalPosition);
    void On标签6Feedback(int id, int second);

    // Controls, in form order; the earlier lies above the later where they overlap.
    FormTimer* 收藏歌曲时钟;  // favourites progress tick
    Label* 标签6;             // out of sight; receives the hot key's feedback
    FavouritesMenu* 菜单;     // "菜单": "随机播放", "删除选中", "清空全部"
    FavouritesPanel* 外形框2;
    FormTimer* 时钟2;  // one-second tip restorer
    FormTimer* 时钟1;  // edge docking, 100 ms from the start
    SettingsPanel* 外形框1;
    PictureButton* 设置;
    PictureButton* 下载歌曲;
    PictureButton* 继续播放;
    PlayerView* 音乐播放外形框;
    FormTimer* times;  // channel progress tick

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectHandlers();
    QWidget* ControlNamed(const char* name) const;

    // Docking's state (MainWindowDocking.cpp).
    void ShrinkTo(const QRect& frame);
    void GrowBackAt(const QPoint& topLeft);
    bool SlideRefused();  // true: shrunk to the strip, or the answer not in yet
    void TryPlacing();
    struct Shrunk {
        QRect frame;       // the outer frame it slid to
        QSize clientSize;  // its size before shrinking
        Qt::WindowFlags flags;
    };
    std::optional<Shrunk> shrunk_;
    bool slideRefused_ = false;         // the window manager keeps the window on the screen
    std::optional<QPoint> slideAsked_;  // a slide out of sight whose answer is watched for
    int slideWaited_ = 0;               // docking steps since
    int slideOther_ = 0;                // of them in a row with the window elsewhere
    bool onXWayland_ = false;           // the X server knows the pointer only over its windows
    std::unique_ptr<SwayPlacement> sway_;
    std::optional<QPoint> placeWanted_;  // under sway: a place not yet taken
    int placeTries_ = 0;
    std::optional<QPoint> placedAt_;  // under sway: placed there, not yet seen there
    int placedWaited_ = 0;

    const CurrentSong& song_;
    std::optional<int> hotKeyId_;
    int hotKeyToggle_ = 0;
    StripTextSink stripTextSink_;
    bool closed_ = false;  // the window has been closed
};

}  // namespace lumora
