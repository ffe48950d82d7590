#pragma once
// A picture box of the form. Its picture is the bytes of an image file (JPEG or PNG); bytes that
// are empty or decode to no picture show the box's default picture instead, so a failed cover
// download leaves the default cover in sight. Pictures larger than the box are scaled down to fit
// (aspect kept), smaller ones keep their size; either way centred. A large picture is kept decoded
// at the size it is drawn, not in full (decoded again from its bytes when the box is resized). A
// box may also hold animation frames, shown in turn while its animation runs and in place of the
// default picture. Presses stay with the box; a left press is reported.

#include <QImage>
#include <QList>
#include <QWidget>

#include "text/Text.h"

class QTimer;

namespace lumora {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The bytes last set, as given (also when they hold no picture).
    Bytes Picture() const { return bytes_; }
    void SetPicture(const Bytes& bytes);
    // True when the picture bytes decoded to a picture that is now shown.
    bool HasPicture() const { return !picture_.isNull(); }

    void SetDefaultPicture(const QImage& picture);
    QImage DefaultPicture() const { return default_; }

    // Frames shown in turn, `frameMs` apart, while the animation runs; the first when it is idle.
    void SetAnimationFrames(const QList<QImage>& frames, int frameMs);
    void StartAnimation();  // no effect while running or without frames
    void StopAnimation();   // keeps the frame in sight
    bool IsAnimating() const;
    int CurrentFrame() const { return frame_; }

    // What the box shows now: the picture, else the current frame, else the default picture.
    QImage ShownImage() const;

signals:
    void leftPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void NextFrame();
    // Decodes bytes_ into picture_, scaled down to the box's device pixels when larger.
    void DecodeToFit();

    Bytes bytes_;
    QImage picture_;
    QImage default_;
    QList<QImage> frames_;
    int frame_ = 0;
    QTimer* animation_;
};

}  // namespace lumora
