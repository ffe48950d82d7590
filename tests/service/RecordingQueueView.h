/*
 * Stands in for the window's controls with public fields. Each setter override stores its argument
 * in a field, and each getter returns one. A test can therefore preset what the queue reads and
 * afterwards check what it wrote. Visibility and enabled state are kept per control name, and a
 * name never set reads as false.
 */
#pragma once
// A QueueView over plain values, standing for the window's controls in the queue's tests.

#include <QMap>

#include "service/QueueView.h"

namespace lumora::test {

class RecordingQueueView : public QueueView {
public:
    void SetProgressTimerPeriod(int ms) override { progressPeriod = ms; }
    void SetFavouritesTimerPeriod(int ms) override { favouritesPeriod = ms; }
    void StartPlayingIndicator() override { ++indicatorStarts; }
    int VolumePosition() const override { return volume; }
    int FavouriteRowCount() const override { return static_cast<int>(favourites.size()); }
    Text FavouriteCell(int row, int column) const override {
        // QList::value gives a default Text for a row or column out of range, so short rows read
        // as empty cells.
        return favourites.value(row).value(column);
    }
    void SetVisible(const char* name, bool shown) override { visible[name] = shown; }
    bool IsVisible(const char* name) const override { return visible.value(name); }
    void SetEnabled(const char* name, bool on) override { enabled[name] = on; }
    void SetChannelCaption(const Text& caption) override { channelCaption = caption; }
    void SetWindowWidth(int w) override { width = w; }
    int SettingsPanelLeft() const override { return settingsLeft; }
    void SetSettingsPanelLeft(int left) override { settingsLeft = left; }

    int progressPeriod = 0;
    int favouritesPeriod = 0;
    int indicatorStarts = 0;
    int volume = 100;
    QList<TextList> favourites;  // rows of 8 cells
    QMap<QByteArray, bool> visible;
    QMap<QByteArray, bool> enabled;
    Text channelCaption;
    int width = 432;
    int settingsLeft = 430;
};

}  // namespace lumora::test
