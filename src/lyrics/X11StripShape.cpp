#include "lyrics/X11StripShape.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "lyrics/DrawnRegion.h"
#include "lyrics/X11StripHints.h"

namespace lumora {

namespace {

// The number of the screen whose root holds `window`, or -1.
int ScreenOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!reply) return -1;
    const xcb_window_t root = reply->root;
    std::free(reply);
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++number) {
        if (it.data->root == root) return number;
    }
    return -1;
}

bool SelectionOwned(xcb_connection_t* connection, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

}  // namespace

X11StripShape::X11StripShape(QWidget* window) : QObject(window), window(window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window || !window->isWindow()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const int screen = ScreenOf(connection, id);
    if (screen < 0) return;
    compositorSelection = X11Atom(("_NET_WM_CM_S" + QByteArray::number(screen)).constData());

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        std::free(xcb_xfixes_query_version_reply(
            connection,
            xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION,
                                     XCB_XFIXES_MINOR_VERSION),
            nullptr));
        xcb_xfixes_select_selection_input(
            connection, id, compositorSelection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        selectionEvent = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Asked after subscribing, so that no change falls between the two.
    compositing = SelectionOwned(connection, compositorSelection);
    Shape();
}

X11StripShape::~X11StripShape() = default;

void X11StripShape::Apply(const QImage& newPicture) {
    if (compositorSelection == 0) return;
    picture = newPicture;
    if (picture.cacheKey() == shapedKey && compositing == shapedCompositing) return;
    Shape();
}

void X11StripShape::Shape() {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::vector<QRect> drawn =
        DrawnRectangles(picture, compositing ? kInputMinAlpha : kShownMinAlpha);
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(drawn.size());
    for (const QRect& r : drawn) {
        rectangles.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                              static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
    }
    const auto count = static_cast<uint32_t>(rectangles.size());
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_YX_BANDED, id, 0, 0, count, rectangles.data());
    if (!compositing) {
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_YX_BANDED, id, 0, 0, count, rectangles.data());
        boundingShaped = true;
    } else if (boundingShaped) {
        // The whole window again: the compositing manager blends every pixel by its alpha.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0,
                       XCB_PIXMAP_NONE);
        boundingShaped = false;
    }
    xcb_flush(connection);
    shapedKey = picture.isNull() ? -1 : picture.cacheKey();
    shapedCompositing = compositing;
}

bool X11StripShape::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !window || compositorSelection == 0) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (type == XCB_REPARENT_NOTIFY) {
        // A window manager took the strip into its frame, which takes the mouse in the strip's
        // place from now on, shaped after the strip as the window manager read it. A shape set
        // while it was taking the strip in goes unnoticed (openbox then keeps a frame that takes
        // every click), so the strip's shape is set once more.
        if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == id) Shape();
        return false;
    }
    if (type != selectionEvent) return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != compositorSelection || notify->window != id) return false;
    const bool owned = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                       notify->owner != XCB_WINDOW_NONE;
    if (owned != compositing) {
        compositing = owned;
        Shape();
    }
    // Qt follows the compositing manager as well.
    return false;
}

}  // namespace lumora
