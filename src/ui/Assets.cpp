/*
 * Draws the compiled-in SVG assets into images: RenderAsset does all the drawing and the other
 * functions call it at fixed sizes.
 */
#include "ui/Assets.h"

#include <QPainter>
#include <QSvgRenderer>

namespace lumora {

namespace {

constexpr int kIndicatorFrames = 8;
constexpr int kIndicatorSide = 20;

}  // namespace

QString AssetPath(const QString& fileName) {
    return QStringLiteral(":/assets/") + fileName;
}

QImage RenderAsset(const QString& fileName, int width, int height) {
    QSvgRenderer renderer(AssetPath(fileName));
    // A missing or invalid asset, or a non-positive size, gives a null image.
    if (!renderer.isValid() || width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent so areas the SVG leaves unpainted stay see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    return image;
}

QImage DefaultCoverPicture() {
    return RenderAsset(QStringLiteral("cover.svg"), 70, 70);
}

QList<QImage> PlayingIndicatorFrames() {
    // One strip of frames side by side, cut into cells.
    const QImage strip = RenderAsset(QStringLiteral("playing.svg"),
                                     kIndicatorFrames * kIndicatorSide, kIndicatorSide);
    QList<QImage> frames;
    if (strip.isNull()) return frames;
    // The strip is 160 x 20; cell i is cut from x = 20 * i, giving eight 20 x 20 frames.
    for (int i = 0; i < kIndicatorFrames; ++i)
        frames << strip.copy(i * kIndicatorSide, 0, kIndicatorSide, kIndicatorSide);
    return frames;
}

QIcon WindowIcon() {
    QIcon icon;
    for (int side : {16, 32, 48}) {
        const QImage image = RenderAsset(QStringLiteral("icon.svg"), side, side);
        // A size that fails to render is left out, so the icon is empty when the asset is missing.
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace lumora
