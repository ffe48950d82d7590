#pragma once
// The favourites panel 外形框2, right of the player view: the group box 设置分组框2 with the
// list 收藏歌曲列表 (8 columns: "歌曲名称" and "歌手名称" in sight, six data columns of width 0).
// It comes into sight when the window is widened to 658. Controls are public members.

#include "ui/ShapeFrame.h"

class QGroupBox;

namespace lumora {

class ReportList;

class FavouritesPanel : public ShapeFrame {
    Q_OBJECT
public:
    explicit FavouritesPanel(QWidget* parent = nullptr);

    QGroupBox* 设置分组框2;  // "收藏列表", later with the count
    ReportList* 收藏歌曲列表;
};

}  // namespace lumora
