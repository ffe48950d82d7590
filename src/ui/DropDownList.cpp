/*
 * Wraps QComboBox as a list that cannot be typed into, with index clamping, program-text
 * conversion and user choices forwarded as itemChosen.
 */
#include "ui/DropDownList.h"

#include "platform/CodePage.h"

namespace lumora {

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setMaxVisibleItems(20);
    // activated fires only on a user's choice, so setCurrentIndex calls in code emit nothing.
    connect(this, &QComboBox::activated, this, &DropDownList::itemChosen);
}

void DropDownList::SetSelectedIndex(int index) {
    // With 5 items, 9 selects index 4 and -3 clears the selection.
    if (index < 0 || count() == 0)
        setCurrentIndex(-1);
    else
        setCurrentIndex(index < count() ? index : count() - 1);
}

Text DropDownList::ItemText(int index) const {
    if (index < 0 || index >= count()) return {};
    return StringToText(itemText(index));
}

void DropDownList::AddItem(const Text& text) {
    addItem(TextToString(text));
}

}  // namespace lumora
