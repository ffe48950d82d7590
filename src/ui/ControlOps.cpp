/*
 * Thin wrappers used on the window's controls: they read and set a widget's own visibility and
 * disabled flag, its left edge and width, and button or group box captions, plus the system
 * clipboard's text. Captions and clipboard text pass through StringToText and TextToString, so
 * callers deal only in program text.
 */
#include "ui/ControlOps.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>

#include "platform/CodePage.h"

namespace lumora {

bool Visible(const QWidget& control) {
    // isHidden reads only the control's own flag, so a control set visible inside a hidden window
    // still reads true here, unlike isVisible.
    return !control.isHidden();
}

void SetVisible(QWidget& control, bool visible) {
    control.setVisible(visible);
}

bool Disabled(const QWidget& control) {
    // WA_ForceDisabled is set only when the control itself was disabled, so a control disabled
    // only through a disabled parent reads false.
    return control.testAttribute(Qt::WA_ForceDisabled);
}

void SetDisabled(QWidget& control, bool disabled) {
    control.setDisabled(disabled);
}

int Left(const QWidget& control) {
    return control.x();
}

void SetLeft(QWidget& control, int left) {
    control.move(left, control.y());
}

int Width(const QWidget& control) {
    return control.width();
}

void SetWidth(QWidget& control, int width) {
    // A negative width becomes 0; for example, SetWidth(c, -5) gives a zero width with the height
    // kept.
    control.resize(width > 0 ? width : 0, control.height());
}

Text Caption(const QAbstractButton& control) {
    return StringToText(control.text());
}

void SetCaption(QAbstractButton& control, const Text& caption) {
    control.setText(TextToString(caption));
}

Text Caption(const QGroupBox& control) {
    return StringToText(control.title());
}

void SetCaption(QGroupBox& control, const Text& caption) {
    control.setTitle(TextToString(caption));
}

void PutOnClipboard(const Text& text) {
    // When no clipboard is available, the text is dropped without notice.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(TextToString(text));
}

Text ClipboardText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Empty text when there is no clipboard, matching the drop in PutOnClipboard.
    return clipboard ? StringToText(clipboard->text()) : Text();
}

}  // namespace lumora
