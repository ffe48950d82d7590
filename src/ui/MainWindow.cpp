/*
 * The main window builds the form's controls and timers, stacks them as the form lists them, and
 * offers setters and getters through which the program writes captions, pictures, timer periods
 * and control states, some by object name. Timer 时钟1 runs every 100 ms from construction and
 * drives DockToEdges; 时钟2 gets a 1000 ms period whenever a timed tip is shown. While shrunk_ holds
 * a value, size queries answer its saved client size. Closing sets closed_ and emits closing
 * before accepting.
 */
#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>

#include "platform/CodePage.h"
#include "platform/FontFaces.h"
#include "service/RadioService.h"
#include "ui/Assets.h"
#include "ui/ControlOps.h"
#include "ui/FavouritesMenu.h"
#include "ui/FavouritesPanel.h"
#include "ui/FormStyle.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/OwnedMessageBox.h"
#include "ui/PanelCutOut.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/PlayerView.h"
#include "ui/ReportList.h"
#include "ui/SettingsPanel.h"
#include "ui/SliderBar.h"
#include "ui/SwayPlacement.h"

namespace lumora {

namespace {

// A period of 0 leaves the timer stopped until a setter gives it one.
FormTimer* MakeTimer(QObject* parent, const char* name, int period) {
    auto* timer = new FormTimer(parent);
    timer->setObjectName(QString::fromUtf8(name));
    timer->SetPeriod(period);
    return timer;
}

// Square buttons: the side is both width and height, and the name makes each one findable through
// ControlNamed.
PictureButton* MakeButton(QWidget* parent, const char* name, int x, int y, int side,
                          const char* asset) {
    auto* button = new PictureButton(QString::fromUtf8(asset), true, parent);
    PlaceControl(*button, QString::fromUtf8(name), x, y, side, side);
    return button;
}

}  // namespace

MainWindow::MainWindow(const CurrentSong& song, QWidget* parent) : QWidget(parent), song_(song) {
    InstallFontSubstitutes();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("LumoraV1.0"));
    setWindowIcon(WindowIcon());
    setFont(DesignFont(QStringLiteral("宋体"), 12));
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);
    // The client size is the narrow size minus the frame, so the window starts narrow; only
    // SetWindowWidth changes it later.
    setFixedSize(kNarrowWidth - kFrameWidth, kHeight - kFrameHeight);
    move(kDesignLeft, kDesignTop);

    收藏歌曲时钟 = MakeTimer(this, "收藏歌曲时钟", 0);
    标签6 = new Label(this);
    PlaceControl(*标签6, QStringLiteral("标签6"), 200, 256, 176, 24);
    菜单 = new FavouritesMenu(this);
    外形框2 = new FavouritesPanel(this);
    PlaceControl(*外形框2, QStringLiteral("外形框2"), 427, -4, 228, 216);
    时钟2 = MakeTimer(this, "时钟2", 0);
    // Only 时钟1 runs from here; the other timers wait for a period from the setters.
    时钟1 = MakeTimer(this, "时钟1", 100);
    外形框1 = new SettingsPanel(this);
    PlaceControl(*外形框1, QStringLiteral("外形框1"), kSettingsClosedLeft, -3, 248, 216);
    // The settings panel starts hidden at its closed left position.
    外形框1->hide();
    设置 = MakeButton(this, "设置", 236, 118, 20, "settings.svg");
    下载歌曲 = MakeButton(this, "下载歌曲", 263, 117, 20, "download.svg");
    下载歌曲->setEnabled(false);
    继续播放 = MakeButton(this, "继续播放", 310, 156, 30, "play.svg");
    继续播放->hide();
    音乐播放外形框 = new PlayerView(this);
    PlaceControl(*音乐播放外形框, QStringLiteral("音乐播放外形框"), -16, -1, 649, 217);
    times = MakeTimer(this, "times", 0);

    // 标签6 is listed first and ends on top; 音乐播放外形框 is listed last and ends at the bottom, under
    // the buttons and both panels.
    StackInFormOrder({标签6, 外形框2, 外形框1, 设置, 下载歌曲, 继续播放, 音乐播放外形框});
    // The open settings panel lies over the cover and the buttons beside it; the form's own
    // ways of closing it (设置 again, the cover, pausing) and the transport must stay in reach.
    // The small buttons stay above the panel but for its own controls, which win where the two
    // overlap (下一曲 lies over most of 设置2); the cover shows between the panel's controls.
    PlayerView* view = 音乐播放外形框;
    new PanelCutOut(*外形框1,
                    {设置, 下载歌曲, 继续播放, view->歌词显示, view->暂停按钮, view->下一曲},
                    {view->图片框1}, 外形框1->InputControls());
    ConnectHandlers();
    onXWayland_ = OnXWayland();
    // sway centres a window when it maps: the design place is taken by its command socket.
    if (onXWayland_) sway_ = SwayPlacement::FromEnvironment();
    // Only with a sway placement is the design place recorded as wanted.
    if (sway_) placeWanted_ = QPoint(kDesignLeft, kDesignTop);
    // Each 100 ms tick of 时钟1 runs one docking step.
    connect(时钟1, &FormTimer::ticked, this, &MainWindow::DockToEdges);
}

MainWindow::~MainWindow() = default;

int MainWindow::WindowWidth() const {
    // While shrunk, the saved client size is reported, so callers see the size the window grows
    // back to; the frame width is added either way.
    return (shrunk_ ? shrunk_->clientSize.width() : width()) + kFrameWidth;
}

void MainWindow::SetWindowWidth(int width) {
    // A width no greater than kFrameWidth gives a one-pixel client.
    const int client = width - kFrameWidth > 0 ? width - kFrameWidth : 1;
    if (shrunk_) {
        // Shrunk at an edge: the width it grows back to.
        shrunk_->frame.setWidth(shrunk_->frame.width() + client - shrunk_->clientSize.width());
        shrunk_->clientSize.setWidth(client);
        return;
    }
    // The outer top-left is read before the resize so that sway's centring can be undone.
    const QPoint place = frameGeometry().topLeft();
    // The height is kept, and a fixed size also stops the user from resizing.
    setFixedSize(client, height());
    // sway answers the resize by centring the window: it is put back.
    if (sway_) placeWanted_ = place;
}

int MainWindow::WindowHeight() const {
    return (shrunk_ ? shrunk_->clientSize.height() : height()) + kFrameHeight;
}

Text MainWindow::WindowCaption() const {
    return StringToText(windowTitle());
}

void MainWindow::ShowTimedTip(const Text& message) {
    // The caption is set first; if 时钟2 already runs at 1000 ms it is not restarted, because
    // FormTimer ignores an unchanged period.
    音乐播放外形框->提示->SetCaption(message);
    时钟2->SetPeriod(1000);
}

void MainWindow::SetTimeCaption(const Text& caption) {
    音乐播放外形框->标签3->SetCaption(caption);
}

void MainWindow::SetProgressWidth(int width) {
    // SetWidth turns a negative width into 0.
    SetWidth(*音乐播放外形框->进度条_绿, width);
}

Text MainWindow::LyricCaption() const {
    return 音乐播放外形框->标签2->Caption();
}

// Shares 标签2 with SetAlbumCaption, so whichever runs last is shown.
void MainWindow::SetLyricCaption(const Text& caption) {
    音乐播放外形框->标签2->SetCaption(caption);
}

void MainWindow::ShowMessage(const Text& title, const Text& text) {
    ShowOwnedMessage(*this, TextToString(title), TextToString(text));
}

Text MainWindow::TipCaption() const {
    return 音乐播放外形框->提示->Caption();
}

void MainWindow::SetFavouriteCountCaption(const Text& caption) {
    // The whole group box title is replaced, so the caller supplies the count text.
    外形框2->设置分组框2->setTitle(TextToString(caption));
}

void MainWindow::SetTitleCaption(const Text& title) {
    音乐播放外形框->标签1->SetCaption(title);
}

void MainWindow::SetAlbumCaption(const Text& album) {
    音乐播放外形框->标签2->SetCaption(album);
}

void MainWindow::SetRateCaption(const Text& rate) {
    音乐播放外形框->标签4->SetCaption(rate);
}

void MainWindow::SetWindowCaption(const Text& caption) {
    setWindowTitle(TextToString(caption));
}

void MainWindow::SetStripText(const Text& text, double progress) {
    // When no sink is set, the text and progress are dropped.
    if (stripTextSink_) stripTextSink_(text, progress);
}

void MainWindow::SetCoverPicture(const Bytes& picture) {
    音乐播放外形框->图片框1->SetPicture(picture);
}

void MainWindow::ShowServiceUnreachable() {
    // Goes through ShowTimedTip, so it also gives 时钟2 its period.
    ShowTimedTip(ServiceUnreachableTip());
}

void MainWindow::SetProgressTimerPeriod(int ms) {
    times->SetPeriod(ms);
}

void MainWindow::SetFavouritesTimerPeriod(int ms) {
    收藏歌曲时钟->SetPeriod(ms);
}

void MainWindow::StartPlayingIndicator() {
    音乐播放外形框->图片框2->StartAnimation();
}

int MainWindow::VolumePosition() const {
    return 音乐播放外形框->滑块条1->Position();
}

int MainWindow::FavouriteRowCount() const {
    return 外形框2->收藏歌曲列表->RowCount();
}

Text MainWindow::FavouriteCell(int row, int column) const {
    return 外形框2->收藏歌曲列表->CellText(row, column);
}

QWidget* MainWindow::ControlNamed(const char* name) const {
    // findChild searches every descendant by objectName and returns the first match, or null when
    // none matches.
    return findChild<QWidget*>(QString::fromUtf8(name));
}

void MainWindow::SetVisible(const char* controlName, bool visible) {
    // An unknown name is ignored.
    if (QWidget* control = ControlNamed(controlName)) lumora::SetVisible(*control, visible);
}

bool MainWindow::IsVisible(const char* controlName) const {
    const QWidget* control = ControlNamed(controlName);
    // An unknown name reads as not visible; a found control reports its own flag, not whether the
    // window is shown.
    return control != nullptr && Visible(*control);
}

void MainWindow::SetEnabled(const char* controlName, bool enabled) {
    // Maps onto the control's own disabled flag, so disabling a parent here does not change what
    // its children report.
    if (QWidget* control = ControlNamed(controlName)) SetDisabled(*control, !enabled);
}

void MainWindow::SetChannelCaption(const Text& caption) {
    音乐播放外形框->标签5->SetCaption(caption);
}

int MainWindow::SettingsPanelLeft() const {
    return Left(*外形框1);
}

void MainWindow::SetSettingsPanelLeft(int left) {
    SetLeft(*外形框1, left);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // closed_ is set before closing is emitted, so handlers already see the window as closed; the
    // event is always accepted, so the close is never refused here.
    closed_ = true;
    emit closing();
    event->accept();
}

}  // namespace lumora
