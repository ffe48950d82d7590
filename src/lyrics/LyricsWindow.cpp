#include "lyrics/LyricsWindow.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "lyrics/GlyphMask.h"
#include "lyrics/StripGeometry.h"
#include "lyrics/StripProcedure.h"
#include "lyrics/WaylandStrip.h"
#include "lyrics/X11StripHints.h"
#include "platform/CodePage.h"
#include "platform/FontFaces.h"

namespace lumora {

namespace {

// Faces tried after the one asked for, in order.
const Text& FallbackFaces() {
    static const Text faces = StringToText(QStringLiteral(";微软雅黑;楷体;黑体;宋体;Tahoma"));
    return faces;
}

constexpr int kBold = 1;
constexpr int kItalic = 2;
constexpr int kUnderline = 4;

}  // namespace

QRgb ArgbFromReference(int colour, int alpha) {
    const auto value = static_cast<quint32>(colour);
    return qRgba(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                 std::clamp(alpha, 0, 255));
}

LyricsWindow::WindowOwner::~WindowOwner() {
    // After the application object is gone (an object released at process exit) a widget can
    // no longer be deleted safely; the process's end takes the window with it.
    if (QCoreApplication::instance()) delete window.data();
}

LyricsWindow::LyricsWindow() = default;

LyricsWindow::~LyricsWindow() = default;

std::unique_ptr<LyricsWindow> LyricsWindow::Copy() const {
    return std::unique_ptr<LyricsWindow>(new LyricsWindow(*this));
}

bool LyricsWindow::Create(std::optional<int> width, std::optional<int> height) {
    if (IsCreated()) return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QRect rect = StripRect(screen->geometry(), screen->availableGeometry(), width, height);
    const auto fits = [](int side) { return side >= 1 && side <= kMaxSide; };
    if (!fits(rect.width()) || !fits(rect.height())) return false;

    auto strip = std::make_shared<WindowOwner>();
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus;
    // Where the window manager would neither keep the strip above others nor leave it where it
    // is put, the strip goes around it (see X11StripBypassesWindowManager).
    if (X11StripBypassesWindowManager()) flags |= Qt::X11BypassWindowManagerHint;
    strip->window = new QWidget(nullptr, flags);
    QWidget* stripWindow = strip->window;
    stripWindow->setObjectName(QString::fromLatin1(kLyricsWindowClass));
    stripWindow->setWindowTitle(QString::fromLatin1(kLyricsWindowClass));
    stripWindow->setAttribute(Qt::WA_TranslucentBackground);
    stripWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    stripWindow->setGeometry(rect);
    SetX11StripHints(stripWindow, kLyricsWindowClass);
    this->width = rect.width();
    this->height = rect.height();
    pictureCurrent = false;
    if (!Attach(stripWindow)) return false;
    owner = std::move(strip);
    SetDragMove(true);
    // On a Wayland desktop whose compositor has a layer shell, a layer surface shows the strip:
    // above every window, out of task lists, where it was placed, clicked through between the
    // letters; an XWayland window gets none of these from every compositor.
    if (auto layer = WaylandStrip::Connect(kLyricsWindowClass))
        StripProcedure::Of(stripWindow)->UseLayerSurface(std::move(layer));
    // Shown at once; it stays invisible until the first Redraw gives it a picture.
    hidden = false;
    ShowStrip(stripWindow);
    return true;
}

bool LyricsWindow::Attach(QWidget* window) {
    if (!window || IsCreated()) return false;
    this->window = window;
    owner.reset();
    StripProcedure::Install(window);
    InitResources();
    return true;
}

bool LyricsWindow::Destroy() {
    QWidget* doomed = window;
    window = nullptr;
    owner.reset();
    if (!doomed) return false;
    delete doomed;
    return true;
}

void LyricsWindow::InitResources() {
    if (resourcesReady) return;
    resourcesReady = true;
    font = FindFont(FallbackFaces(), 20, 0);
    SetFont({}, 50, true);
    SetBackground(0, 0);
    SetShadow(0, 150, 2);
    SetTextColors(0xFEE3, 0xB133, 0, 1);
    SetHighlightColors(0x1483FE, 0xFFFF, 0, 1);
}

std::optional<QFont> LyricsWindow::FindFont(const Text& faces, int size, int style) {
    for (const Text& face : SplitText(faces, ";")) {
        if (face.isEmpty()) continue;
        const QString family = InstalledFamily(TextToString(face));
        if (family.isEmpty()) continue;
        QFont found(family);
        found.setPixelSize(size);
        found.setBold(style & kBold);
        found.setItalic(style & kItalic);
        found.setUnderline(style & kUnderline);
        return found;
    }
    return std::nullopt;
}

void LyricsWindow::SetFont(const Text& face, int size, std::optional<bool> bold,
                           std::optional<bool> italic, std::optional<bool> underline) {
    // No font can be made at size 0 or below (a settings file whose size selects nothing):
    // the strip keeps the font it has rather than going blank.
    if (size < 1) return;
    const int style = (bold.value_or(false) ? kBold : 0) | (italic.value_or(false) ? kItalic : 0) |
                      (underline.value_or(false) ? kUnderline : 0);
    font = FindFont(face + FallbackFaces(), size, style);
    pictureCurrent = false;
    fontFamily.reset();
    if (!font) {
        fontSize = 0;
        fontStyle = 0;
        return;
    }
    fontSize = static_cast<float>(font->pixelSize());
    fontStyle = (font->bold() ? kBold : 0) | (font->italic() ? kItalic : 0) |
                (font->underline() ? kUnderline : 0);
}

void LyricsWindow::SetBackground(int colour, int alpha, std::optional<bool> redraw) {
    backgroundBrush.reset();
    if (alpha > 0) backgroundBrush = QBrush(QColor::fromRgba(ArgbFromReference(colour, alpha)));
    pictureCurrent = false;
    if (redraw.value_or(false) && IsCreated()) Redraw();
}

void LyricsWindow::SetShadow(int colour, int alpha, int offset, std::optional<bool> redraw) {
    shadowBrush.reset();
    shadowOffset = std::max(offset, 0);
    if (alpha > 0 && shadowOffset > 0)
        shadowBrush = QBrush(QColor::fromRgba(ArgbFromReference(colour, alpha)));
    pictureCurrent = false;
    if (redraw.value_or(false) && IsCreated()) Redraw();
}

void LyricsWindow::SetColours(Colours& colours, std::optional<QPen>& pen, int& kind, int colour1,
                              int colour2, int outline, int newKind) {
    pen.reset();
    if (outline != -1) {
        pen = QPen(QColor::fromRgba(ArgbFromReference(outline)), 1.0);
        pen->setJoinStyle(Qt::MiterJoin);
    }
    colours = {ArgbFromReference(colour1), ArgbFromReference(colour2)};
    kind = newKind;
    pictureCurrent = false;
}

void LyricsWindow::SetTextColors(int colour1, int colour2, int outline, int kind) {
    SetColours(textColours, textOutline, textGradient, colour1, colour2, outline, kind);
}

void LyricsWindow::SetHighlightColors(int colour1, int colour2, int outline, int kind) {
    SetColours(highlightColours, highlightOutline, highlightGradient, colour1, colour2, outline,
               kind);
}

const QString& LyricsWindow::FontFamily() const {
    if (!fontFamily) fontFamily = font ? QFontInfo(*font).family() : QString();
    return *fontFamily;
}

void LyricsWindow::Show() {
    hidden = false;
    // Drawn before the window maps, so that it never shows a line it no longer has.
    if (drawDue) Draw();
    ShowStrip(window);
}

void LyricsWindow::SetDrawOnlyWhenShown(bool on) {
    drawOnlyWhenShown = on;
    if (!on && drawDue) Draw();
}

void LyricsWindow::Hide() {
    hidden = true;
    HideStrip(window);
}

void LyricsWindow::Move(std::optional<int> left, std::optional<int> top, std::optional<int> width,
                        std::optional<int> height, std::optional<bool> /*noRedraw*/) {
    if (!window) return;
    const QRect outer = OuterRect();
    if (left || top) window->move(left.value_or(outer.left()), top.value_or(outer.top()));
    if (width || height)
        window->resize(std::clamp(width.value_or(outer.width()), 0, kMaxSide),
                       std::clamp(height.value_or(outer.height()), 0, kMaxSide));
    if (StripProcedure* procedure = StripProcedure::Of(window)) procedure->Placed();
}

QRect LyricsWindow::OuterRect() const {
    if (!window) return {};
    return window->isWindow() ? window->frameGeometry() : window->geometry();
}

int LyricsWindow::GetWidth() const {
    return OuterRect().width();
}

int LyricsWindow::GetHeight() const {
    return OuterRect().height();
}

int LyricsWindow::GetTop() const {
    return OuterRect().top();
}

int LyricsWindow::GetLeft() const {
    return OuterRect().left();
}

QWidget* LyricsWindow::GetHandle() const {
    return window;
}

bool LyricsWindow::IsCreated() const {
    return !window.isNull();
}

void LyricsWindow::SetTopmost(bool on) {
    if (!window) return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow* handle = window->windowHandle()) {
        // QWidget::setWindowFlags would hide the window and make it anew; telling the native
        // window keeps it where and as it is.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
        SetX11StripType(window);
    } else {
        window->setWindowFlags(flags);
    }
}

void LyricsWindow::SetDragMove(bool on) {
    if (window) window->setProperty(kHitMoveProperty, on ? 1 : 0);
}

void LyricsWindow::SetNoClose(bool on) {
    if (window) window->setProperty(kNoCloseProperty, on ? 1 : 0);
}

void LyricsWindow::SetText(const Text& newText, std::optional<int> newProgress) {
    const QString string = TextToString(newText);
    const int clamped = std::clamp(newProgress.value_or(0), 0, 100);
    if (string != text || clamped != progress) pictureCurrent = false;
    text = string;
    progress = clamped;
    Redraw();
}

void LyricsWindow::Redraw() {
    if (drawOnlyWhenShown && hidden) {
        drawDue = true;
        return;
    }
    Draw();
}

void LyricsWindow::Draw() {
    drawDue = false;
    if (width < 1 || height < 1) return;
    const qreal ratio = PixelRatio();
    if (!pictureCurrent || picture.devicePixelRatio() != ratio ||
        picture.size() != QSize(width, height) * ratio)
        Render(ratio);
    Present();
}

qreal LyricsWindow::PixelRatio() const {
    const StripProcedure* procedure = StripProcedure::Of(window);
    if (const WaylandStrip* layer = procedure ? procedure->LayerSurface() : nullptr)
        return layer->Scale();
    if (window) return window->devicePixelRatioF();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void LyricsWindow::Render(qreal ratio) {
    // A fresh picture each time: the window may still hold the last one. It has the screen's
    // pixels, not the strip's units: on a scaled screen the letters are drawn at the screen's
    // resolution and the window's shape is cut from the pixels it really shows.
    picture = QImage(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return;
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintBackground(painter);
    PaintText(painter);
    pictureCurrent = true;
}

void LyricsWindow::Present() {
    if (StripProcedure* procedure = StripProcedure::Of(window)) procedure->Present(picture);
}

void LyricsWindow::PaintBackground(QPainter& painter) {
    if (backgroundBrush) painter.fillRect(QRectF(0, 0, width, height), *backgroundBrush);
}

void LyricsWindow::PaintText(QPainter& painter) {
    if (!font || text.isEmpty()) return;
    const QRectF box = CentredTextBox(QSizeF(width, height), *font, text);
    // Glyphs may spill beyond their advance by an italic's lean, the outline and the shadow.
    const qreal margin = font->pixelSize() + shadowOffset + 2;
    const TextRun run = VisibleRun(text, *font, box.left(), width, margin);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addText(run.left, box.top() + QFontMetricsF(*font).ascent(), *font, run.text);

    // Rasterising the glyph outlines is the dear part of a render, so it is done once, into a
    // coverage mask; shadow, fill and highlight are that mask in their brushes.
    // The mask spans the strip and what the shadow moves into it, however long the text.
    const int reach = std::min({shadowOffset, width, height});
    const GlyphMask mask(path, QRect(-reach, -reach, width + reach, height + reach),
                         painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    if (shadowBrush) mask.Paint(painter, *shadowBrush, QPoint(shadowOffset, shadowOffset));
    // Outline first: the fill then covers its inner half.
    if (textOutline) painter.strokePath(path, *textOutline);
    mask.Paint(painter, MakeBrush(textGradient, textColours, box));

    if (progress > 0) {
        painter.save();
        if (progress < 100)
            painter.setClipRect(
                QRectF(box.left(), box.top(), box.width() * progress / 100.0, box.height()));
        if (highlightOutline) painter.strokePath(path, *highlightOutline);
        mask.Paint(painter, MakeBrush(highlightGradient, highlightColours, box));
        painter.restore();
    }
}

QBrush LyricsWindow::MakeBrush(int kind, const Colours& colours, const QRectF& box) const {
    const QColor first = QColor::fromRgba(colours[0]);
    if (kind != 1 && kind != 2) return QBrush(first);
    // Kind 2 runs to colour2 at half height and back again: the gradient reflected past its end.
    const qreal span = kind == 1 ? box.height() : box.height() / 2;
    QLinearGradient gradient(box.left(), box.top(), box.left(), box.top() + span);
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, QColor::fromRgba(colours[1]));
    gradient.setSpread(QGradient::ReflectSpread);
    return QBrush(gradient);
}

void LyricsWindow::Reserved28(int) {}

void LyricsWindow::Reserved29(int) {}

}  // namespace lumora
