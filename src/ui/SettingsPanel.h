#pragma once
// The lyrics settings panel 外形框1: font face, size and style, the two text colours, the
// outline colour and the gradient kind of the desktop lyrics, and the button 设置2 that applies
// them. The window opens it by moving its left edge to 182 and closes it by moving it to 430.
// Its controls are public members named as in the form; the lyrics style settings reach them
// through StylePanelView.

#include "lyrics/StylePanelView.h"
#include "service/QueueView.h"
#include "ui/ShapeFrame.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace lumora {

class ColourPicker;
class DropDownList;
class Label;

class SettingsPanel : public ShapeFrame, public StylePanelView {
    Q_OBJECT
public:
    static constexpr int kClosedLeft = kSettingsClosedLeft;

    explicit SettingsPanel(QWidget* parent = nullptr);

    // StylePanelView
    int SelectedIndex(StyleControl list) const override;
    void SetSelectedIndex(StyleControl list, int index) override;
    Text SelectedItemText(StyleControl list) const override;
    bool IsChecked(StyleControl box) const override;
    void SetChecked(StyleControl box, bool checked) override;
    int Colour(StyleControl picker) const override;
    void SetColour(StyleControl picker, int reference) override;
    void ClosePanel() override;  // left edge 430, hidden

    // The controls that take input (lists, check boxes, colour pickers, 设置2), in form order.
    QList<QWidget*> InputControls() const;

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

private:
    DropDownList* List(StyleControl list) const;
    QCheckBox* Box(StyleControl box) const;
    ColourPicker* Picker(StyleControl picker) const;
};

}  // namespace lumora
