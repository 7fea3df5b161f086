/*
 * Renders single frames and contact sheets of the project and captures the app's window. Rendering
 * has two stages: a prepare function reads the project and session, checks the request and fixes
 * sizes and output path, then returns a job that holds its own copies. The job calls the render
 * backend and delivers the picture with the warnings that concern the moments shown. The handlers
 * at the end run both stages in one call, with the fonts for title presets put in place between
 * them. Output paths are checked before a picture is made, so a refused path costs no rendering.
 */
#include "api/ops/image_ops.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/ops/assets/engine_fonts.h"
#include "api/seams/render_backend.h"
#include "api/service/basic_requests.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/service/request_lists.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/numeric/saturating.h"
#include "media/analysis/media_analysis.h"
#include "media/composition/render_rules.h"
#include "media/export/export_preset.h"

namespace corvelin {

Result<FrameRequest, DecodeError> JsonCodec<FrameRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  FrameRequest request;
  const std::optional<Time> time = TRY(time_text::decode_time(o, "time"));
  // decode_time() reports an absent key as no value rather than as an error, so the one required
  // key is enforced here.
  if (!time) return unexpected(service_types::missing_key("time"));
  request.time = *time;
  request.maxWidth = TRY(o.opt<std::int64_t>("maxWidth"));
  request.maxHeight = TRY(o.opt<std::int64_t>("maxHeight"));
  request.output = TRY(o.opt<std::string>("output"));
  request.format = TRY(o.opt<std::string>("format"));
  return request;
}

// No key is required at this level. Which combinations make sense is decided in sheet_times(),
// which also knows the timeline's length.
Result<FramesRequest, DecodeError> JsonCodec<FramesRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  FramesRequest request;
  request.times = TRY(time_text::decode_times(o, "times"));
  request.every = TRY(time_text::decode_time(o, "every"));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.width = TRY(o.opt<std::int64_t>("width"));
  request.output = TRY(o.opt<std::string>("output"));
  request.format = TRY(o.opt<std::string>("format"));
  return request;
}

namespace image_ops {
namespace {

ServiceError bad_request(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// The view borrows the bytes, so the vector has to outlive its use; the callers keep theirs in a
// local until delivery is done.
std::string_view bytes_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The live project: its snapshot taken under the coordinator's lock, copied after the lock is let go.
Project project_copy(EngineService& service) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  return *snapshot.project;
}

// The even size of what the context renders: its alternate format's, else the canvas's.
std::pair<double, double> even_size_of(const seams::RenderContext& context) {
  const auto [width, height] = render::output_frames::size(context.format, context.project.settings);
  return even_size(double(width), double(height));
}

// The output resolved and guarded, when one is given.
Result<std::optional<std::filesystem::path>, ServiceError> guarded_output(EngineService& service,
                                                                          const std::optional<std::string>& typed,
                                                                          std::string_view what) {
  // No output is a success with an empty value, so callers can pass the result straight on to
  // delivery.
  if (!typed) return std::optional<std::filesystem::path>();
  std::filesystem::path path = output_path(service, *typed);
  TRY(check_output(service, path, what));
  return std::optional<std::filesystem::path>(std::move(path));
}

// The warnings of a still that concern the frame it shows: the one that starts at `time`. A frame rate left
// open lasts no time, and the warnings of clips under that instant stay.
std::vector<std::string> still_warnings(const std::vector<std::string>& warnings, const Project& project, Time time) {
  // The range is one frame long: at 25 frames per second it covers 0.04 seconds from `time`.
  const TimeRange range{time, project.settings.frameRate.frame_duration()};
  return render::render_warnings::relevant(warnings, project, range);
}

std::string sheet_count_text(std::size_t count) {
  // Generation stops at kMostGeneratedTimes, so a count that reaches it may stand for more. With a
  // cap of 100, 99 would be printed as it is and 100 as "More than 99".
  return count <= kMostGeneratedTimes - 1 ? std::to_string(count)
                                          : fmt::format("More than {}", kMostGeneratedTimes - 1);
}

}  // namespace

// Halving, rounding and doubling gives the nearest even number, with odd sizes going up: 1079
// becomes 1080 and 1081 becomes 1082. The lower bound of 2 keeps a tiny or zero side from reaching
// 0, which callers would otherwise divide by.
std::pair<double, double> even_size(double width, double height) {
  const auto even = [](double side) { return std::max(2.0, 2.0 * double(round_half_away<std::int64_t>(side / 2))); };
  return {even(width), even(height)};
}

// With one limit the other side follows from the frame's proportions: 1920 by 1080 with a maximum
// width of 640 gives 640 by 360. With both limits the pair is passed on as given, without regard
// to proportions, and with none the backend gets no limit. `even` must have no zero side.
std::optional<std::pair<double, double>> largest_size(std::pair<double, double> even,
                                                      std::optional<std::int64_t> max_width,
                                                      std::optional<std::int64_t> max_height) {
  const auto [width, height] = even;
  if (max_width && max_height) return std::pair{double(*max_width), double(*max_height)};
  if (max_width) return std::pair{double(*max_width), height * double(*max_width) / width};
  if (max_height) return std::pair{width * double(*max_height) / height, double(*max_height)};
  return std::nullopt;
}

// Picks the number of columns that brings the whole sheet near 16:9, where `aspect` is a cell's
// height divided by its width. With c columns and n/c rows, that shape needs c squared to equal
// aspect * n * 16 / 9. Cells of 0.5625 cancel the factor, so 9 frames give 3 columns and 10 give
// 4.
int sheet_columns(std::size_t count, double aspect) {
  const double n = double(count);
  // The small subtraction keeps a rounding error in the root from turning an exact 3 into 4
  // columns.
  const double wanted = std::ceil(std::sqrt(aspect * n * 16 / 9) - 0.001);
  // Never more columns than frames, and at least one even for a count of 0.
  return int(std::max(1.0, std::min(n, wanted)));
}

// Merges the times the caller listed with those generated from `every`. On success the list is
// sorted, free of duplicates and negative times, and holds between 1 and kMostSheetFrames entries.
Result<std::vector<Time>, ServiceError> sheet_times(const FramesRequest& request, Time duration) {
  std::vector<Time> times = request.times.value_or(std::vector<Time>{});
  if (!request.every) {
    // A range without a step is refused even when times are listed, rather than being silently
    // ignored.
    if (request.from || request.to) {
      return unexpected(bad_request("--from and --to go with --every, like --every 5 --from 1:00 --to 2:00."));
    }
    if (times.empty()) {
      return unexpected(
          bad_request("Give some times, or --every <seconds> (with --from and --to for part of the timeline)."));
    }
  } else {
    const Time every = *request.every;
    // A step of zero would stay on the same time, and a negative one would walk away from the end.
    if (every.flicks <= 0) {
      return unexpected(bad_request(
          fmt::format("--every needs a positive number of seconds, not {}.", message_number_text(every.seconds()))));
    }
    const Time start = request.from.value_or(Time{});
    const Time end = request.to.value_or(duration);
    // Only a range the caller gave can be backwards; a start at or past the timeline's end without one has no
    // frames after it.
    if (request.to && end < start) {
      return unexpected(
          bad_request(fmt::format("The range is backwards ({} to {}).", display_text(start), display_text(end))));
    }
    // With "to" its end is included; without, the timeline's end is not. The count stops the loop before the
    // list can grow long, and saturating steps stop it at the end of time.
    const auto within = [&](Time t) { return request.to ? t <= end : t < duration; };
    // Counts generated times alone, not the ones the caller listed. A step of 5 seconds from 0
    // gives 0, 5 and 10 when "to" is 10, but 0 and 5 when the timeline itself ends at 10.
    std::size_t generated = 0;
    for (Time t = start; within(t) && generated < kMostGeneratedTimes; ++generated) {
      times.push_back(t);
      const Time next = t + every;
      if (next == t) break;
      t = next;
    }
    // Tests the merged list, so an empty range is no error as long as the caller listed some times
    // too.
    if (times.empty()) {
      return unexpected(
          bad_request(fmt::format("There are no frames between {} and {}.", display_text(start), display_text(end))));
    }
  }
  // Runs after the merge and so also catches a negative "from".
  for (const Time t : times) {
    if (t.flicks < 0) return unexpected(bad_request(fmt::format("The time can't be negative ({}).", display_text(t))));
  }
  // Sorting has to come first, since `unique` drops equal neighbours only: 5, 0, 5 becomes 0, 5.
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  // Checked after duplicates are gone, so a time that is both listed and generated counts once.
  if (times.size() > kMostSheetFrames) {
    return unexpected(bad_request(fmt::format(
        "That's {} frames; a sheet takes at most {}. Use a bigger --every, a shorter range or fewer times, or make "
        "more than one sheet.",
        sheet_count_text(times.size()), kMostSheetFrames)));
  }
  return times;
}

Result<seams::RenderContext, ServiceError> render_context(EngineService& service, Project project,
                                                          const std::optional<std::string>& format) {
  // Resolved before `project` is moved into the context, because its settings are read here.
  auto resolved = render::output_frames::resolve(format, project.settings);
  if (!resolved) return unexpected(ServiceError::create(ServiceErrorCode::notFound, resolved.error().text()));
  seams::RenderContext context;
  context.project = std::move(project);
  context.folder = service.session()->folder().folder();
  context.project_file = service.session()->file_url();
  context.format = std::move(*resolved);
  // Finished analysis results (converted copies, mattes, cleaned voices, loudness) come from the session's
  // facade, as the application's own pictures take them.
  context.analysis = service.session()->media_analysis();
  context.use_proxies = false;
  return context;
}

Result<void, ServiceError> check_output(EngineService& service, const std::filesystem::path& path,
                                        std::string_view what) {
  // The snapshot never changes, so it is read as it is, without a copy.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  // The reason found becomes the start of the message, and `what` names the kind of picture to be
  // saved elsewhere.
  if (auto reason = render::render_outputs::protected_reason(path, *snapshot.project, service.session()->folder())) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::invalid, fmt::format("{}; save the {} somewhere else.", *reason, what)));
  }
  return {};
}

// The check and the delivery both work on this standardized form, so they refer to the same path.
std::filesystem::path output_path(EngineService& service, std::string_view typed) {
  return project_folder::standardized(service.session()->folder().url_for_user_path(typed));
}

// Everything that depends on the live service is read here. The returned job therefore shows the
// project as it was at this call, even if edits follow before it runs.
Result<ImageJob, ServiceError> prepare_frame(EngineService& service, const FrameRequest& request) {
  Project project = project_copy(service);
  if (request.time.flicks < 0) return unexpected(bad_request("The time can't be negative."));
  seams::RenderContext context = TRY(render_context(service, std::move(project), request.format));
  // Worked out while `context` is still whole; the job's capture below moves it away.
  const auto largest = largest_size(even_size_of(context), request.maxWidth, request.maxHeight);
  std::optional<std::filesystem::path> output = TRY(guarded_output(service, request.output, "frame"));
  // The captures are values, with no reference to `service` or `request`, so the job does not
  // depend on either staying alive.
  return ImageJob([backend = service.render(), context = std::move(context), time = request.time, largest,
                   output = std::move(output)]() -> Result<ImageResult, ServiceError> {
    seams::RenderedFrame still = TRY(backend->frame(context, time, largest));
    ImageResult result = TRY(EngineService::deliver(bytes_text(still.png), output, time));
    // Filtered against the captured project, the same one the frame was rendered from.
    result.warnings = still_warnings(still.warnings, context.project, time);
    return result;
  });
}

Result<ImageJob, ServiceError> prepare_frames(EngineService& service, const FramesRequest& request) {
  Project project = project_copy(service);
  // Needs the project's duration, so it must run before the project is moved into the render
  // context.
  std::vector<Time> times = TRY(sheet_times(request, project.duration()));
  const std::int64_t width = request.width.value_or(kDefaultCellWidth);
  // Both limits are themselves allowed widths.
  if (width < kNarrowestCell || width > kWidestCell) {
    return unexpected(
        bad_request(fmt::format("Each frame's width is {} to {} pixels, not {}.", kNarrowestCell, kWidestCell, width)));
  }
  seams::RenderContext context = TRY(render_context(service, std::move(project), request.format));
  const auto [even_width, even_height] = even_size_of(context);
  // Height over width, the form sheet_columns() expects.
  const double aspect = even_height / std::max(even_width, 1.0);
  const int columns = sheet_columns(times.size(), aspect);
  // The cell keeps the frame's proportions: 1920 by 1080 at a width of 320 gives 180. The minimum
  // of 1 covers a very flat frame whose height would round to 0.
  const int cell_height = int(std::max<std::int64_t>(1, round_half_away<std::int64_t>(aspect * double(width))));
  std::optional<std::filesystem::path> output = TRY(guarded_output(service, request.output, "contact sheet"));
  return ImageJob([backend = service.render(), context = std::move(context), times = std::move(times), columns,
                   width = int(width), cell_height, output = std::move(output)]() -> Result<ImageResult, ServiceError> {
    std::vector<seams::SheetFrame> stills;
    stills.reserve(times.size());
    std::vector<std::string> warnings;
    std::set<std::string> seen;
    // Frames are rendered one after another in time order, and the first failure ends the job, so
    // no partial sheet is delivered.
    for (const Time time : times) {
      seams::RenderedFrame still = TRY(backend->frame(context, time, std::pair{double(width), double(cell_height)}));
      for (std::string& warning : still_warnings(still.warnings, context.project, time)) {
        // The same warning often concerns several frames. The set lets it through once, while the
        // vector keeps the order in which warnings first appeared.
        if (seen.insert(warning).second) warnings.push_back(std::move(warning));
      }
      stills.push_back({time, std::move(still.png)});
    }
    const std::vector<std::uint8_t> sheet = TRY(backend->compose_contact_sheet(stills, columns, width, cell_height));
    // A sheet has no single time to deliver, so none is passed and the full list goes into the
    // result instead.
    ImageResult result = TRY(EngineService::deliver(bytes_text(sheet), output, std::nullopt));
    result.warnings = std::move(warnings);
    result.times = times;
    return result;
  });
}

Result<ImageResult, ServiceError> screenshot(EngineService& service, const std::optional<std::string>& output) {
  // The capturer is looked up first, so without the app's window the caller hears that rather than
  // a complaint about the path.
  const auto capturer = service.screen_capturer();
  if (!capturer) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::unavailable,
        "Screenshots capture the app's window, so they need the app open. Use `frame` for a rendered frame."));
  }
  // Checked before capturing, so a protected path is refused without taking a picture.
  const std::optional<std::filesystem::path> path = TRY(guarded_output(service, output, "screenshot"));
  const std::string png = TRY((*capturer)());
  return EngineService::deliver(png, path, std::nullopt);
}

namespace {

// A render job prepared and run at once, on the calling thread, the fonts its title presets ask for installed
// first.
template <class Request, class Prepare>
OperationHandler render_now(Prepare prepare) {
  // An error from `prepare` returns before the font step is reached, so a bad request installs
  // nothing.
  return operation_catalogue::typed<Request>([prepare](EngineService& service, const Request& request,
                                                       const CallContext&) -> Result<ImageResult, ServiceError> {
    ImageJob job = TRY(prepare(service, request));
    // The wrapper returns another job, and the final pair of brackets runs it at once.
    return engine_fonts::with_preset_fonts<ImageResult>(service, std::move(job))();
  });
}

const operation_catalogue::Registrar frame_operation(ServiceOperation::frame,
                                                     render_now<FrameRequest>([](EngineService& service,
                                                                                 const FrameRequest& request) {
                                                       return prepare_frame(service, request);
                                                     }));

const operation_catalogue::Registrar frames_operation(ServiceOperation::frames,
                                                      render_now<FramesRequest>([](EngineService& service,
                                                                                   const FramesRequest& request) {
                                                        return prepare_frames(service, request);
                                                      }));

// Does not go through render_now, since a window capture has no render job to prepare and needs no
// preset fonts.
const operation_catalogue::Registrar screenshot_operation(
    ServiceOperation::screenshot,
    operation_catalogue::typed<service_requests::ScreenshotRequest>(
        [](EngineService& service, const service_requests::ScreenshotRequest& request,
           const CallContext&) -> Result<ImageResult, ServiceError> { return screenshot(service, request.output); }));

}  // namespace
}  // namespace image_ops
}  // namespace corvelin
