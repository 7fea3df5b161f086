#pragma once
// The person matte of a media item: "matte.mov" in a cache entry's folder, a grey movie with one frame per source
// frame whose brightness is how much of each pixel belongs to the person. Made with the matting model when the
// settings ask for it and it can be used, else with the system's person segmentation, which records why in
// "fallback.json".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/analysis/matte/person_segmenter.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/io/facts/media_error.h"
#include "media/jobs/model_store.h"

namespace corvelin {

class JobContext;

struct MatteJobOptions {
  RVMModelStore store;              // where the matting model is
  std::size_t workers = 4;          // threads matting frames with the segmentation
  bool independent_frames = false;  // matte every frame on its own, without the frame before
  // Where each matting worker gets its segmenter (and whether there is one at all); the computer's own unless
  // a caller brings another. Called from several threads at once.
  std::function<std::unique_ptr<PersonSegmenter>()> segmenters = PersonSegmenter::system;
};

namespace matte_job {

// Frames written between a progress report and a checkpoint.
inline constexpr std::uint32_t round_frames = 15;

// Makes "matte.mov" (and after a model fallback "fallback.json") in `folder` from `range` of the source (the
// whole file without one): with the model when the settings ask for it and it can be used, else with the
// segmenters. Without a segmenter the job fails with a sentence saying what is missing. On any failure no
// "matte.mov" remains.
Result<void, MediaError> run(const std::filesystem::path& source, const AnalysisSettings& settings,
                             const std::filesystem::path& folder, JobContext& context, std::optional<TimeRange> range,
                             const MatteJobOptions& options);

}  // namespace matte_job

}  // namespace corvelin
