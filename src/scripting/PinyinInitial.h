#pragma once
// First letter of the Mandarin reading of a GBK character, as the dictionary's key sort needs it.
// The table behind it is generated at build time from the Unihan readings (the first reading of
// kMandarin); characters without a reading there (punctuation, kana, Greek, box drawing) have none.

namespace lumora {

// The GBK two-byte area: lead bytes 0x81-0xFE, trail bytes 0x40-0xFE except 0x7F.
inline constexpr int kGbkFirstLead = 0x81;
inline constexpr int kGbkLeadCount = 0xFE - 0x81 + 1;
inline constexpr int kGbkFirstTrail = 0x40;
inline constexpr int kGbkTrailCount = 0xFE - 0x40 + 1;

// 'A'-'Z' for the character made of `lead` and `trail`, or 0 when the pair is not a GBK
// character or the character has no Mandarin reading.
char PinyinInitial(unsigned char lead, unsigned char trail);

}  // namespace lumora
