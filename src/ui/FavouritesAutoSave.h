#pragma once
// Saves the favourites file soon after the list changes (a row added, removed or written), so a
// crash or a kill loses nothing the user did more than kSaveDelayMs before it. The changes of
// one action come as several; they are saved together, once, kSaveDelayMs after the first. The
// save itself is the caller's (it knows whether the file may be written). UI thread; keeps a
// reference to the list, which must outlive it.

#include <QObject>
#include <functional>

class QTimer;

namespace lumora {

class ReportList;

class FavouritesAutoSave : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMs = 300;

    FavouritesAutoSave(ReportList& list, std::function<void()> save);

    // True while a change waits for its save.
    bool Pending() const;

private:
    void Changed();

    std::function<void()> save_;
    QTimer* timer_;  // owned by this
};

}  // namespace lumora
