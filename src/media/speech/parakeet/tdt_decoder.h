#pragma once
// Greedy decoding of a token-and-duration transducer over the model's decoder and joint network (one graph):
// frame by frame, the joint scores the next token and how many frames to move on, given the encoder's frame, the
// last emitted token (the blank before any) and the decoder's states.
//
// The joint's last axis holds the token logits (the vocabulary and the blank) followed by the duration logits.
// A token other than the blank is emitted at the frame, and only then do the decoder's new states replace the
// old ones. A predicted duration above 0 moves that many frames on; otherwise a blank, or the tenth token at one
// frame, moves one frame on. A token ends at the frame the decoder moves on to from its own (never past the
// last frame's end).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/onnx/session.h"

namespace corvelin {

struct DecodedToken {
  std::size_t id = 0;     // among the token logits
  std::size_t frame = 0;  // the encoder frame it was emitted at
  std::size_t end = 0;    // the frame decoding moved on to, above `frame`
  friend bool operator==(const DecodedToken&, const DecodedToken&) = default;
};

class TdtDecoder {
 public:
  static constexpr std::size_t kSymbolsPerFrame = 10;

  // The decoder over the joint's session, once its contract fits: "encoder_outputs" float [1, D, 1], "targets"
  // int32 [1, 1], "target_length" int32 [1], "input_states_1" and "input_states_2" float [layers, 1, H] with fixed
  // sizes; "outputs" float [1, 1, 1, token_logits + durations] and "output_states_1" and "output_states_2".
  // `graph` names the graph in errors.
  static Result<TdtDecoder, std::string> create(onnx::Session joint, std::string graph, std::size_t token_logits,
                                                std::size_t blank, std::vector<std::uint32_t> durations);

  // D, when the joint fixes it.
  std::optional<std::size_t> frame_width() const { return frame_width_; }

  // The tokens of the encoded frames (frame-major, `width` values a frame), in the order emitted.
  Result<std::vector<DecodedToken>, std::string> decode(std::span<const float> encoded, std::size_t width) const;

 private:
  TdtDecoder() = default;

  std::optional<onnx::Session> joint_;
  std::string graph_;
  std::size_t token_logits_ = 0;
  std::size_t blank_ = 0;
  std::vector<std::uint32_t> durations_;
  std::optional<std::size_t> frame_width_;
  std::vector<std::int64_t> state_shape_[2];
};

}  // namespace corvelin
