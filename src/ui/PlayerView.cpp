/*
 * Builds the player view as a white frame with a grey border holding twenty controls. Make
 * constructs each control with the view as its last constructor argument and hands it to
 * PlaceControl with its form name and rectangle. After creation the constructor sets the default
 * cover, the indicator frames and the chooser items, hides the controls that start unseen, and
 * stacks everything in form order.
 */
#include "ui/PlayerView.h"

#include <QStringList>
#include <utility>

#include "platform/FontFaces.h"
#include "ui/Assets.h"
#include "ui/DropDownList.h"
#include "ui/FormStyle.h"
#include "ui/Label.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/SliderBar.h"

namespace lumora {

namespace {

// One face for every label and for the chooser font.
const QString kLabelFace = QStringLiteral("微软雅黑");

// The forwarded arguments come before the parent, so each Control must accept the parent as its
// final constructor argument.
template <typename Control, typename... Args>
Control* Make(QWidget* parent, const char* name, int x, int y, int width, int height,
              Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)..., parent);
    PlaceControl(*control, QString::fromUtf8(name), x, y, width, height);
    return control;
}

PictureButton* MakeButton(QWidget* parent, const char* name, int x, int y, int width, int height,
                          const char* asset, bool handCursor) {
    return Make<PictureButton>(parent, name, x, y, width, height, QString::fromUtf8(asset),
                               handCursor);
}

// Styling comes before the caption is set; the colour arrives as a QRgb.
Label* MakeLabel(QWidget* parent, const char* name, int x, int y, int width, int height,
                 const char* caption, int pixelSize, QRgb colour) {
    Label* label = Make<Label>(parent, name, x, y, width, height);
    StyleLabel(*label, kLabelFace, pixelSize, QColor::fromRgb(colour));
    label->SetCaptionString(QString::fromUtf8(caption));
    return label;
}

// A plain filled rectangle, used for the two progress bars.
ShapeFrame* MakeBar(QWidget* parent, const char* name, int x, int y, int width, int height,
                    QRgb fill) {
    ShapeFrame* bar = Make<ShapeFrame>(parent, name, x, y, width, height);
    bar->SetFill(QColor::fromRgb(fill));
    return bar;
}

}  // namespace

// Forty-five entries in chooser order: headings sit at positions 0, 12, 21, 30 and 39, each
// followed by its channels. An item's position here is its index in the chooser.
QStringList ChannelChooserItems() {
    return {
        QStringLiteral("-推荐频道-"), QStringLiteral("热歌"),     QStringLiteral("KTV金曲"),
        QStringLiteral("成名曲"),     QStringLiteral("网络歌曲"), QStringLiteral("随便听听"),
        QStringLiteral("billboard"),  QStringLiteral("开车"),     QStringLiteral("影视"),
        QStringLiteral("温暖冬日"),   QStringLiteral("漫步春天"), QStringLiteral("秋日私语"),
        QStringLiteral("-时光频道-"), QStringLiteral("经典老歌"), QStringLiteral("80后"),
        QStringLiteral("90后"),       QStringLiteral("火爆新歌"), QStringLiteral("夜店"),
        QStringLiteral("70后"),       QStringLiteral("儿歌"),     QStringLiteral("旅行"),
        QStringLiteral("-风格频道-"), QStringLiteral("流行"),     QStringLiteral("DJ舞曲"),
        QStringLiteral("轻音乐"),     QStringLiteral("小清新"),   QStringLiteral("摇滚"),
        QStringLiteral("电影"),       QStringLiteral("中国风"),   QStringLiteral("民谣"),
        QStringLiteral("-心情频道-"), QStringLiteral("欢快旋律"), QStringLiteral("舒缓节奏"),
        QStringLiteral("伤感"),       QStringLiteral("轻松假日"), QStringLiteral("慵懒午后"),
        QStringLiteral("甜蜜感受"),   QStringLiteral("寂寞"),     QStringLiteral("单身情歌"),
        QStringLiteral("-语种频道-"), QStringLiteral("华语"),     QStringLiteral("欧美"),
        QStringLiteral("日语"),       QStringLiteral("韩语"),     QStringLiteral("粤语"),
    };
}

PlayerView::PlayerView(QWidget* parent) : ShapeFrame(parent) {
    SetFill(Qt::white);
    SetBorder(QColor(0xDA, 0xDA, 0xDA));

    // 红心歌曲 and 收藏歌曲 share the rectangle 39, 156, 30 × 30; both start hidden.
    红心歌曲 = MakeButton(this, "红心歌曲", 39, 156, 30, 30, "heart-filled.svg", true);
    收藏歌曲 = MakeButton(this, "收藏歌曲", 39, 156, 30, 30, "heart-outline.svg", true);
    收藏按钮 = MakeButton(this, "收藏按钮", 430, 81, 12, 40, "favourites-tab.svg", false);
    相似歌曲 = MakeButton(this, "相似歌曲", 272, 157, 30, 30, "similar.svg", true);
    滑块条1 = Make<SliderBar>(this, "滑块条1", 136, 120, 112, 19);
    图片框2 = Make<PictureBox>(this, "图片框2", 32, 17, 20, 20);
    歌词显示 = MakeButton(this, "歌词显示", 226, 120, 20, 19, "lyrics.svg", true);
    // 标签5 covers the area where the hidden chooser 组合框1 sits, at 56, 18.
    标签5 = MakeLabel(this, "标签5", 55, 15, 225, 24, "热门", 14, 0x2F9842);
    音量 = MakeButton(this, "音量", 111, 118, 20, 20, "volume.svg", true);
    标签4 = MakeLabel(this, "标签4", 163, 120, 56, 20, "128kbs", 12, 0x919191);
    提示 = MakeLabel(this, "提示", 36, 188, 144, 20, "LumoraV1.0", 12, 0x919191);
    下一曲 = MakeButton(this, "下一曲", 379, 157, 30, 30, "next.svg", true);
    暂停按钮 = MakeButton(this, "暂停按钮", 326, 157, 30, 30, "pause.svg", true);
    组合框1 = Make<DropDownList>(this, "组合框1", 56, 18, 99, 20);
    标签3 = MakeLabel(this, "标签3", 35, 119, 80, 20, "00:00/00:00", 12, 0x919191);
    // The played part starts at width 0 on the same origin as the 390-wide grey track, and is
    // stacked above it.
    进度条_绿 = MakeBar(this, "进度条_绿", 36, 142, 0, 3, 0x1AD598);
    进度条_灰 = MakeBar(this, "进度条_灰", 36, 142, 390, 3, 0xECECEC);
    标签2 = MakeLabel(this, "标签2", 34, 86, 263, 24, "当前暂无歌词", 14, 0x808080);
    标签1 = MakeLabel(this, "标签1", 34, 41, 263, 46, "Lumora", 21, 0x030303);
    图片框1 = Make<PictureBox>(this, "图片框1", 306, 16, 120, 120);

    图片框1->SetDefaultPicture(DefaultCoverPicture());
    // 图片框2 shows the first frame until its animation is started.
    图片框2->SetAnimationFrames(PlayingIndicatorFrames(), kPlayingIndicatorFrameMs);
    标签5->setCursor(Qt::PointingHandCursor);
    for (const QString& item : ChannelChooserItems())
        组合框1->addItem(item);
    // Index -1 leaves the chooser with no current item.
    组合框1->setCurrentIndex(-1);
    组合框1->setFont(DesignFont(kLabelFace, 12));

    // These five controls exist from the start but stay hidden until other code shows them.
    红心歌曲->hide();
    收藏歌曲->hide();
    相似歌曲->hide();
    滑块条1->hide();
    组合框1->hide();

    // The list matches the declaration order of the header, earlier above later, so 红心歌曲 lies
    // above 收藏歌曲 and 进度条_绿 above 进度条_灰.
    StackInFormOrder({红心歌曲, 收藏歌曲,  收藏按钮,  相似歌曲, 滑块条1, 图片框2,  歌词显示,
                      标签5,    音量,      标签4,     提示,     下一曲,  暂停按钮, 组合框1,
                      标签3,    进度条_绿, 进度条_灰, 标签2,    标签1,   图片框1});
}

}  // namespace lumora
