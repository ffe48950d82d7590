#pragma once
// The control operations every part of the program uses on the window's controls, as plain
// functions over Qt widgets: captions as program text, visibility and disabled state as the
// control's own flags (a control can be "shown" while its window is hidden), left edge and width in
// pixels of the parent's client area, and the clipboard.

#include <QWidget>

#include "text/Text.h"

class QAbstractButton;
class QGroupBox;

namespace lumora {

bool Visible(const QWidget& control);  // the control's own flag, whatever its parents do
void SetVisible(QWidget& control, bool visible);
bool Disabled(const QWidget& control);  // disabled by itself, not through a parent
void SetDisabled(QWidget& control, bool disabled);

int Left(const QWidget& control);
void SetLeft(QWidget& control, int left);  // keeps top, width and height
int Width(const QWidget& control);
void SetWidth(QWidget& control, int width);  // keeps the place and height; negative counts as 0

Text Caption(const QAbstractButton& control);  // buttons and check boxes
void SetCaption(QAbstractButton& control, const Text& caption);
Text Caption(const QGroupBox& control);
void SetCaption(QGroupBox& control, const Text& caption);

// The system clipboard's text.
void PutOnClipboard(const Text& text);
Text ClipboardText();

}  // namespace lumora
