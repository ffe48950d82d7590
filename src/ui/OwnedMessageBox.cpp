#include "ui/OwnedMessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>

namespace lumora {

namespace {

// Holds back the user's input to the owner while the box is up, and ends the wait when the owner
// is closed.
class OwnerHold : public QObject {
public:
    OwnerHold(QWidget& owner, QEventLoop& wait) : owner_(owner), wait_(wait) {
        qApp->installEventFilter(this);
    }
    ~OwnerHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &owner_ && event->type() == QEvent::Close) {
            // Looked at once the close is handled: an ignored close leaves the box up.
            QMetaObject::invokeMethod(
                &wait_,
                [this] {
                    if (!owner_.isVisible()) wait_.quit();
                },
                Qt::QueuedConnection);
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride: {
                auto* widget = qobject_cast<QWidget*>(watched);
                return widget != nullptr && widget->window() == &owner_;
            }
            default:
                return false;
        }
    }

private:
    QWidget& owner_;
    QEventLoop& wait_;
};

}  // namespace

void ShowOwnedMessage(QWidget& owner, const QString& title, const QString& text) {
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, &owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QEventLoop wait;
    QObject::connect(box, &QDialog::finished, &wait, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &wait, &QEventLoop::quit);
    const OwnerHold hold(owner, wait);
    box->show();
    wait.exec();
    if (box) box->close();
}

}  // namespace lumora
