#pragma once
// The program's icon in the panel's tray, with a menu of what a user wants without the window:
// show or hide the window, the next song, pause or resume, the desktop lyrics strip on or off,
// and quit; a click on the icon shows or hides the window. It goes through Qt's tray icon, which
// is a StatusNotifierItem on the session bus where a host has registered with the
// StatusNotifierWatcher, and an icon in the X tray otherwise. The icon is made only once a tray
// exists, and at once when one appears later (a panel started after the program). The tray is
// never the only way back to the window: the hot key, `lumora --toggle-window` and a second start
// bring it back too. UI thread; needs a QApplication.

#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace lumora {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Looks for a tray at once and keeps watching for one while there is none.
    explicit TrayIcon(const QIcon& icon, const QString& toolTip, QObject* parent = nullptr);
    ~TrayIcon() override;

    // True once the icon has been handed to a tray.
    bool Shown() const { return icon_ != nullptr; }
    void SetToolTip(const QString& toolTip);
    QMenu* menu() const { return menu_.get(); }

    QAction* toggleWindow = nullptr;  // "显示/隐藏窗口"
    QAction* next = nullptr;          // "下一曲"
    QAction* playPause = nullptr;     // "暂停/继续播放"
    QAction* lyrics = nullptr;        // "显示/隐藏桌面歌词"
    QAction* quit = nullptr;          // "退出"

signals:
    // The icon itself was clicked (not its menu).
    void iconClicked();
    // The icon has been handed to a tray.
    void shown();

private slots:
    void LookForTray();

private:
    void Create();

    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QIcon> image_;
    QString toolTip_;
    QSystemTrayIcon* icon_ = nullptr;  // owned by this
    QTimer* watch_ = nullptr;          // owned by this
};

// True when a StatusNotifierItem host is registered on the session bus now.
bool StatusNotifierHostPresent();
// True when an X tray (the system tray selection of the first screen) has an owner now.
bool XEmbedTrayPresent();

}  // namespace lumora
