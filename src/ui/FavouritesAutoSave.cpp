/*
 * Watches the list's model for inserted, removed, changed or reset rows. It runs the caller's save
 * once per burst of changes through a single-shot timer.
 */
#include "ui/FavouritesAutoSave.h"

#include <QAbstractItemModel>
#include <QTimer>

#include "ui/ReportList.h"

namespace lumora {

FavouritesAutoSave::FavouritesAutoSave(ReportList& list, std::function<void()> save)
    : save_(std::move(save)), timer_(new QTimer(this)) {
    // Single-shot: one save per burst, and the first change after that save starts the next wait.
    timer_->setSingleShot(true);
    timer_->setInterval(kSaveDelayMs);
    connect(timer_, &QTimer::timeout, this, [this] { save_(); });
    // The connections are made to the model the list has now, so it must be set before this object
    // is built.
    const QAbstractItemModel* model = list.model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &FavouritesAutoSave::Changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FavouritesAutoSave::Changed);
    connect(model, &QAbstractItemModel::dataChanged, this, &FavouritesAutoSave::Changed);
    connect(model, &QAbstractItemModel::modelReset, this, &FavouritesAutoSave::Changed);
}

bool FavouritesAutoSave::Pending() const {
    return timer_->isActive();
}

// Not restarted by later changes: a steady stream of them still reaches the file in time.
void FavouritesAutoSave::Changed() {
    // Changes at 0, 100 and 250 ms give one save at 300 ms.
    if (!timer_->isActive()) timer_->start();
}

}  // namespace lumora
