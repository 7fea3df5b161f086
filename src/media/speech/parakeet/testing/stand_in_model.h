#pragma once
// A stand-in for the Parakeet model folder, for tests and benchmarks: graphs with the real model's input and
// output names, element types and shapes, whose behaviour a test can reason about.
//
// The encoder averages the features over the band axis (mean 0 over the window, so loud frames average above 0
// and quiet ones below) and keeps every subsampling-th frame, copied across the D values of a frame. The joint
// picks a row of a constant table and scores that row's token and duration highest: by the frame's energy
// (above 0 or not) and `targets`, or by the number of times the decoder's states were carried (the stand-in's
// states count the steps that made them). The int8 variant computes the averages through DynamicQuantizeLinear
// and MatMulInteger, as a dynamically quantised export does.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvelin::testing_support {

// A row of the joint's table: the token (index among the token logits) and the duration index it scores highest.
struct JointChoice {
  std::size_t token = 0;
  std::size_t duration = 0;
};

struct StandInModel {
  enum class Pick {
    // Row (loud ? token logits : 0) + targets: 2 × token-logit rows, quiet ones first.
    energy_and_target,
    // Row min(times the states were carried, rows - 1).
    carried_states,
  };

  std::vector<std::string> tokens = {"\u2581he", "llo", "\u2581world", "<blk>"};  // vocab.txt, by id
  std::vector<std::uint32_t> durations = {0, 1, 2, 3, 4};
  bool config_states_durations = true;
  std::size_t features = 128;
  std::size_t subsampling = 8;
  std::int64_t width = 4;   // D
  std::int64_t hidden = 3;  // H of the states [2, 1, H]
  Pick pick = Pick::energy_and_target;
  std::vector<JointChoice> table;
  bool int8 = false;

  // The token logits: the tokens, and a blank after them when none is "<blk>".
  std::size_t token_logits() const;
};

std::string stand_in_encoder(const StandInModel& model);
std::string stand_in_joint(const StandInModel& model);
std::string stand_in_vocabulary(const StandInModel& model);
std::string stand_in_config(const StandInModel& model);

// Loud frames: at the start "\u2581he" and stay; after it "llo" and skip a frame; after that "\u2581world"; then
// blanks. Quiet frames: blanks. So it says "hello world" once, at the first loud stretch of what it is given.
StandInModel talking_model();

// The four files, under the runner's names, in `folder` (made when missing).
void write_stand_in_model(const std::filesystem::path& folder, const StandInModel& model);

}  // namespace corvelin::testing_support
