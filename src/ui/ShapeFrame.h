#pragma once
// A shape frame of the form: a rectangle filled with one colour and optionally outlined, used for
// the panels and the progress bar. Presses on its own area stay with it; a left press is reported.

#include <QColor>
#include <QWidget>

namespace lumora {

class ShapeFrame : public QWidget {
    Q_OBJECT
public:
    explicit ShapeFrame(QWidget* parent = nullptr);

    QColor Fill() const { return fill_; }
    void SetFill(const QColor& fill);
    // One-pixel outline; an invalid colour (the default) draws none.
    QColor Border() const { return border_; }
    void SetBorder(const QColor& border);

signals:
    void leftPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_{Qt::white};
    QColor border_;
};

}  // namespace lumora
