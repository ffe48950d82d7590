/*
 * Keeps the caption exactly as set and paints it itself. A single line follows the label's
 * alignment across the contents rectangle; several lines are stacked one character height apart
 * from the top. QLabel's text mirrors the caption with normalised breaks, and a left press emits
 * leftPressed.
 */
#include "ui/Label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "platform/CodePage.h"

namespace lumora {

namespace {

// CR LF is replaced before a lone CR, so each CR LF gives one break rather than two; "a\r\nb\rc"
// gives three lines.
QStringList CaptionLines(const QString& caption) {
    QString text = caption;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

}  // namespace

Label::Label(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

Text Label::Caption() const {
    return StringToText(caption_);
}

void Label::SetCaption(const Text& caption) {
    SetCaptionString(TextToString(caption));
}

void Label::SetCaptionString(const QString& caption) {
    caption_ = caption;
    // QLabel's own text serves size hints and accessibility; painting is ours.
    setText(CaptionLines(caption).join(QLatin1Char('\n')));
    update();
}

void Label::mousePressEvent(QMouseEvent* event) {
    // Every press is accepted, whatever the button, so none reaches the frame beneath.
    event->accept();
    if (event->button() == Qt::LeftButton) emit leftPressed();
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect();
    const QStringList lines = CaptionLines(caption_);
    // Only a single line gets the full alignment, so vertical centring over the whole area applies
    // here alone.
    if (lines.size() == 1) {
        painter.drawText(area, static_cast<int>(alignment()), lines.first());
        return;
    }
    // Multi-line captions keep the form's line pitch: one character height per line, from the top.
    const int pitch = font().pixelSize() > 0 ? font().pixelSize() : fontMetrics().height();
    const int horizontal = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
    int top = area.top();
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), pitch),
                         horizontal | Qt::AlignVCenter | Qt::TextDontClip, line);
        top += pitch;
    }
}

}  // namespace lumora
