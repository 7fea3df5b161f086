/*
 * Checks the one-line wording of voice chains through a single table of chains and expected texts,
 * from no chain at all to steps with extra parameters. Steps are built by a small helper, so each
 * row shows only what matters to it.
 */
#include "core/params/voice_chain_words.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

VoiceStep voice_step(VoiceStepKind kind, bool enabled, VoiceStrength strength,
                     std::map<std::string, ParamValue> params = {}) {
  return VoiceStep{kind, enabled, strength, std::move(params)};
}

// The loudness row is listed before denoise and must come out after it, and the second denoise
// must vanish, so these rows also depend on how the chain normalizes.
TEST(VoiceChainWords, DescribeTable) {
  struct Case {
    std::optional<VoiceChain> chain;
    const char* words;
  } cases[] = {
      {std::nullopt, "none"},
      {VoiceChain{}, "empty (plays as recorded)"},
      // Normal form: kind order, the first step of a kind only.
      {VoiceChain{{voice_step(VoiceStepKind::loudness, true, VoiceStrength::amount(1),
                              {{"target", ParamValue::number(-16)}, {"peak", ParamValue::number(-1.5)}}),
                   voice_step(VoiceStepKind::denoise, true, VoiceStrength::automatic()),
                   voice_step(VoiceStepKind::denoise, false, VoiceStrength::amount(1))}},
       "denoise auto, loudness 1 to -16 LUFS (peak -1.5)"},
      {VoiceChain{{voice_step(VoiceStepKind::eq, false, VoiceStrength::amount(0.5),
                              {{"preset", ParamValue::string("warm")}, {"mode", ParamValue::string("x")}})}},
       "eq warm 0.5 (mode String(\"x\")) (off)"},
      {VoiceChain{{voice_step(VoiceStepKind::eq, true, VoiceStrength::amount(1))}}, "eq clear 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(voice_chain::describe(c.chain), c.words) << c.words;
}

}  // namespace
}  // namespace corvelin
