/*
 * Computes where the strip sits on a screen, where one line of text is centred in it, and which
 * part of a long line falls inside the strip plus a margin.
 */
#include "lyrics/StripGeometry.h"

#include <QFontMetricsF>

namespace lumora {

QRect StripRect(const QRect& screen, const QRect& workArea, std::optional<int> width,
                std::optional<int> height) {
    // Example: a 1920 x 1040 work area at top 0 on a screen at left 0, with no sizes, gives 1920 x
    // 150 at x 0, y 890.
    const int w = width.value_or(workArea.width());
    const int h = height.value_or(150);
    // Integer division truncates toward zero, as the placement asks.
    const int x = screen.left() + (workArea.width() - w) / 2;
    const int y = workArea.top() + workArea.height() - h;
    return QRect(x, y, w, h);
}

QRectF CentredTextBox(const QSizeF& strip, const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const qreal w = metrics.horizontalAdvance(text);
    const qreal h = metrics.height();
    return QRectF((strip.width() - w) / 2, (strip.height() - h) / 2, w, h);
}

TextRun VisibleRun(const QString& text, const QFont& font, qreal left, qreal stripWidth,
                   qreal margin) {
    const QFontMetricsF metrics(font);
    // A line lying wholly within the margins is returned whole, without measuring each character.
    if (left >= -margin && left + metrics.horizontalAdvance(text) <= stripWidth + margin)
        return {text, left};
    qsizetype first = -1;
    qsizetype end = 0;
    qreal firstLeft = left;
    qreal x = left;
    // Walks left to right, stopping once x passes the right edge plus the margin; the first
    // character whose right edge reaches the left margin starts the run.
    for (qsizetype i = 0; i < text.size() && x <= stripWidth + margin;) {
        // A character outside the basic plane is a surrogate pair: measured and kept whole.
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const qreal advance = metrics.horizontalAdvance(text.mid(i, length));
        if (first < 0 && x + advance >= -margin) {
            first = i;
            firstLeft = x;
        }
        x += advance;
        i += length;
        end = i;
    }
    // No character reaches the visible band: an empty run at the given left.
    if (first < 0) return {QString(), left};
    return {text.mid(first, end - first), firstLeft};
}

}  // namespace lumora
