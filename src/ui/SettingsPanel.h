#pragma once
// The lyrics settings panel 外形框1: font face, size and style, the two text colours, the
// outline colour and the gradient kind of the desktop lyrics, and the button 设置2 that applies
// them. The window opens it by moving its left edge to 182 and closes it by moving it to 430.
// Its controls are public members named as in the form.

#include "ui/ShapeFrame.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace lumora {

class ColourPicker;
class DropDownList;
class Label;

class SettingsPanel : public ShapeFrame {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);

    // In form order.
    QPushButton* 设置2;         // apply and save
    QGroupBox* 设置分组框1;     // "歌词设置"
    ColourPicker* 颜色选择器3;  // outline colour
    ColourPicker* 颜色选择器1;  // text colour 1
    ColourPicker* 颜色选择器2;  // text colour 2
    DropDownList* 文字渐变;     // gradient kind = selected index
    Label* 设置标签2;
    QCheckBox* 字体下划线;
    QCheckBox* 字体倾斜;
    QCheckBox* 字体加粗;
    DropDownList* 字体大小;  // item texts are pixel sizes
    DropDownList* 字体型号;  // item texts are font faces
    Label* 设置标签;
};

}  // namespace lumora
