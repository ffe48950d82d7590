#pragma once
// The cover in sight as a file that desktop media controls can open: written into the user's
// cache folder, a file of its own for each new picture (so controls that keep pictures by their
// address show the new one), the one before removed; the last is removed with the object. UI
// thread.

#include <QString>

#include "text/Text.h"

namespace lumora {

class CoverFile {
public:
    // `directory` empty: "lumora" in the user's cache folder (XDG_CACHE_HOME, ~/.cache).
    explicit CoverFile(const QString& directory = QString());
    ~CoverFile();
    CoverFile(const CoverFile&) = delete;
    CoverFile& operator=(const CoverFile&) = delete;

    // The file holding `picture` (JPEG or PNG bytes), written when they differ from the last
    // ones. Empty for empty bytes, bytes of another kind, or a file that could not be written.
    QString PathFor(const Bytes& picture);

private:
    void RemoveFile();

    QString directory_;
    Bytes picture_;
    QString path_;
    int written_ = 0;
};

}  // namespace lumora
