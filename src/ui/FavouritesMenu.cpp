/*
 * Builds the favourites popup menu; its three actions are added in member declaration order
 * through the initialisers.
 */
#include "ui/FavouritesMenu.h"

namespace lumora {

FavouritesMenu::FavouritesMenu(QWidget* parent)
    : QMenu(QStringLiteral("菜单"), parent),
      randomPlay(addAction(QStringLiteral("随机播放"))),
      deleteSelected(addAction(QStringLiteral("删除选中"))),
      clearAll(addAction(QStringLiteral("清空全部"))) {
    setObjectName(QStringLiteral("菜单"));
}

void FavouritesMenu::PopupAt(const QPoint& globalPosition) {
    // popup returns at once, unlike exec.
    popup(globalPosition);
}

}  // namespace lumora
