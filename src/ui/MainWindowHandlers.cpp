// The handlers of the main window that open and close its panels, copy the song's details and
// toggle the window by hot key.
#include <QAbstractButton>

#include "platform/CodePage.h"
#include "service/CurrentSong.h"
#include "ui/ControlOps.h"
#include "ui/DropDownList.h"
#include "ui/FavouritesMenu.h"
#include "ui/FavouritesPanel.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/ReportList.h"
#include "ui/SettingsPanel.h"
#include "ui/SliderBar.h"

namespace lumora {

void MainWindow::ConnectHandlers() {
    PlayerView* view = 音乐播放外形框;
    connect(view->收藏按钮, &QAbstractButton::clicked, this, &MainWindow::On收藏按钮Clicked);
    connect(设置, &QAbstractButton::clicked, this, &MainWindow::On设置Clicked);
    connect(view->标签2, &Label::leftPressed, this, &MainWindow::On标签2LeftPressed);
    connect(view->图片框1, &PictureBox::leftPressed, this, &MainWindow::On图片框1LeftPressed);
    connect(view->标签5, &Label::leftPressed, this, &MainWindow::On标签5LeftPressed);
    connect(view, &ShapeFrame::leftPressed, this, &MainWindow::On音乐播放外形框LeftPressed);
    connect(view->标签1, &Label::leftPressed, this, &MainWindow::On标签1LeftPressed);
    connect(外形框2->收藏歌曲列表, &ReportList::rightButtonPressed, this,
            &MainWindow::On收藏歌曲列表RightPressed);
    connect(标签6, &Label::feedback, this, &MainWindow::On标签6Feedback);
}

void MainWindow::CloseSettingsPanel() {
    if (Left(*外形框1) != kSettingsOpenLeft) return;
    SetLeft(*外形框1, kSettingsClosedLeft);
    外形框1->hide();
}

void MainWindow::ResetChooser() {
    音乐播放外形框->滑块条1->hide();
    音乐播放外形框->组合框1->hide();
    音乐播放外形框->标签5->show();
}

void MainWindow::On收藏按钮Clicked() {
    SetWindowWidth(WindowWidth() == kNarrowWidth ? kWideWidth : kNarrowWidth);
}

void MainWindow::On设置Clicked() {
    音乐播放外形框->滑块条1->hide();
    if (Left(*外形框1) == kSettingsClosedLeft) {
        外形框1->show();
        SetLeft(*外形框1, kSettingsOpenLeft);
    } else {
        SetLeft(*外形框1, kSettingsClosedLeft);
        外形框1->hide();
    }
}

void MainWindow::On标签2LeftPressed() {
    ResetChooser();
    CloseSettingsPanel();
}

void MainWindow::On图片框1LeftPressed() {
    ResetChooser();
    外形框1->hide();  // the left edge stays where it is
}

void MainWindow::On标签5LeftPressed() {
    DropDownList* chooser = 音乐播放外形框->组合框1;
    if (chooser->isHidden()) {
        chooser->show();
        音乐播放外形框->标签5->hide();
    } else {
        chooser->hide();
        音乐播放外形框->标签5->show();
    }
    外形框1->hide();  // the left edge stays where it is
}

void MainWindow::On音乐播放外形框LeftPressed() {
    ResetChooser();
    外形框1->hide();
    if (Left(*外形框1) == kSettingsOpenLeft) SetLeft(*外形框1, kSettingsClosedLeft);
}

void MainWindow::On标签1LeftPressed() {
    ResetChooser();
    外形框1->hide();
    if (Left(*外形框1) == kSettingsClosedLeft) {
        PutOnClipboard(song_.title + " " + song_.artist);
        ShowTimedTip(Utf8ToText("歌曲信息已复制"));
    } else {
        SetLeft(*外形框1, kSettingsClosedLeft);  // nothing is copied
    }
}

void MainWindow::On收藏歌曲列表RightPressed(const QPoint& globalPosition) {
    菜单->PopupAt(globalPosition);
}

void MainWindow::On标签6Feedback(int id, int) {
    if (!hotKeyId_ || id != *hotKeyId_) return;
    ToggleByHotKey();
}

// A minimised window is out of sight as much as a hidden one: the key that is pressed to get it
// back must not hide it instead (and leave it minimised when shown again).
void MainWindow::ToggleByHotKey() {
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
        hotKeyToggle_ = 2;
    } else if (hotKeyToggle_ == 1) {
        show();
        hotKeyToggle_ = 2;
    } else {
        hide();
        hotKeyToggle_ = 1;
    }
}

}  // namespace lumora
