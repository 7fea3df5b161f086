#include "media/speech/parakeet/tdt_decoder.h"

#include <algorithm>
#include <bit>
#include <limits>

#include <fmt/format.h>

#include "media/speech/parakeet/graph_contract.h"
#include "media/speech/parakeet/lanes.h"

namespace corvelin {

namespace {

using onnx::ElementType;
using onnx::NamedTensor;

constexpr const char* kStateInputs[2] = {"input_states_1", "input_states_2"};
// Values in one of the decoder's states (the real model's hold 2 × 640).
constexpr std::int64_t kLargestState = std::int64_t{1} << 24;
constexpr const char* kStateOutputs[2] = {"output_states_1", "output_states_2"};

// The index of the largest value, the first of equal ones; values that are not numbers never win, and without any
// number it is 0. Two sets of four lanes keep their own largest and its index (two, so one compare need not wait
// for the other), and the eight are compared at the end.
std::size_t largest(const float* values, std::size_t count) {
  using lanes::Floats;
  using lanes::Ints;
  constexpr float kLowest = -std::numeric_limits<float>::infinity();
  constexpr std::size_t kStep = 2 * lanes::kCount;
  std::size_t best = 0;
  float top = kLowest;
  std::size_t i = 0;
  if (count >= kStep) {
    Floats lane_top[2] = {Floats{} + kLowest, Floats{} + kLowest};
    Ints lane_best[2] = {};
    Ints index[2] = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    for (; i + kStep <= count; i += kStep) {
      for (std::size_t set = 0; set < 2; ++set) {
        const Floats v = lanes::load(values + i + set * lanes::kCount);
        const Ints higher = v > lane_top[set];
        lane_top[set] =
            std::bit_cast<Floats>((std::bit_cast<Ints>(v) & higher) | (std::bit_cast<Ints>(lane_top[set]) & ~higher));
        lane_best[set] = (index[set] & higher) | (lane_best[set] & ~higher);
        index[set] += static_cast<std::int32_t>(kStep);
      }
    }
    for (std::size_t set = 0; set < 2; ++set) {
      for (std::size_t lane = 0; lane < lanes::kCount; ++lane) {
        const auto at = static_cast<std::size_t>(lane_best[set][lane]);
        if (lane_top[set][lane] > top || (lane_top[set][lane] == top && at < best)) {
          top = lane_top[set][lane];
          best = at;
        }
      }
    }
  }
  for (; i < count; ++i) {
    if (values[i] > top) {
      top = values[i];
      best = i;
    }
  }
  return best;
}

}  // namespace

Result<TdtDecoder, std::string> TdtDecoder::create(onnx::Session joint, std::string graph, std::size_t token_logits,
                                                   std::size_t blank, std::vector<std::uint32_t> durations) {
  const auto logits = static_cast<std::int64_t>(token_logits + durations.size());
  const std::vector<ContractTensor> inputs = {
      {"encoder_outputs", ElementType::float32, {{1, ""}, {-1, "D"}, {1, ""}}},
      {"targets", ElementType::int32, {{1, ""}, {1, ""}}},
      {"target_length", ElementType::int32, {{1, ""}}},
      {kStateInputs[0], ElementType::float32, {{-1, "layers"}, {1, ""}, {-1, "H"}}},
      {kStateInputs[1], ElementType::float32, {{-1, "layers"}, {1, ""}, {-1, "H"}}},
  };
  const std::vector<ContractTensor> outputs = {
      {"outputs", ElementType::float32, {{1, ""}, {1, ""}, {1, ""}, {logits, ""}}},
      {kStateOutputs[0], ElementType::float32, {{-1, "layers"}, {1, ""}, {-1, "H"}}},
      {kStateOutputs[1], ElementType::float32, {{-1, "layers"}, {1, ""}, {-1, "H"}}},
  };
  TRY(check_inputs(graph, joint.inputs(), inputs));
  TRY(check_outputs(graph, joint.outputs(), outputs));

  TdtDecoder decoder;
  // The states start as zeros, so their sizes must be known before the first step.
  for (std::size_t s = 0; s < 2; ++s) {
    const onnx::TensorInfo& state = *find_tensor(joint.inputs(), kStateInputs[s]);
    if (state.shape[0].size <= 0 || state.shape[2].size <= 0) {
      return unexpected(fmt::format("{}'s input \"{}\" is {}, where the runner needs its layers and H fixed", graph,
                                    kStateInputs[s], shape_text(state.shape)));
    }
    if (state.shape[0].size > kLargestState / state.shape[2].size) {
      return unexpected(fmt::format("{}'s input \"{}\" is {}, larger than any state the runner keeps", graph,
                                    kStateInputs[s], shape_text(state.shape)));
    }
    decoder.state_shape_[s] = {state.shape[0].size, 1, state.shape[2].size};
  }
  const std::int64_t width = find_tensor(joint.inputs(), "encoder_outputs")->shape[1].size;
  if (width == 0) return unexpected(fmt::format("{}'s input \"encoder_outputs\" takes frames of no values", graph));
  if (width > 0) decoder.frame_width_ = static_cast<std::size_t>(width);
  decoder.joint_.emplace(std::move(joint));
  decoder.graph_ = std::move(graph);
  decoder.token_logits_ = token_logits;
  decoder.blank_ = blank;
  decoder.durations_ = std::move(durations);
  return decoder;
}

Result<std::vector<DecodedToken>, std::string> TdtDecoder::decode(std::span<const float> encoded,
                                                                  std::size_t width) const {
  std::vector<DecodedToken> tokens;
  if (width == 0) return tokens;
  const std::size_t frames = encoded.size() / width;
  const std::size_t logit_count = token_logits_ + durations_.size();

  // The inputs are made once; each step rewrites the frame, and an emission the target and the states.
  NamedTensor inputs[5] = {
      NamedTensor::of("encoder_outputs", {1, static_cast<std::int64_t>(width), 1}, std::vector<float>(width)),
      NamedTensor::of("targets", {1, 1}, std::vector<std::int32_t>{static_cast<std::int32_t>(blank_)}),
      NamedTensor::of("target_length", {1}, std::vector<std::int32_t>{1}),
      {},
      {},
  };
  for (std::size_t s = 0; s < 2; ++s) {
    std::size_t count = 1;
    for (std::int64_t size : state_shape_[s]) count *= static_cast<std::size_t>(size);
    inputs[3 + s] = NamedTensor::of(kStateInputs[s], state_shape_[s], std::vector<float>(count, 0.0f));
  }
  // The outputs are written in place: the logits, and the states a step would carry, which an emission swaps
  // with the inputs' (so neither is copied).
  NamedTensor outputs[3] = {
      NamedTensor::of("outputs", {1, 1, 1, static_cast<std::int64_t>(logit_count)}, std::vector<float>(logit_count)),
      NamedTensor::of(kStateOutputs[0], state_shape_[0], std::vector<float>(inputs[3].element_count())),
      NamedTensor::of(kStateOutputs[1], state_shape_[1], std::vector<float>(inputs[4].element_count())),
  };
  auto& frame_values = std::get<std::vector<float>>(inputs[0].data);
  auto& target = std::get<std::vector<std::int32_t>>(inputs[1].data);
  const float* logits = std::get<std::vector<float>>(outputs[0].data).data();

  std::size_t t = 0;
  std::size_t emitted_here = 0;
  std::size_t unended = 0;  // the first token still waiting for its end
  // Moves decoding on to frame `next`; the tokens of the frame left end there.
  auto move_to = [&](std::size_t next) {
    const std::size_t end = std::min(next, frames);
    for (; unended < tokens.size(); ++unended) tokens[unended].end = end;
    t = next;
    emitted_here = 0;
  };
  std::size_t loaded = frames;  // the frame whose values the input holds
  while (t < frames) {
    if (loaded != t) {
      std::copy_n(encoded.data() + t * width, width, frame_values.begin());
      loaded = t;
    }
    if (auto run = joint_->run_into(inputs, outputs); !run) {
      return unexpected(fmt::format("{} failed: {}", graph_, run.error()));
    }
    const std::size_t token = largest(logits, token_logits_);
    const std::uint32_t step = durations_[largest(logits + token_logits_, durations_.size())];

    if (token != blank_) {
      tokens.push_back({token, t, t + 1});
      ++emitted_here;
      target[0] = static_cast<std::int32_t>(token);
      std::swap(inputs[3].data, outputs[1].data);
      std::swap(inputs[4].data, outputs[2].data);
    }
    if (step > 0) {
      move_to(t + step);
    } else if (token == blank_ || emitted_here >= kSymbolsPerFrame) {
      move_to(t + 1);
    }
  }
  return tokens;
}

}  // namespace corvelin
