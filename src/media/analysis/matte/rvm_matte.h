#pragma once
// Person mattes made with the recurrent matting network, run through ONNX Runtime on the CPU: the checked model
// from the model store, the source decoded a few frames ahead, each frame matted with the states the network
// gave for the frame before, and the mattes written to "matte.mov". A model that is missing or can't be used is
// an outcome with its reason, not a failure, so that the matte job can fall back to the system's segmentation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class JobContext;
struct RVMModelStore;

// The matte movie was made with the model.
struct MadeWithModel {
  friend bool operator==(const MadeWithModel&, const MadeWithModel&) = default;
};

// The model could not be used; `reason` is the store's or the loader's sentence.
struct ModelUnusable {
  std::string reason;
  friend bool operator==(const ModelUnusable&, const ModelUnusable&) = default;
};

using RVMOutcome = std::variant<MadeWithModel, ModelUnusable>;

// A matte's size in pixels.
struct MatteSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const MatteSize&, const MatteSize&) = default;
};

struct RVMMatte {
  // Frames matted between a progress report and a checkpoint.
  static constexpr std::uint32_t kRoundFrames = 15;
  // Frames decoded ahead of the network.
  static constexpr std::size_t kPrefetchDepth = 3;

  // Makes "matte.mov" in `folder` from `range` of the source (all of it without one). The model's absence or
  // refusal is the ModelUnusable outcome and leaves no movie; a cancellation while the model is fetched or
  // loaded, and any failure after the source is opened, are errors, and then no "matte.mov" is left either.
  static Result<RVMOutcome, MediaError> run(const std::filesystem::path& source, const AnalysisSettings& settings,
                                            const std::filesystem::path& folder, JobContext& context,
                                            std::optional<TimeRange> range, const RVMModelStore& store);

  // The matte of a source of width × height within the box `box_width` × `box_height`, turned to the
  // source's orientation: never enlarged, each side even and at least 2; 2 × 2 for an unknown size.
  static MatteSize matte_size(std::int64_t width, std::int64_t height, std::int64_t box_width, std::int64_t box_height);

  // The matte eroded by round(height / 1080) pixels (at least 1) and mapped through the fringe curve.
  static std::vector<std::uint8_t> clean_edge(std::span<const std::uint8_t> matte, std::uint32_t width,
                                              std::uint32_t height);
  // The erosion's kernel side for a matte of this height: 2k + 1.
  static std::uint32_t erosion_size(std::uint32_t height);

  // Alpha below 30 % cut away, the rest stretched linearly to the full range; built once, shared read-only.
  static const std::array<std::uint8_t, 256>& fringe_curve();

  // What outside callers are told when mattes are made without the model.
  static std::string missing_note();
  // The reason the store gives when the model file isn't there, and how to get it.
  static constexpr std::string_view not_downloaded = "the matte model isn't downloaded";
  static constexpr std::string_view how_to_download =
      "To get it, run `nimbrello models download matte`, or use Download on a camera take's matte in Nimbrello. "
      "Nothing downloads it by itself.";
};

}  // namespace corvelin
