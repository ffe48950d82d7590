/*
 * Helpers the panels call while building the form: naming and placing a control, giving a label
 * its font and colours, and stacking siblings.
 */
#include "ui/FormStyle.h"

#include "platform/FontFaces.h"
#include "ui/Label.h"

namespace lumora {

void PlaceControl(QWidget& control, const QString& name, int x, int y, int width, int height) {
    control.setObjectName(name);
    control.setGeometry(x, y, width, height);
}

void StyleLabel(Label& label, const QString& face, int pixelSize, const QColor& text,
                const QColor& background) {
    label.setFont(DesignFont(face, pixelSize));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    label.setPalette(palette);
    // Without autoFillBackground the Window colour would not be painted, and the parent would show
    // through behind the text.
    label.setAutoFillBackground(true);
}

// Null entries are skipped, and the rest keep their relative order.
void StackInFormOrder(const QList<QWidget*>& formOrder) {
    // lower() sends each to the bottom in turn, so the last listed ends lowest.
    for (QWidget* control : formOrder)
        if (control) control->lower();
}

}  // namespace lumora
