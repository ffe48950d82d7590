#pragma once
// Small steps shared by the panels while they build the form: place a control, give a label its
// font and colours, stack siblings the way the form lists them.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace lumora {

class Label;

// Names the control (objectName) and puts it at x, y with the given size in its parent.
void PlaceControl(QWidget& control, const QString& name, int x, int y, int width, int height);

// Face at a character height in pixels, normal weight; `text` colour on `background`.
void StyleLabel(Label& label, const QString& face, int pixelSize, const QColor& text,
                const QColor& background = Qt::white);

// Stacks siblings so that each lies above those listed after it: the form's first control is on
// top, which lets buttons sit on the player view and the settings panel slide over it.
void StackInFormOrder(const QList<QWidget*>& formOrder);

}  // namespace lumora
