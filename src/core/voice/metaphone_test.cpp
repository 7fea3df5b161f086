#include "core/voice/metaphone.h"

#include <gtest/gtest.h>

#include <string>

namespace corvelin::voice {
namespace {

TEST(Metaphone, Keys) {
  const std::pair<std::string, std::string> cases[] = {
      {"Knight", "NFT"},       {"two", "T"},      {"to", "T"},          {"sugar", "XKR"},
      {"sure", "XR"},          {"Thomas", "0MS"}, {"123", ""},          {"", ""},
      {"Wright", "RFT"},       {"Whale", "WL"},                          // "WH" drops the H
      {"Xavier", "SFR"},                                                 // a leading X sounds as S
      {"gnome", "NM"},         {"aero", "ER"},    {"lamb", "LM"},        // a final B after M is silent
      {"science", "SNS"},                                                // C after S before E or I is silent
      {"special", "SPXL"},                                               // "cia"
      {"church", "XRX"},       {"judge", "JJ"},                          // "dge"
      {"phone", "FN"},         {"nation", "NXN"},                        // "tio"
      {"vision", "FXN"},                                                 // "sio"
      {"letter", "LTR"},                                                 // a doubled letter codes once
      {"accent", "AKSNT"},                                               // but C doubles
      {"box", "BKS"},          {"hello", "HL"},   {"ahead", "AT"},       // H between vowels is silent
      {"yes", "YS"},           {"quiz", "KS"},    {"na\u00EFve", "NF"},  // a letter outside A to Z codes as nothing
      {"q\u0308a", ""},         // a letter and a mark that do not compose hold the first place: the A codes nothing
      {"stra\u00DFe", "STRS"},  // upper-casing gives SS
      {"don't", "TNT"},
  };
  for (const auto& [word, key] : cases) EXPECT_EQ(encode(word), key) << word;
}

TEST(Metaphone, StartsWithComparesCharacters) {
  EXPECT_TRUE(starts_with("SU", U"SUGAR"));
  EXPECT_TRUE(starts_with("", U""));
  EXPECT_FALSE(starts_with("SUGAR", U"SUG"));
  EXPECT_TRUE(starts_with("\u00C9T", U"\u00C9TE"));
  EXPECT_FALSE(starts_with("\u00C9", U"E"));
}

}  // namespace
}  // namespace corvelin::voice
