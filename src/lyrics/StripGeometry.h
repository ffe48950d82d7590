#pragma once
// Where the desktop lyrics strip goes and where its line of text sits in it: pure geometry,
// no window involved.

#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>

namespace lumora {

// The strip's rectangle on a screen with the given geometry and work area: `width` (default
// the work area's width) by `height` (default 150), at the bottom of the work area and centred
// on the work area's width, counted from the screen's left edge (the work area's own left
// offset is not added, so a task bar on the left leaves the strip at the screen's edge).
QRect StripRect(const QRect& screen, const QRect& workArea, std::optional<int> width = {},
                std::optional<int> height = {});

// The box the one line `text` takes in `font` (its advance width by the font's line height),
// centred both ways in a strip of `strip` size. The line's baseline lies at the box's top plus
// the font's ascent.
QRectF CentredTextBox(const QSizeF& strip, const QFont& font, const QString& text);

// A piece of a line and the x of its left end.
struct TextRun {
    QString text;
    qreal left = 0;
};

// The characters of `text`, laid out in `font` from x = `left`, that can reach a strip
// `stripWidth` wide when glyphs may spill `margin` pixels beyond their advance (overhang,
// outline, shadow). The whole line when it fits; for a longer line only the run that shows,
// so that laying out a line costs no more than a strip's width of glyphs however long it is.
TextRun VisibleRun(const QString& text, const QFont& font, qreal left, qreal stripWidth,
                   qreal margin);

}  // namespace lumora
