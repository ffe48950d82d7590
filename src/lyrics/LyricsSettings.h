#pragma once
// The lyrics style the user sets in the settings panel, kept in gcsz.ini (section "GECI", nine
// keys) and applied to the desktop lyrics strip. The file stores the panel's control states (item
// indexes, check marks as "真"/"假", colour values), not the resulting font. Window thread only.

#include <QString>

#include "platform/DataDirectory.h"
#include "text/Text.h"

namespace lumora {

class LyricsStripStyle;
class StylePanelView;

class LyricsSettings {
public:
    // Keeps references to panel and strip, which must outlive it. The file lies in `directory`,
    // the program's data folder unless given.
    LyricsSettings(StylePanelView& panel, LyricsStripStyle& strip,
                   QString directory = ProgramDataDirectory());

    QString Path() const;  // directory + "/gcsz.ini"

    // At window creation, after the strip exists: when the file is there, sets the panel's
    // controls from it and applies them to the strip; otherwise leaves both as they are.
    void Load();
    // Writes the nine keys from the panel, in one complete new file; false when it could not be
    // written (nothing is reported to the user). Other sections, keys and lines of the file stay.
    bool Save() const;
    // The panel's style into the strip: SetFont, SetTextColors, one Redraw.
    void Apply();
    // The 设置2 click: font and redraw, a 60 ms wait, colours and redraw, a 60 ms wait (events
    // run during both), save, close the panel.
    void OnApplyClicked();

private:
    void SetStripFont();
    void SetStripColours();

    StylePanelView& panel_;
    LyricsStripStyle& strip_;
    QString directory_;
};

}  // namespace lumora
