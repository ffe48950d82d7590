#pragma once
// A label of the form. Its caption is program text; CR LF (or LF) breaks lines, and lines are one
// character height apart, as the form lays out its multi-line labels. Presses on it stay with it
// (the frame beneath does not see them); a left press is reported. It also relays "feedback"
// events, through which the hot key reaches the window.

#include <QLabel>
#include <QString>

#include "text/Text.h"

namespace lumora {

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    Text Caption() const;
    void SetCaption(const Text& caption);
    // The caption as Qt text, exactly as set (line breaks included).
    QString CaptionString() const { return caption_; }
    void SetCaptionString(const QString& caption);

    // Fires the feedback event with two integer arguments.
    void Feedback(int first, int second) { emit feedback(first, second); }

signals:
    void leftPressed();
    void feedback(int first, int second);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

}  // namespace lumora
