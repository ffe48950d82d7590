#include "lyrics/StripGeometry.h"

#include <QFontMetricsF>

namespace lumora {

QRect StripRect(const QRect& screen, const QRect& workArea, std::optional<int> width,
                std::optional<int> height) {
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

}  // namespace lumora
