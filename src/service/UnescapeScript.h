#pragma once
// The service's escape conversion as the script that defines it, run through the script engine
// object. The program decodes with the native UnescapeUnicode (Extract.h), which gives the same
// result without starting a JavaScript engine per call; this form is kept to hold the native
// one to it.

#include "text/Text.h"

namespace lumora {

// The stored script: five lines joined by CR LF (none after the last), 506 bytes. It defines
// ToUnicode, UnUnicode, native2ascii and toHex; only UnUnicode is called.
Text UnescapeScript();

// UnescapeUnicode through a fresh JavaScript engine: runs UnUnicode of the stored script on
// `text` and converts the result to text. Empty text when the engine cannot run it.
Text UnescapeUnicodeByScript(const Text& text);

}  // namespace lumora
