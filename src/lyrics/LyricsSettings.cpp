/*
 * Moves the lyrics style between the panel's controls, an INI file and the strip. kStyleKeys ties
 * each file key to a panel control and its storage kind; Load and Save both walk that table in the
 * same order, so a new row extends both. Load fills the panel and then pushes the panel into the
 * strip; OnApplyClicked does this in two redrawn steps before saving and closing. The strip is fed
 * only from the panel, never from the file directly.
 */
#include "lyrics/LyricsSettings.h"

#include <QFileInfo>

#include "lyrics/LyricsStripStyle.h"
#include "lyrics/StylePanelView.h"
#include "platform/CodePage.h"
#include "platform/EventWait.h"
#include "platform/IniProfile.h"
#include "text/WholeNumber.h"

namespace lumora {

namespace {

constexpr int kSettleMilliseconds = 60;  // between the steps of the apply click

enum class KeyKind { kIndex, kCheck, kColour };

struct StyleKey {
    const char* key;  // UTF-8 in this table, GBK in the file
    KeyKind kind;
    StyleControl control;
};

// In the order they are written and read. The italic box is kept under "字体选中".
constexpr StyleKey kStyleKeys[] = {
    {"字体型号", KeyKind::kIndex, StyleControl::字体型号},
    {"字体大小", KeyKind::kIndex, StyleControl::字体大小},
    {"字体加粗", KeyKind::kCheck, StyleControl::字体加粗},
    {"字体选中", KeyKind::kCheck, StyleControl::字体倾斜},
    {"字体下划线", KeyKind::kCheck, StyleControl::字体下划线},
    {"文字颜色1", KeyKind::kColour, StyleControl::颜色选择器1},
    {"文字颜色2", KeyKind::kColour, StyleControl::颜色选择器2},
    {"文字颜色3", KeyKind::kColour, StyleControl::颜色选择器3},
    {"文字渐变", KeyKind::kIndex, StyleControl::文字渐变},
};

const Text& Section() {
    static const Text section("GECI");
    return section;
}

const Text& True() {
    static const Text text = Utf8ToText("真");
    return text;
}

const Text& False() {
    static const Text text = Utf8ToText("假");
    return text;
}

}  // namespace

LyricsSettings::LyricsSettings(StylePanelView& panel, LyricsStripStyle& strip, QString directory)
    : panel_(panel), strip_(strip), directory_(std::move(directory)) {}

QString LyricsSettings::Path() const {
    return directory_ + QStringLiteral("/gcsz.ini");
}

void LyricsSettings::Load() {
    if (!QFileInfo(Path()).isFile()) return;
    const IniProfile profile(Path());
    for (const StyleKey& entry : kStyleKeys) {
        const Text value = profile.Read(Section(), Utf8ToText(entry.key));
        switch (entry.kind) {
            case KeyKind::kIndex:
                panel_.SetSelectedIndex(entry.control, LeadingWholeNumber(value));
                break;
            case KeyKind::kCheck:
                // Only exactly 真 checks a box; 假 or any other value unchecks it.
                panel_.SetChecked(entry.control, value == True());
                break;
            case KeyKind::kColour:
                panel_.SetColour(entry.control, LeadingWholeNumber(value));
                break;
        }
    }
    // Runs once after all nine controls are set, so the strip gets the whole style with a single
    // redraw.
    Apply();
}

bool LyricsSettings::Save() const {
    IniProfile profile(Path());
    for (const StyleKey& entry : kStyleKeys) {
        Text value;
        switch (entry.kind) {
            case KeyKind::kIndex:
                value = Text::number(panel_.SelectedIndex(entry.control));
                break;
            case KeyKind::kCheck:
                value = panel_.IsChecked(entry.control) ? True() : False();
                break;
            case KeyKind::kColour:
                value = Text::number(panel_.Colour(entry.control));
                break;
        }
        profile.Write(Section(), Utf8ToText(entry.key), value);
    }
    return profile.Save();
}

void LyricsSettings::Apply() {
    SetStripFont();
    SetStripColours();
    strip_.Redraw();
}

void LyricsSettings::OnApplyClicked() {
    SetStripFont();
    strip_.Redraw();
    // Events run during the wait, so the new font is drawn and shown before the colours change.
    WaitProcessingEvents(kSettleMilliseconds);
    SetStripColours();
    strip_.Redraw();
    WaitProcessingEvents(kSettleMilliseconds);
    // The result of Save is not checked; the panel closes whether or not the file was written.
    Save();
    panel_.ClosePanel();
}

void LyricsSettings::SetStripFont() {
    // The size is the number that leads the selected item's text, not the item's index.
    strip_.SetFont(panel_.SelectedItemText(StyleControl::字体型号),
                   LeadingWholeNumber(panel_.SelectedItemText(StyleControl::字体大小)),
                   panel_.IsChecked(StyleControl::字体加粗),
                   panel_.IsChecked(StyleControl::字体倾斜),
                   panel_.IsChecked(StyleControl::字体下划线));
}

void LyricsSettings::SetStripColours() {
    // Colour picker 3 goes in as the outline argument, and the 文字渐变 index becomes the gradient
    // kind.
    strip_.SetTextColors(
        panel_.Colour(StyleControl::颜色选择器1), panel_.Colour(StyleControl::颜色选择器2),
        panel_.Colour(StyleControl::颜色选择器3), panel_.SelectedIndex(StyleControl::文字渐变));
}

}  // namespace lumora
