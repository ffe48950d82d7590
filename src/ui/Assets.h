#pragma once
// The window's pictures, drawn for this program as SVG and compiled in as Qt resources under
// ":/assets/". UI thread only (QtSvg).

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace lumora {

// Resource path of an asset by file name, e.g. AssetPath("pause.svg") == ":/assets/pause.svg".
QString AssetPath(const QString& fileName);

// The asset rendered into a transparent image of `width` x `height` pixels; null when the asset
// is missing or not a valid SVG.
QImage RenderAsset(const QString& fileName, int width, int height);

// The 70 x 70 picture a cover box shows while it has no picture of its own.
QImage DefaultCoverPicture();

// The frames of the playing indicator, 20 x 20 each, in playing order.
QList<QImage> PlayingIndicatorFrames();
inline constexpr int kPlayingIndicatorFrameMs = 120;

// The window's icon, drawn at 16, 32 and 48 pixels.
QIcon WindowIcon();

}  // namespace lumora
