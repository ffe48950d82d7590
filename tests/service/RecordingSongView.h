#pragma once
// A SongView that keeps what it was told to show, for tests of the service and queue.

#include "service/SongView.h"

namespace lumora::test {

class RecordingSongView : public SongView {
public:
    void SetTitleCaption(const Text& title) override { titleCaption = title; }
    void SetAlbumCaption(const Text& album) override { albumCaption = album; }
    void SetRateCaption(const Text& rate) override { rateCaption = rate; }
    void SetWindowCaption(const Text& caption) override { windowCaption = caption; }
    void SetStripText(const Text& text, double progress) override {
        stripText = text;
        stripProgress = progress;
    }
    void SetCoverPicture(const Bytes& picture) override {
        cover = picture;
        ++coverCalls;
    }
    void ShowServiceUnreachable() override { ++unreachableTips; }

    Text titleCaption, albumCaption, rateCaption, windowCaption, stripText;
    double stripProgress = -1;
    Bytes cover;
    int coverCalls = 0;
    int unreachableTips = 0;
};

}  // namespace lumora::test
