#include "player/StreamSniff.h"

namespace lumora {

bool IsOtherAudioFormat(const QByteArray& head) {
    static const char* const kMagic[] = {"OggS",
                                         "fLaC",
                                         "RIFF",
                                         "RIFX",
                                         "FORM",
                                         "MAC ",
                                         "wvpk",
                                         "ADIF",
                                         "\x1a\x45\xdf\xa3",
                                         "\x30\x26\xb2\x75\x8e\x66\xcf\x11"};
    for (const char* magic : kMagic) {
        if (head.startsWith(magic)) return true;
    }
    if (head.mid(4, 4) == "ftyp") return true;
    // ADTS: a frame sync like MPEG audio's, but with the layer bits 00, which MPEG audio never has.
    return head.size() >= 2 && uchar(head[0]) == 0xff && (uchar(head[1]) & 0xf6) == 0xf0;
}

}  // namespace lumora
