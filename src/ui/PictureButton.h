#pragma once
// A picture button of the form: one SVG asset drawn to the button's size. Hovered it is drawn
// brighter, pressed shifted by a pixel, disabled faded. The hand cursor marks it when asked.
// Emits QAbstractButton::clicked.

#include <QAbstractButton>
#include <QString>

class QSvgRenderer;

namespace lumora {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    // `asset` is a file name under ":/assets/", e.g. "pause.svg".
    PictureButton(const QString& asset, bool handCursor, QWidget* parent = nullptr);

    QString Asset() const { return asset_; }
    // True when the asset was found and is a valid picture.
    bool HasPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString asset_;
    QSvgRenderer* renderer_;
};

}  // namespace lumora
