#include "media/speech/parakeet/tdt_decoder.h"

#include <gtest/gtest.h>

#include "media/onnx/testing/loaded_runtime.h"
#include "media/speech/parakeet/testing/stand_in_model.h"

namespace corvelin {
namespace {

using testing_support::JointChoice;
using testing_support::StandInModel;

// The stand-in's tokens: 0 "▁he", 1 "llo", 2 "▁world", 3 the blank; durations 0 to 4 by index.
constexpr std::size_t kHe = 0, kLlo = 1, kWorld = 2, kBlank = 3;
constexpr float kQuiet = -1.0f, kLoud = 1.0f;

// A table picked by energy and target: every quiet row moves one frame on with a blank; the loud rows by target.
std::vector<JointChoice> by_target(JointChoice after_he, JointChoice after_llo, JointChoice after_world,
                                   JointChoice at_start) {
  const JointChoice quiet{kBlank, 1};
  return {quiet, quiet, quiet, quiet, after_he, after_llo, after_world, at_start};
}

// Frames of the stand-in's width, each holding its energy in every value.
std::vector<float> frames_of(const std::vector<float>& energies, std::size_t width) {
  std::vector<float> frames;
  for (float e : energies) frames.insert(frames.end(), width, e);
  return frames;
}

std::vector<DecodedToken> repeated(std::size_t id, std::size_t frame, std::size_t count) {
  return std::vector<DecodedToken>(count, DecodedToken{id, frame, frame + 1});
}

TEST(TdtDecoderTest, DecodesGreedilyByTokenAndDuration) {
  struct Case {
    const char* what;
    StandInModel::Pick pick;
    std::vector<JointChoice> table;
    std::vector<float> energies;
    std::vector<DecodedToken> tokens;
  };
  std::vector<DecodedToken> ten_a_frame = repeated(kHe, 0, 10);
  for (const DecodedToken& t : repeated(kHe, 1, 10)) ten_a_frame.push_back(t);
  const Case cases[] = {
      {"a duration of 0 stays on the frame, 2 skips one, and `targets` is the last token emitted",
       StandInModel::Pick::energy_and_target,
       by_target({kLlo, 2}, {kWorld, 1}, {kBlank, 1}, {kHe, 0}),
       {kQuiet, kLoud, kLoud, kLoud, kLoud, kQuiet, kQuiet, kQuiet},
       {{kHe, 1, 3}, {kLlo, 1, 3}, {kWorld, 3, 4}}},
      {"a blank may skip frames too",
       StandInModel::Pick::energy_and_target,
       by_target({kBlank, 1}, {kBlank, 1}, {kBlank, 1}, {kHe, 1}),
       {kQuiet, kLoud, kQuiet, kQuiet},
       {{kHe, 1, 2}}},
      {"the tenth token at a frame moves on",
       StandInModel::Pick::energy_and_target,
       by_target({kHe, 0}, {kBlank, 1}, {kBlank, 1}, {kHe, 0}),
       {kLoud, kLoud, kQuiet},
       ten_a_frame},
      {"a blank-only joint ends, even when it asks to stay",
       StandInModel::Pick::energy_and_target,
       {{kBlank, 0}, {kBlank, 0}, {kBlank, 0}, {kBlank, 0}, {kBlank, 0}, {kBlank, 0}, {kBlank, 0}, {kBlank, 0}},
       {kLoud, kQuiet, kLoud, kLoud},
       {}},
      {"a token never ends past the last frame",
       StandInModel::Pick::energy_and_target,
       by_target({kBlank, 1}, {kBlank, 1}, {kBlank, 1}, {kWorld, 4}),
       {kQuiet, kQuiet, kLoud},
       {{kWorld, 2, 3}}},
      // The stand-in picks its row by how often its states were carried: once after "▁he", so the blank next;
      // carrying them after the blank as well would reach "▁world", never carrying them would repeat "▁he".
      {"states are carried after an emission only",
       StandInModel::Pick::carried_states,
       {{kHe, 0}, {kBlank, 0}, {kWorld, 1}},
       {kLoud, kLoud, kLoud},
       {{kHe, 0, 1}}},
      {"no frames, no tokens",
       StandInModel::Pick::energy_and_target,
       by_target({kHe, 0}, {kHe, 0}, {kHe, 0}, {kHe, 0}),
       {},
       {}},
  };
  auto runtime = onnx::loaded_runtime();
  ASSERT_TRUE(runtime);
  for (bool int8 : {false, true}) {
    for (const Case& c : cases) {
      StandInModel model;
      model.pick = c.pick;
      model.table = c.table;
      model.int8 = int8;
      auto joint = onnx::Session::from_bytes(runtime, testing_support::stand_in_joint(model), {1, 1});
      ASSERT_TRUE(joint) << joint.error();
      auto decoder = TdtDecoder::create(std::move(*joint), "joint", model.token_logits(), kBlank, model.durations);
      ASSERT_TRUE(decoder) << decoder.error();
      EXPECT_EQ(decoder->frame_width(), 4u);
      auto tokens = decoder->decode(frames_of(c.energies, 4), 4);
      ASSERT_TRUE(tokens) << c.what << ": " << tokens.error();
      EXPECT_EQ(*tokens, c.tokens) << c.what << (int8 ? " (int8)" : "");
    }
  }
}

TEST(TdtDecoderTest, FindsTheHighestScoresAnywhereInLongRows) {
  // 20 tokens and the blank, 10 durations (0 to 9): choices at the start, middle and end of each part of the row.
  StandInModel model;
  model.tokens.clear();
  for (int i = 0; i < 20; ++i) model.tokens.push_back("t" + std::to_string(i));
  model.tokens.push_back("<blk>");
  model.durations = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::size_t blank = 20;
  model.table.assign(2 * 21, JointChoice{blank, 1});
  model.table[21 + blank] = {19, 0};
  model.table[21 + 19] = {5, 3};
  model.table[21 + 5] = {14, 9};
  model.table[21 + 14] = {0, 1};
  auto runtime = onnx::loaded_runtime();
  auto joint = onnx::Session::from_bytes(runtime, testing_support::stand_in_joint(model), {1, 1});
  ASSERT_TRUE(joint) << joint.error();
  auto decoder = TdtDecoder::create(std::move(*joint), "joint", 21, blank, model.durations);
  ASSERT_TRUE(decoder) << decoder.error();
  auto tokens = decoder->decode(frames_of(std::vector<float>(15, kLoud), 4), 4);
  ASSERT_TRUE(tokens) << tokens.error();
  EXPECT_EQ(*tokens, (std::vector<DecodedToken>{{19, 0, 3}, {5, 0, 3}, {14, 3, 12}, {0, 12, 13}}));
}

TEST(TdtDecoderTest, AJointOfAnotherLogitCountIsRefused) {
  // Four durations in the graph, five in the model's configuration.
  StandInModel model;
  model.table = by_target({kHe, 0}, {kHe, 0}, {kHe, 0}, {kHe, 0});
  model.durations = {0, 1, 2, 3};
  auto runtime = onnx::loaded_runtime();
  auto joint = onnx::Session::from_bytes(runtime, testing_support::stand_in_joint(model), {1, 1});
  ASSERT_TRUE(joint) << joint.error();
  auto refused = TdtDecoder::create(std::move(*joint), "joint", 4, kBlank, {0, 1, 2, 3, 4});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "joint's output \"outputs\" is [1, 1, 1, 8], where the runner needs [1, 1, 1, 9]");
}

}  // namespace
}  // namespace corvelin
