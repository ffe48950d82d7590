#include "scripting/PinyinInitial.h"

namespace lumora {

// Generated into the build tree by lumora_pinyin_table_generator: one byte per GBK code,
// row by lead byte, 'A'-'Z' or '-' where there is no reading.
extern const char kPinyinInitialTable[];

char PinyinInitial(unsigned char lead, unsigned char trail) {
    if (lead < kGbkFirstLead || lead > 0xFE || trail < kGbkFirstTrail || trail > 0xFE) return 0;
    const int index = (lead - kGbkFirstLead) * kGbkTrailCount + (trail - kGbkFirstTrail);
    const char letter = kPinyinInitialTable[index];
    return letter == '-' ? 0 : letter;
}

}  // namespace lumora
