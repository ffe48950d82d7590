#pragma once
// The player view 音乐播放外形框: channel name and chooser, playing indicator, cover, title,
// lyric line, time and progress, volume, the heart and transport buttons and the tip line. Its
// controls are public members named as in the form, so every handler of the program reaches them.

#include "ui/ShapeFrame.h"

namespace lumora {

class DropDownList;
class Label;
class PictureBox;
class PictureButton;
class SliderBar;

class PlayerView : public ShapeFrame {
    Q_OBJECT
public:
    explicit PlayerView(QWidget* parent = nullptr);

    // In form order; the earlier lies above the later where they overlap.
    PictureButton* 红心歌曲;  // the playing song is a favourite
    PictureButton* 收藏歌曲;  // add the playing song to the favourites
    PictureButton* 收藏按钮;  // the favourites tab
    PictureButton* 相似歌曲;  // never shown
    SliderBar* 滑块条1;       // volume
    PictureBox* 图片框2;      // playing indicator
    PictureButton* 歌词显示;  // desktop lyrics on or off
    Label* 标签5;             // channel name
    PictureButton* 音量;
    Label* 标签4;  // bitrate
    Label* 提示;   // tip line
    PictureButton* 下一曲;
    PictureButton* 暂停按钮;
    DropDownList* 组合框1;  // channel chooser
    Label* 标签3;           // time
    ShapeFrame* 进度条_绿;  // progress, played part
    ShapeFrame* 进度条_灰;  // progress track
    Label* 标签2;           // lyric line and album
    Label* 标签1;           // title
    PictureBox* 图片框1;    // cover
};

// The items of the channel chooser, in order: five group headings ("-推荐频道-" ...) and the 40
// channels under them.
QStringList ChannelChooserItems();

}  // namespace lumora
