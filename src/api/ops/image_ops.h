#pragma once
// The image operations: one rendered still of the timeline ("frame"), a contact sheet of several ("frames") and
// the application's own window ("screenshot"), each written to a path the caller names or carried inline. With
// the render context and the output guard every render operation shares.
//
// A render is prepared first (the project copied under the coordinator lock, the request checked, the output
// guarded) and then run as a job that owns everything it needs; nothing is written before the render succeeds.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "api/seams/render_context.h"
#include "api/service/image_result.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

// The body of "frame"; "time" is required.
struct FrameRequest {
  Time time;
  std::optional<std::int64_t> maxWidth;
  std::optional<std::int64_t> maxHeight;
  std::optional<std::string> output;
  std::optional<std::string> format;
  friend bool operator==(const FrameRequest&, const FrameRequest&) = default;
};

// The body of "frames": explicit times, or times every so often between "from" and "to".
struct FramesRequest {
  std::optional<std::vector<Time>> times;
  std::optional<Time> every;
  std::optional<Time> from;
  std::optional<Time> to;
  std::optional<std::int64_t> width;  // of each still on the sheet
  std::optional<std::string> output;
  std::optional<std::string> format;
  friend bool operator==(const FramesRequest&, const FramesRequest&) = default;
};

template <>
struct JsonCodec<FrameRequest> {
  static Result<FrameRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<FramesRequest> {
  static Result<FramesRequest, DecodeError> read(const Json& j);
};

// A prepared render: called once, on any thread, possibly after the preparing call returned.
using ImageJob = std::function<Result<ImageResult, ServiceError>()>;

namespace image_ops {

inline constexpr std::size_t kMostSheetFrames = 48;
// One more than the largest count the too-many refusal names exactly, so an overlong "every" stops early.
inline constexpr std::size_t kMostGeneratedTimes = 193;
inline constexpr std::int64_t kNarrowestCell = 64;
inline constexpr std::int64_t kWidestCell = 1920;
inline constexpr std::int64_t kDefaultCellWidth = 480;

// Refuses a negative time, an unknown format and a protected output.
Result<ImageJob, ServiceError> prepare_frame(EngineService& service, const FrameRequest& request);
// Refuses what `sheet_times` refuses, a cell width outside 64 to 1920, an unknown format and a protected output.
Result<ImageJob, ServiceError> prepare_frames(EngineService& service, const FramesRequest& request);
// Runs at once. Without a screen capturer (the engine never installs one) it is refused before "output" is
// looked at.
Result<ImageResult, ServiceError> screenshot(EngineService& service, const std::optional<std::string>& output);

// The sheet's times, ascending without repeats (1 to 48 of them): the given times and those generated "every"
// so often from "from" (or 0) up to "to" (included) or up to the timeline's end (excluded); at most 193 are
// generated, so an overlong request is refused without building a long list.
Result<std::vector<Time>, ServiceError> sheet_times(const FramesRequest& request, Time duration);

// The context to render `project` with: the format resolved against its settings ("main" and none are the
// canvas; "notFound" with the plan error's sentence for an unknown one), the project folder, no size override.
Result<seams::RenderContext, ServiceError> render_context(EngineService& service, Project project,
                                                          const std::optional<std::string>& format);
// "invalid" when `path` is the project's file or media (through links too); `what` names what is being saved
// ("frame", "contact sheet", "screenshot", "export").
Result<void, ServiceError> check_output(EngineService& service, const std::filesystem::path& path,
                                        std::string_view what);
// A path the caller typed, made absolute against the project (tilde expanded) and standardised.
std::filesystem::path output_path(EngineService& service, std::string_view typed);

// A canvas or format size with each side rounded to an even number, at least 2.
std::pair<double, double> even_size(double width, double height);
// The bound of a still: both given as they are; one given, the other from the even size's proportions; none
// without either.
std::optional<std::pair<double, double>> largest_size(std::pair<double, double> even,
                                                      std::optional<std::int64_t> max_width,
                                                      std::optional<std::int64_t> max_height);
// How many columns a sheet of `count` stills takes for a canvas of height / width `aspect`: about as many as
// rows on a 16:9 canvas, at least 1 and never more than the stills.
int sheet_columns(std::size_t count, double aspect);

}  // namespace image_ops
}  // namespace corvelin
