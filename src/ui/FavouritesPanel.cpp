/*
 * Builds the favourites panel: a white frame with a light grey border holding a titled group box
 * and an eight-column report list.
 */
#include "ui/FavouritesPanel.h"

#include <QGroupBox>

#include "platform/CodePage.h"
#include "platform/FontFaces.h"
#include "ui/ReportList.h"

namespace lumora {

FavouritesPanel::FavouritesPanel(QWidget* parent) : ShapeFrame(parent) {
    SetFill(Qt::white);
    SetBorder(QColor(0xDA, 0xDA, 0xDA));

    设置分组框2 = new QGroupBox(QStringLiteral("收藏列表"), this);
    设置分组框2->setObjectName(QStringLiteral("设置分组框2"));
    设置分组框2->setGeometry(11, 8, 208, 197);

    收藏歌曲列表 = new ReportList(设置分组框2);
    收藏歌曲列表->setObjectName(QStringLiteral("收藏歌曲列表"));
    收藏歌曲列表->setGeometry(4, 17, 199, 170);
    收藏歌曲列表->setFont(DesignFont(QStringLiteral("微软雅黑"), 12));
    // Column order matters: the two visible columns come first, then six zero-width columns titled
    // 1 to 6 that hold data out of sight, read by column index through FavouriteCell.
    收藏歌曲列表->AppendColumn(Utf8ToText("歌曲名称"), 90);
    收藏歌曲列表->AppendColumn(Utf8ToText("歌手名称"), 90, Qt::AlignHCenter);
    for (const char* title : {"1", "2", "3", "4", "5", "6"})
        收藏歌曲列表->AppendColumn(Text(title), 0);
}

}  // namespace lumora
