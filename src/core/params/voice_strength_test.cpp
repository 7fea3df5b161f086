/*
 * Pins down how a voice strength is parsed, turned into a cap, described and carried through JSON.
 * Each test runs a table of inputs against expected results, and failures are folded into the
 * expected text as "error: " plus the message, so good and bad input share one table. The exact
 * wording of messages is therefore part of what is tested.
 */
#include "core/params/voice_strength.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// "auto", the amount as text, or "error: " and the message.
std::string parsed(std::string_view text) {
  auto r = VoiceStrength::parse(text);
  if (!r) return "error: " + r.error();
  // Auto has to be handled before the next line, because as_amount gives null for it and the
  // result is dereferenced there.
  if (r->is_automatic()) return "auto";
  return fmt::format("{}", *r->as_amount());
}

// The edge rows matter most: "1e-400" shrinks to 0 and passes, "1e400" is refused as an amount yet
// "1e400dB" counts as full, and "-0" keeps its sign. Messages must quote the input as typed, not
// the lower-cased copy.
TEST(VoiceStrength, Parse) {
  const std::pair<const char*, const char*> cases[] = {
      {" Auto ", "auto"},
      {"AUTOMATIC", "auto"},
      {"\tgentle\n", "0.5"},
      {"Full", "1"},
      {"0.3", "0.3"},
      {"+0.25", "0.25"},
      {"1", "1"},
      {"0", "0"},
      {"-0", "-0"},
      {"5e-1", "0.5"},
      {".5", "0.5"},
      {"1e-400", "0"},
      {"12dB", "0.5"},
      {"12 db", "0.5"},
      {" 12DB ", "0.5"},
      {"0dB", "0"},
      {"6dB", "0.25"},
      {"24dB", "0.75"},
      {"60dB", "0.9"},
      {"100dB", "1"},
      {"250dB", "1"},
      {"infdb", "1"},
      {"1e400dB", "1"},
      {"-3dB", "error: \"-3dB\": a cap is 0 dB or more"},
      {"nandB", "error: \"nandB\": a cap is 0 dB or more"},
      {"xdB", "error: \"xdB\" isn't a cap in dB"},
      {"dB", "error: \"dB\" isn't a cap in dB"},
      {"+-3dB", "error: \"+-3dB\" isn't a cap in dB"},
      {"1.5", "error: \"1.5\": an amount is from 0 to 1"},
      {"-0.1", "error: \"-0.1\": an amount is from 0 to 1"},
      {"inf", "error: \"inf\": an amount is from 0 to 1"},
      {"NaN", "error: \"NaN\": an amount is from 0 to 1"},
      {"1e400", "error: \"1e400\": an amount is from 0 to 1"},
      {"", "error: \"\" isn't auto, gentle, full, an amount from 0 to 1 or a cap like 12dB"},
      {"half", "error: \"half\" isn't auto, gentle, full, an amount from 0 to 1 or a cap like 12dB"},
      {"0,5", "error: \"0,5\" isn't auto, gentle, full, an amount from 0 to 1 or a cap like 12dB"},
      {"0x1", "error: \"0x1\" isn't auto, gentle, full, an amount from 0 to 1 or a cap like 12dB"},
      {"say \"hi\"", "error: \"say \\\"hi\\\"\" isn't auto, gentle, full, an amount from 0 to 1 or a cap like 12dB"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(parsed(in), out) << in;
}

// Amounts outside 0 to 1 must act like the nearest end, so 1.2 has no cap and -1 has a cap of 0.
// The closing loop sends caps through parse and back on both sides of the 12 dB bend: 18 dB
// becomes about 0.667, and 6 / (1 - 0.667) is 18 again. It stops at 99 because from 100 on parse
// gives 1, which has no cap to compare.
TEST(VoiceStrength, CapDb) {
  const std::pair<double, std::optional<double>> cases[] = {
      {1, std::nullopt}, {1.2, std::nullopt}, {0.5, 12}, {0.25, 6}, {0.75, 24}, {0.9, 60}, {-1, 0}, {0, 0},
  };
  for (auto [amount, cap] : cases) {
    const auto got = VoiceStrength::cap_db(amount);
    // An ASSERT, so that a mismatch ends the test before an empty optional is dereferenced below.
    ASSERT_EQ(got.has_value(), cap.has_value()) << amount;
    if (cap) {
      EXPECT_NEAR(*got, *cap, 1e-12) << amount;
    }
  }
  // The cap of a parsed cap gives the cap back.
  for (double db : {3.0, 12.0, 18.0, 40.0, 99.0})
    EXPECT_NEAR(*VoiceStrength::cap_db(*VoiceStrength::parse(fmt::format("{}dB", db))->as_amount()), db, 1e-9);
}

// Amounts beyond the range can be built directly, since amount() doesn't check them; 1.5 and -1
// show that describe copes with both.
TEST(VoiceStrength, Describe) {
  const std::pair<VoiceStrength, const char*> cases[] = {
      {VoiceStrength::automatic(), "auto"},
      {VoiceStrength::amount(0.5), "gentle (12 dB cap)"},
      {VoiceStrength::amount(1), "full"},
      {VoiceStrength::amount(1.5), "full"},
      {VoiceStrength::amount(0.25), "0.25 (6.0 dB cap)"},
      {VoiceStrength::amount(0.75), "0.75 (24.0 dB cap)"},
      {VoiceStrength::amount(0.3), "0.3 (7.2 dB cap)"},
      {VoiceStrength::amount(0), "0 (0.0 dB cap)"},
      {VoiceStrength::amount(-1), "-1 (0.0 dB cap)"},
  };
  for (const auto& [s, text] : cases) EXPECT_EQ(s.describe(), text) << text;
}

// Words that parse accepts, such as "gentle", "Auto" and "12dB", must fail here, which keeps typed
// forms out of stored chains.
TEST(VoiceStrength, Json) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("auto")", R"("auto")"},
      {"0.5", "0.5"},
      {"0", "0"},
      {"1", "1"},
      {R"("gentle")", R"(error: a strength is "auto" or a number, not "gentle")"},
      {R"("Auto")", R"(error: a strength is "auto" or a number, not "Auto")"},
      {R"("12dB")", R"(error: a strength is "auto" or a number, not "12dB")"},
      {"1.5", "error: a strength is from 0 to 1, not 1.5"},
      {"-2", "error: a strength is from 0 to 1, not -2"},
      {"1e30", "error: a strength is from 0 to 1, not 1000000000000000000000000000000"},
      {"true", "error: expected a number"},
      {"null", "error: expected a number"},
  };
  for (auto [in, out] : cases) {
    // The inputs must be well-formed JSON, as value() is taken without a check; only the strength
    // decoder's errors reach the comparison.
    auto r = from_json<VoiceStrength>(parse(in).value());
    EXPECT_EQ(r ? to_compact(to_json(*r)) : "error: " + r.error().to_string(), out) << in;
  }
}

}  // namespace
}  // namespace corvelin
