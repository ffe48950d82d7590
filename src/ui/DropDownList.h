#pragma once
// A drop-down list of the form (a combo box that cannot be typed into). Item indexes are 0-based;
// -1 means nothing is selected. Setting the selected index clamps it: above the last item selects
// the last, -1 or less selects nothing. The user's choice of an item is reported; selections made
// in code are not.

#include <QComboBox>

#include "text/Text.h"

namespace lumora {

class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent = nullptr);

    int SelectedIndex() const { return currentIndex(); }
    void SetSelectedIndex(int index);
    int ItemCount() const { return count(); }
    // The text of item `index`; empty text when there is no such item.
    Text ItemText(int index) const;
    void AddItem(const Text& text);

signals:
    void itemChosen(int index);
};

}  // namespace lumora
