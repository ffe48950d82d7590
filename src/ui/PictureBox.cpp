/*
 * Shows one image centred in the box: the set picture first, else the current animation frame,
 * else the default image. The picture is decoded from its bytes and scaled down to the box's
 * device pixels, and it is decoded again on each resize. A timer steps through the frames. A left
 * press emits leftPressed.
 */
#include "ui/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "platform/PictureDecoder.h"

namespace lumora {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), animation_(new QTimer(this)) {
    connect(animation_, &QTimer::timeout, this, &PictureBox::NextFrame);
}

void PictureBox::SetPicture(const Bytes& bytes) {
    bytes_ = bytes;
    DecodeToFit();
    update();
}

void PictureBox::DecodeToFit() {
    // Decodes from the kept bytes each time, so growing the box after a shrink rescales from the
    // full image, not the smaller copy. For example, 500 x 500 in a 70 x 70 box at ratio 2 becomes
    // 140 x 140.
    picture_ = bytes_.isEmpty() ? QImage() : DecodePicture(bytes_);
    // A cover of 500 x 500 is 1 MB decoded and would be scaled down again at every repaint of
    // a 70 x 70 box: it is kept at the size it is drawn.
    const QSize pixels = size() * devicePixelRatioF();
    if (picture_.isNull() || pixels.isEmpty()) return;
    if (picture_.width() > pixels.width() || picture_.height() > pixels.height())
        picture_ = picture_.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!picture_.isNull()) DecodeToFit();
}

void PictureBox::SetDefaultPicture(const QImage& picture) {
    default_ = picture;
    update();
}

void PictureBox::SetAnimationFrames(const QList<QImage>& frames, int frameMs) {
    frames_ = frames;
    frame_ = 0;
    // A period of zero or less falls back to 100 ms.
    animation_->setInterval(frameMs > 0 ? frameMs : 100);
    if (frames_.isEmpty()) animation_->stop();
    update();
}

void PictureBox::StartAnimation() {
    // A single frame never changes, so the timer only runs with two or more.
    if (frames_.size() > 1 && !animation_->isActive()) animation_->start();
}

void PictureBox::StopAnimation() {
    animation_->stop();
}

bool PictureBox::IsAnimating() const {
    return animation_->isActive();
}

QImage PictureBox::ShownImage() const {
    if (!picture_.isNull()) return picture_;
    if (!frames_.isEmpty()) return frames_.at(frame_);
    return default_;
}

void PictureBox::NextFrame() {
    if (frames_.isEmpty()) return;
    // Wraps around: with 3 frames, frame 2 is followed by frame 0.
    frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
    update();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // Accepted so that the press does not also reach the parent widget.
    event->accept();
    if (event->button() == Qt::LeftButton) emit leftPressed();
}

void PictureBox::paintEvent(QPaintEvent*) {
    const QImage image = ShownImage();
    if (image.isNull() || width() <= 0 || height() <= 0) return;
    QSize size = image.size();
    // Smaller images are drawn at their own size and never enlarged.
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

}  // namespace lumora
