#pragma once
// The controls of the lyrics settings panel 外形框1 that the lyrics style is read from and stored
// from. The settings panel implements it.

#include "text/Text.h"

namespace lumora {

// The panel's style controls, by their form names. Qt's moc, which reads this header on behalf of
// the panel, cannot parse non-ASCII enumerators, so it is shown the declaration only.
#ifdef Q_MOC_RUN
enum class StyleControl;
#else
enum class StyleControl {
    字体型号,     // drop-down list of font faces
    字体大小,     // drop-down list of pixel sizes
    字体加粗,     // check box
    字体倾斜,     // check box
    字体下划线,   // check box
    颜色选择器1,  // colour picker: text colour 1
    颜色选择器2,  // colour picker: text colour 2
    颜色选择器3,  // colour picker: outline colour
    文字渐变,     // drop-down list of gradient kinds
};
#endif

class StylePanelView {
public:
    virtual ~StylePanelView() = default;

    // Drop-down lists. Indexes are 0-based, -1 when nothing is selected. Setting clamps: above the
    // last item selects the last, -1 or less selects nothing.
    virtual int SelectedIndex(StyleControl list) const = 0;
    virtual void SetSelectedIndex(StyleControl list, int index) = 0;
    // The text of the selected item; empty text when nothing is selected.
    virtual Text SelectedItemText(StyleControl list) const = 0;

    virtual bool IsChecked(StyleControl box) const = 0;
    virtual void SetChecked(StyleControl box, bool checked) = 0;

    // Colour reference integers: red in the lowest byte, then green, then blue.
    virtual int Colour(StyleControl picker) const = 0;
    virtual void SetColour(StyleControl picker, int reference) = 0;

    // Moves the panel's left edge to 430, out of sight: the panel closes.
    virtual void ClosePanel() = 0;
};

}  // namespace lumora
