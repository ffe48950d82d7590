#pragma once
// Controls of a window kept in reach while a panel of the same window lies over them: the
// panel's shape (its QWidget mask) leaves out their places, so they show and take the mouse
// through it. Stacking, from the top: the panel's own controls `kept`, the controls `above`,
// the controls `beneath`, then the rest of the panel. The shape follows the moves and resizes of
// the panel and of every control named; visibility does not change it. Named controls must live
// in the panel's window and outlive the object, which is a child of the panel. UI thread.

#include <QList>
#include <QObject>

class QWidget;

namespace lumora {

class PanelCutOut : public QObject {
public:
    PanelCutOut(QWidget& panel, QList<QWidget*> above, QList<QWidget*> beneath,
                QList<QWidget*> kept);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Update();

    QWidget& panel_;
    QList<QWidget*> above_;
    QList<QWidget*> beneath_;
    QList<QWidget*> kept_;
};

}  // namespace lumora
