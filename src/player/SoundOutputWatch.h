#pragma once
// Tells the window when the sound server or device goes missing, so that it can say so once:
// polls the media player twice a second on the thread that owns both, and signals each time the
// output turns from there to missing (not again while it stays missing). The player must outlive
// the watch.

#include <QObject>
#include <QTimer>

namespace lumora {

class MediaPlayer;

class SoundOutputWatch : public QObject {
    Q_OBJECT
public:
    SoundOutputWatch(const MediaPlayer& player, QObject* parent = nullptr);

signals:
    void outputMissing();

private:
    void Check();

    const MediaPlayer& player_;
    QTimer timer_;
    bool missing_ = false;
};

}  // namespace lumora
