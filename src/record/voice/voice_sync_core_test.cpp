#include "record/voice/voice_sync_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::voice {
namespace {

using prompter::VoiceSyncState;

const std::vector<std::string> kWords = {"amber", "basil",  "cedar",  "dahlia", "ember",   "fennel", "garnet",
                                         "hazel", "indigo", "jasper", "kelp",   "lilac",   "maple",  "nutmeg",
                                         "olive", "pepper", "quartz", "russet", "saffron", "thyme"};

std::string words_from(std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + kWords[i];
  return out;
}

VoiceScript script_in_lines(std::size_t per_line) {
  VoiceScript script;
  for (std::size_t i = 0; i < kWords.size(); i += per_line)
    script.lines.push_back(words_from(i, std::min(i + per_line, kWords.size())));
  script.text = words_from(0, kWords.size());
  return script;
}

// The script's words from..to heard `gap` seconds apart.
std::vector<HeardWord> reading(std::size_t from, std::size_t to, double start, double gap) {
  std::vector<HeardWord> out;
  for (std::size_t i = from; i < to; ++i) {
    const double t = start + gap * static_cast<double>(i - from);
    out.push_back(HeardWord{std::nullopt, kWords[i], t, t + gap / 2});
  }
  return out;
}

VoiceSyncCore enabled_core() {
  VoiceSyncCore core;
  core.enable(script_in_lines(5), false, 0);
  return core;
}

TEST(VoiceSyncCore, TargetLooksAheadByTheRate) {
  // No measured rate: 2.7 words a second x 0.45 s = 1.215, rounded to 1.
  VoiceSyncCore core = enabled_core();
  core.manual_position_changed(10);
  EXPECT_EQ(core.target(), (VoiceTarget{11, 10}));
  EXPECT_DOUBLE_EQ(core.confidence(), 0.5);
  // At the end, the target cannot pass the last word.
  core.manual_position_changed(19);
  EXPECT_EQ(core.target(), (VoiceTarget{19, 19}));
  // Beyond the script: the last word.
  core.manual_position_changed(5000);
  EXPECT_EQ(core.target(), (VoiceTarget{19, 19}));

  // Ten words five a second measure a rate near 4 (5 - 2.3 x 0.9^9 = 4.11): 4.11 x 0.45 rounds to 2.
  VoiceSyncCore measured = enabled_core();
  measured.ingest(reading(0, 10, 0, 0.2));
  ASSERT_TRUE(measured.report() && measured.report()->rate_known);
  EXPECT_NEAR(measured.report()->rate, 4.11, 0.01);
  EXPECT_EQ(measured.state(), VoiceSyncState::tracking);
  EXPECT_EQ(measured.target(), (VoiceTarget{11, 9}));
  measured.ingest(reading(10, 20, 2, 0.2));
  EXPECT_EQ(measured.target(), (VoiceTarget{19, 19}));
}

TEST(VoiceSyncCore, HoldingClearsTheTargetUntilTheNextPlacement) {
  VoiceSyncCore core = enabled_core();
  core.ingest(reading(0, 4, 0, 0.35));
  ASSERT_TRUE(core.target());
  const std::optional<VoiceTarget> sent = core.target();
  EXPECT_FALSE(core.target_to_send(sent));

  core.ingest({HeardWord{std::nullopt, "90210", 2, 2.2}});
  EXPECT_EQ(core.state(), VoiceSyncState::holding);
  EXPECT_FALSE(core.target());
  const auto cleared = core.target_to_send(sent);
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(*cleared);  // the helper is told there is no target any more
  EXPECT_FALSE(core.target_to_send(std::nullopt));

  // A manual move recomputes the target and ends holding.
  core.manual_position_changed(6);
  EXPECT_EQ(core.state(), VoiceSyncState::tracking);
  EXPECT_EQ(core.target_to_send(std::nullopt), std::optional<std::optional<VoiceTarget>>(VoiceTarget{7, 6}));

  // Empty batches change nothing.
  const auto before = core.report();
  core.ingest({});
  EXPECT_EQ(core.report(), before);
}

TEST(VoiceSyncCore, ScriptChanges) {
  VoiceSyncCore core = enabled_core();
  core.ingest(reading(0, 6, 0, 0.35));
  ASSERT_EQ(core.aligner()->position(), 5u);
  ASSERT_GT(core.aligner()->history_size(), 0u);

  // The same script again leaves the aligner alone, history and all.
  core.script_changed(script_in_lines(5), false, 0);
  EXPECT_EQ(core.aligner()->history_size(), 6u);

  // The same text in other lines keeps the spoken position but starts a fresh history.
  core.script_changed(script_in_lines(7), false, 0);
  EXPECT_EQ(core.aligner()->position(), 5u);
  EXPECT_EQ(core.aligner()->history_size(), 0u);
  EXPECT_EQ(core.aligner()->index().words[7].line, 1u);
  ASSERT_TRUE(core.target());
  EXPECT_EQ(core.target()->spoken, 5u);

  // Another text starts from the top.
  VoiceScript other = script_in_lines(7);
  other.text += " ";
  core.script_changed(other, true, 12);
  EXPECT_EQ(core.aligner()->position(), 0u);

  // No script, or one without lines, drops everything.
  core.script_changed(VoiceScript{"x", {}}, true, 3);
  EXPECT_FALSE(core.aligner());
  EXPECT_FALSE(core.target());
  // With no aligner yet, the caller's position is used.
  core.script_changed(script_in_lines(5), true, 12);
  EXPECT_EQ(core.aligner()->position(), 12u);
  EXPECT_EQ(core.target(), (VoiceTarget{13, 12}));
}

TEST(VoiceSyncCore, EnableAndTuning) {
  VoiceSyncCore core;
  core.enable(script_in_lines(5), true, 8);
  EXPECT_EQ(core.aligner()->position(), 8u);
  EXPECT_FALSE(core.state());
  EXPECT_FALSE(core.report());
  EXPECT_FALSE(core.target());
  core.enable(script_in_lines(5), false, 8);
  EXPECT_EQ(core.aligner()->position(), 0u);

  core.manual_position_changed(4);
  core.tuning_changed(VoiceSyncTuning{7.0, 1.0, true, true, true}, false, 0);
  const AlignerConfig& config = core.aligner()->config();
  EXPECT_EQ(config.lookbehind, 20u);  // strictness clamped to 1
  EXPECT_TRUE(config.backtracking && config.strict_relock && config.reread_search);
  EXPECT_EQ(core.aligner()->position(), 4u);
  EXPECT_EQ(core.target(), (VoiceTarget{7, 4}));  // 4 + round(2.7 x 1.0)

  core.enable(std::nullopt, false, 0);
  EXPECT_FALSE(core.aligner());
  core.tuning_changed(VoiceSyncTuning{}, true, 3);
  EXPECT_FALSE(core.aligner());
  EXPECT_FALSE(core.target());
  core.manual_position_changed(3);  // nothing to move
  core.observe_audio(false, 1);
  EXPECT_FALSE(core.target());
}

TEST(VoiceSyncCore, SilenceFeedsBothAccumulators) {
  VoiceSyncCore core = enabled_core();
  core.observe_audio(false, 0.04);
  core.observe_audio(true, 0.04);
  core.observe_audio(false, -1);
  core.observe_audio(false, 0.04);
  EXPECT_NEAR(core.aligner()->silence_since_word(), 0.08, 1e-12);
  EXPECT_NEAR(core.aligner()->silence_since_anchor(), 0.08, 1e-12);
  // A heard word resets the one, an accepted placement the other.
  core.ingest(reading(0, 3, 0, 0.35));
  EXPECT_EQ(core.aligner()->silence_since_word(), 0);
  EXPECT_EQ(core.aligner()->silence_since_anchor(), 0);
}

}  // namespace
}  // namespace corvelin::voice
