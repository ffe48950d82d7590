#pragma once
// The desktop lyrics strip: a frameless, always-on-top, per-pixel transparent tool window that
// shows one line in large outlined letters over the desktop, and the object that owns it with
// its off-screen picture, text and style. Each change of text renders the whole strip into the
// picture and presents it; paint events only copy the picture. One instance lives for the run.
//
// Colours enter as colour reference integers (red in the lowest byte, green, blue; the top byte
// ignored). Texts are program text. Sizes and offsets are pixels. UI thread only.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "text/Text.h"

class QPainter;

namespace lumora {

// Title and X11 class name of the strip's window.
inline constexpr char kLyricsWindowClass[] = "HalvikLyricsWindow";

// ARGB of a colour reference with `alpha` (clamped to 0..255).
QRgb ArgbFromReference(int colour, int alpha = 255);

class LyricsWindow {
public:
    using Colours = std::array<QRgb, 2>;  // ARGB, not premultiplied

    LyricsWindow();
    LyricsWindow& operator=(const LyricsWindow&) = delete;

    // Frees the text and style. A window made by Create goes when the last object sharing it
    // (this one and its copies) goes, unless the application object has gone already; an
    // attached window stays with its owner.
    virtual ~LyricsWindow();
    // A new object with the same text and style over the same window and picture.
    virtual std::unique_ptr<LyricsWindow> Copy() const;
    // Makes the strip window, `width` (default: the work area's width) by `height` (default
    // 150) at the bottom of the primary screen's work area, shown but empty until the first
    // Redraw, dragged by the mouse. False when a window exists already, or for a width or height
    // outside 1..kMaxSide.
    virtual bool Create(std::optional<int> width = {}, std::optional<int> height = {});
    // Takes over an existing window: lays the strip's event handling over it and sets up the
    // default style. False for a null window or when this object has a live window.
    virtual bool Attach(QWidget* window);
    // Deletes the window; afterwards this object has none. False when there was none.
    virtual bool Destroy();
    // Default font (50 px bold, first installed of 微软雅黑, 楷体, 黑体, 宋体, Tahoma), no
    // background, black shadow of alpha 150 at 2 px, yellow-green gradient text and orange-yellow
    // highlight, both outlined black. Only the first call does anything; none redraws.
    virtual void InitResources();
    // The first installed of `face`, 微软雅黑, 楷体, 黑体, 宋体, Tahoma at `size` pixels; the
    // style flags default to false. A size below 1 keeps the current font. No redraw.
    virtual void SetFont(const Text& face, int size, std::optional<bool> bold = {},
                         std::optional<bool> italic = {}, std::optional<bool> underline = {});
    // A background over the whole strip; alpha 0 or less: none.
    virtual void SetBackground(int colour, int alpha, std::optional<bool> redraw = {});
    // The drop shadow, moved right and down by `offset` (raised to 0); none for alpha or offset 0.
    virtual void SetShadow(int colour, int alpha, int offset, std::optional<bool> redraw = {});
    // Text fill colours, 1-pixel outline colour (-1: no outline) and gradient kind: 0 solid
    // colour1, 1 colour1 at the top of the text to colour2 at its bottom, 2 colour1 at the top
    // and bottom and colour2 in the middle, any other solid. No redraw.
    virtual void SetTextColors(int colour1, int colour2, int outline, int kind);
    // The same for the highlighted share of the text.
    virtual void SetHighlightColors(int colour1, int colour2, int outline, int kind);
    // Shows the window without taking the focus; first draws what changed while it was hidden
    // (see SetDrawOnlyWhenShown).
    virtual void Show();
    virtual void Hide();
    // On: while the window is hidden, SetText, Redraw and the style operations only note what
    // changed, and the picture is drawn and presented when Show makes the strip visible again.
    // Nobody sees a hidden strip, so a program that keeps it hidden neither renders lines nor
    // opens the strip's large font face. Off (the default): every SetText and Redraw renders
    // and presents at once, shown or not.
    void SetDrawOnlyWhenShown(bool on);
    // Moves and/or resizes the window; a value not given keeps the current one. The picture
    // keeps the size fixed by Create. (A moved window repaints from its picture either way.)
    virtual void Move(std::optional<int> left = {}, std::optional<int> top = {},
                      std::optional<int> width = {}, std::optional<int> height = {},
                      std::optional<bool> noRedraw = {});
    // The window's outer rectangle; its position in screen coordinates, or in its parent's for
    // a child window. 0 without a window.
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetTop() const;
    virtual int GetLeft() const;
    // The window, null when there is none.
    virtual QWidget* GetHandle() const;
    virtual bool IsCreated() const;
    // In or out of the always-on-top band, without moving, sizing or activating the window.
    virtual void SetTopmost(bool on);
    virtual void SetDragMove(bool on);  // "Halvik_HitMove"
    virtual void SetNoClose(bool on);   // "Halvik_NoClose"
    // The text and the highlighted share of its width in percent (clamped to 0..100, default 0);
    // renders and presents.
    virtual void SetText(const Text& text, std::optional<int> progress = {});
    // Renders the strip (unless text, progress, style and size are those of the picture it has)
    // and presents it to the window.
    virtual void Redraw();
    // Drawing steps of Redraw on a painter over the picture.
    virtual void PaintBackground(QPainter& painter);
    virtual void PaintText(QPainter& painter);
    // The fill for gradient `kind` (see SetTextColors) over the text box `box`.
    virtual QBrush MakeBrush(int kind, const Colours& colours, const QRectF& box) const;
    virtual void Reserved28(int value);  // does nothing
    virtual void Reserved29(int value);  // does nothing

    // The largest width or height Create accepts.
    static constexpr int kMaxSide = 16384;

    // The off-screen picture (premultiplied 32-bit ARGB), null before the first render. It has
    // the strip's size in device pixels, its device pixel ratio that of the window's screen (on
    // a screen scaled by 2 a 600 x 150 strip has a 1200 x 300 picture).
    const QImage& Picture() const { return picture; }
    // The font the strip draws with, if any, and its readings: family, pixel size, style bits
    // (bold 1, italic 2, underline 4).
    const std::optional<QFont>& Font() const { return font; }
    // The family the font really draws with. Resolved on first asking: resolving it opens the
    // font face.
    const QString& FontFamily() const;
    float FontSize() const { return fontSize; }
    int FontStyle() const { return fontStyle; }
    int ShadowOffset() const { return shadowOffset; }
    bool HasShadow() const { return shadowBrush.has_value(); }
    int Progress() const { return progress; }

protected:
    LyricsWindow(const LyricsWindow& other) = default;

private:
    // Deletes a window made by Create when the last object sharing it lets go of it.
    struct WindowOwner {
        QPointer<QWidget> window;
        ~WindowOwner();
    };

    // The window's rectangle as GetLeft and the others report it; empty without a window.
    QRect OuterRect() const;
    static std::optional<QFont> FindFont(const Text& faces, int size, int style);
    void SetColours(Colours& colours, std::optional<QPen>& pen, int& kind, int colour1, int colour2,
                    int outline, int newKind);
    // The device pixel ratio of the window's screen (of the primary screen without a window).
    qreal PixelRatio() const;
    void Render(qreal ratio);
    void Present();
    // Renders (unless the picture is current) and presents, shown or not.
    void Draw();

    QPointer<QWidget> window;
    std::shared_ptr<WindowOwner> owner;
    QImage picture;
    int width = 0;
    int height = 0;
    bool resourcesReady = false;
    QString text;
    int progress = 0;
    Colours textColours{};
    int textGradient = 0;
    std::optional<QPen> textOutline;
    Colours highlightColours{};
    int highlightGradient = 0;
    std::optional<QPen> highlightOutline;
    std::optional<QBrush> shadowBrush;
    int shadowOffset = 0;
    std::optional<QFont> font;
    int fontStyle = 0;
    float fontSize = 0;
    // Filled by FontFamily; reset with each new font.
    mutable std::optional<QString> fontFamily;
    std::optional<QBrush> backgroundBrush;
    // False once text, progress, style or size differ from what `picture` shows.
    bool pictureCurrent = false;
    bool drawOnlyWhenShown = false;
    // Hide was called after the last Show or Create. Kept here rather than read from the
    // window, which the window manager may map some time after Show.
    bool hidden = false;
    // A Redraw was skipped while the window was hidden: Show draws.
    bool drawDue = false;
};

}  // namespace lumora
