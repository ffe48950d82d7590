#pragma once
// The popup menu "菜单" of the favourites list, with the items "随机播放", "删除选中" and
// "清空全部". Each item reports through its QAction::triggered.

#include <QMenu>
#include <QPoint>

namespace lumora {

class FavouritesMenu : public QMenu {
    Q_OBJECT
public:
    explicit FavouritesMenu(QWidget* parent = nullptr);

    // Pops the menu up at `globalPosition` (screen pixels) and returns at once.
    void PopupAt(const QPoint& globalPosition);

    QAction* const randomPlay;      // "随机播放"
    QAction* const deleteSelected;  // "删除选中"
    QAction* const clearAll;        // "清空全部"
};

}  // namespace lumora
