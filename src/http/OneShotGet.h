#pragma once
// The one-call GET behind the service's byte downloads (lyric files, cover pictures): one HTTP/1.0
// GET with "Accept: */*", past any cache, whose whole body comes back whatever the status code.
// Blocks the calling thread within the shared limits (5 s to connect, 10 s of silence, 20 s in
// all, 10 redirects to http or https only).

#include "text/Text.h"

namespace lumora {

// The body of url, or empty bytes when url is empty, not http or https, holds a control
// character, nothing complete could be read in time, or the body is larger than maxBytes. Spaces
// in url go escaped.
Bytes OneShotGet(const Text& url, qint64 maxBytes);

}  // namespace lumora
