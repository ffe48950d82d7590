/*
 * Builds the lyrics settings panel out of form-placed controls and maps each StyleControl value
 * onto the member that holds it. The three lookup functions (List, Box and Picker) turn an enum
 * value into a drop-down list, a check box or a colour picker, or into nullptr when the value
 * names a different kind. The StylePanelView getters and setters go through those lookups, so a
 * value of the wrong kind reads as -1, false, 0 or empty text and changes nothing when written.
 */
#include "ui/SettingsPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "ui/ColourPicker.h"
#include "ui/ControlOps.h"
#include "ui/DropDownList.h"
#include "ui/FormStyle.h"
#include "ui/Label.h"

namespace lumora {

namespace {

// Creates the control as a child of `parent`, then places it with its object name and its
// rectangle, which is given in the parent's coordinates.
template <typename Control>
Control* Make(QWidget* parent, const char* name, int x, int y, int width, int height) {
    auto* control = new Control(parent);
    PlaceControl(*control, QString::fromUtf8(name), x, y, width, height);
    return control;
}

DropDownList* MakeList(QWidget* parent, const char* name, int x, int y, int width, int height,
                       const QStringList& items, int selected) {
    auto* list = Make<DropDownList>(parent, name, x, y, width, height);
    list->addItems(items);
    // The list's items are added first, so that the selected index refers to an item that exists.
    list->SetSelectedIndex(selected);
    return list;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, int x, int y, int width, int height,
                     bool checked) {
    auto* box = Make<QCheckBox>(parent, name, x, y, width, height);
    // A check box's caption is the same text as its object name.
    box->setText(QString::fromUtf8(name));
    box->setChecked(checked);
    return box;
}

Label* MakeLabel(QWidget* parent, const char* name, int x, int y, int width, int height,
                 const char* caption) {
    // The text is aligned to the top left, so the caption's rows start at the label's top edge.
    auto* label = Make<Label>(parent, name, x, y, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->SetCaptionString(QString::fromUtf8(caption));
    return label;
}

}  // namespace

SettingsPanel::SettingsPanel(QWidget* parent) : ShapeFrame(parent) {
    SetFill(Qt::white);
    SetBorder(QColor(0xDA, 0xDA, 0xDA));

    // The button and the group box are placed in the panel's own coordinates.
    设置2 = Make<QPushButton>(this, "设置2", 165, 160, 69, 35);
    设置2->setText(QStringLiteral("设置"));
    设置分组框1 = Make<QGroupBox>(this, "设置分组框1", 8, 11, 234, 197);
    设置分组框1->setTitle(QStringLiteral("歌词设置"));

    // Every control from here on is a child of the group box and is placed in its coordinates.
    QGroupBox* group = 设置分组框1;
    颜色选择器3 = Make<ColourPicker>(group, "颜色选择器3", 69, 138, 50, 20);
    颜色选择器1 = Make<ColourPicker>(group, "颜色选择器1", 69, 114, 50, 20);
    颜色选择器2 = Make<ColourPicker>(group, "颜色选择器2", 125, 114, 50, 20);
    // The gradient list starts at index 1, the second of its three items.
    文字渐变 = MakeList(
        group, "文字渐变", 69, 162, 83, 20,
        {QStringLiteral("无渐变"), QStringLiteral("两色渐变"), QStringLiteral("三色渐变")}, 1);
    // Each row of the caption is followed by a blank line, which spaces the captions down the
    // label.
    设置标签2 = MakeLabel(group, "设置标签2", 8, 116, 64, 64,
                          "文字颜色：\r\n\r\n文字边框：\r\n\r\n文字渐变：\r\n\r\n"
                          "高亮颜色：\r\n\r\n高亮边框：\r\n\r\n高亮渐变：");
    字体下划线 = MakeCheck(group, "字体下划线", 72, 90, 85, 20, false);
    字体倾斜 = MakeCheck(group, "字体倾斜", 150, 67, 76, 20, false);
    字体加粗 = MakeCheck(group, "字体加粗", 72, 67, 72, 20, true);
    // The size list also starts at index 1, the second item.
    字体大小 = MakeList(group, "字体大小", 72, 43, 140, 20,
                        {QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("45"),
                         QStringLiteral("50"), QStringLiteral("55"), QStringLiteral("60")},
                        1);
    // The font list starts at index 1, its second face.
    字体型号 =
        MakeList(group, "字体型号", 72, 19, 140, 20,
                 {QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("微软雅黑")}, 1);
    设置标签 = MakeLabel(group, "设置标签", 8, 20, 80, 72,
                         "字体名称：\r\n\r\n字体大小：\r\n\r\n字体样式：");

    // The pickers get their starting colours once every control exists.
    颜色选择器1->SetColour(255);
    颜色选择器2->SetColour(65535);
    颜色选择器3->SetColour(0);

    // Stacking order is set separately for the panel's direct children and for the group's
    // children, because each call orders siblings of one parent.
    StackInFormOrder({设置2, 设置分组框1});
    StackInFormOrder({颜色选择器3, 颜色选择器1, 颜色选择器2, 文字渐变, 设置标签2, 字体下划线,
                      字体倾斜, 字体加粗, 字体大小, 字体型号, 设置标签});
}

// A control that is not of the kind asked for is a programming error; it yields nullptr and
// every operation on it does nothing.
DropDownList* SettingsPanel::List(StyleControl list) const {
    // Only the three list values map to a list; every other StyleControl value gives nullptr.
    switch (list) {
        case StyleControl::字体型号:
            return 字体型号;
        case StyleControl::字体大小:
            return 字体大小;
        case StyleControl::文字渐变:
            return 文字渐变;
        default:
            return nullptr;
    }
}

QCheckBox* SettingsPanel::Box(StyleControl box) const {
    switch (box) {
        case StyleControl::字体加粗:
            return 字体加粗;
        case StyleControl::字体倾斜:
            return 字体倾斜;
        case StyleControl::字体下划线:
            return 字体下划线;
        default:
            return nullptr;
    }
}

ColourPicker* SettingsPanel::Picker(StyleControl picker) const {
    switch (picker) {
        case StyleControl::颜色选择器1:
            return 颜色选择器1;
        case StyleControl::颜色选择器2:
            return 颜色选择器2;
        case StyleControl::颜色选择器3:
            return 颜色选择器3;
        default:
            return nullptr;
    }
}

int SettingsPanel::SelectedIndex(StyleControl list) const {
    const DropDownList* control = List(list);
    // A value that names no list reads as -1, the same as "nothing selected".
    return control ? control->SelectedIndex() : -1;
}

void SettingsPanel::SetSelectedIndex(StyleControl list, int index) {
    if (DropDownList* control = List(list)) control->SetSelectedIndex(index);
}

Text SettingsPanel::SelectedItemText(StyleControl list) const {
    const DropDownList* control = List(list);
    // Gives the text of whichever item is currently selected in that list.
    return control ? control->ItemText(control->SelectedIndex()) : Text();
}

bool SettingsPanel::IsChecked(StyleControl box) const {
    const QCheckBox* control = Box(box);
    // A value that names no check box reads as unchecked.
    return control && control->isChecked();
}

void SettingsPanel::SetChecked(StyleControl box, bool checked) {
    if (QCheckBox* control = Box(box)) control->setChecked(checked);
}

int SettingsPanel::Colour(StyleControl picker) const {
    const ColourPicker* control = Picker(picker);
    // A value that names no picker reads as colour 0.
    return control ? control->Colour() : 0;
}

void SettingsPanel::SetColour(StyleControl picker, int reference) {
    if (ColourPicker* control = Picker(picker)) control->SetColour(reference);
}

QList<QWidget*> SettingsPanel::InputControls() const {
    // The labels and the group box are left out, since they take no input.
    return {设置2,      颜色选择器3, 颜色选择器1, 颜色选择器2, 文字渐变,
            字体下划线, 字体倾斜,    字体加粗,    字体大小,    字体型号};
}

void SettingsPanel::ClosePanel() {
    // The left edge is moved first, so the panel is already at its closed position whenever it is
    // shown again.
    SetLeft(*this, kClosedLeft);
    hide();
}

}  // namespace lumora
