// libFuzzer entry for the dictionary text form: Parse and HexDecode on arbitrary bytes.
#include <cstdio>
#include <cstdlib>

#include "DictionaryTextChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray broken = lumora::testing::CheckDictionaryTextInput(input);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s\n", broken.constData());
        std::abort();
    }
    return 0;
}
