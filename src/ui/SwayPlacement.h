#pragma once
// Places the program's X11 window under sway, which floats a window of fixed size but centres
// it when it maps and again after every move or resize the window itself asks for (sway 1.7: a
// floating XWayland window's configure request is answered by re-centring). sway's own command
// socket does what the X request cannot: it floats the window and puts it at a place, off the
// output too, so the window sits where the program asks and slides out of sight at an edge.
//
// Talks to the socket named by SWAYSOCK (the i3 IPC framing: "i3-ipc", payload length and type
// as native 32-bit numbers, JSON payload), blocking for at most a second per exchange; replies
// are bounded. UI thread.

#include <QByteArray>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

namespace lumora {

class SwayPlacement {
public:
    // The placement for this session: present when SWAYSOCK names a socket.
    static std::unique_ptr<SwayPlacement> FromEnvironment();

    explicit SwayPlacement(QString socketPath);
    ~SwayPlacement();
    SwayPlacement(const SwayPlacement&) = delete;
    SwayPlacement& operator=(const SwayPlacement&) = delete;

    enum class Result { Placed, NotYet, Failed };

    // Floats the X11 window `window` and puts its top-left corner (the X window's own, inside
    // sway's border and title) at `topLeft`, layout pixels. NotYet while sway shows no such
    // window or shows it at another size than `size` (a resize the window asked for is answered
    // by a re-centring still to come); Failed when sway does not answer or refuses.
    Result Place(unsigned long window, QPoint topLeft, QSize size);

    // The node of sway's tree (get_tree) under `node` that shows the X11 window `window`, or an
    // empty object; and a rectangle field of a node ("rect", "window_rect", "deco_rect").
    static QJsonObject NodeOfWindow(const QJsonObject& node, qint64 window);
    static QRect RectOf(const QJsonObject& node, const char* key);

private:
    // One request of `type` with `payload`; the reply's payload, or empty when none came.
    QByteArray Exchange(unsigned type, const QByteArray& payload);
    bool Connect();
    void Disconnect();

    QString path_;
    int socket_ = -1;
};

}  // namespace lumora
