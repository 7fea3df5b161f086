/*
 * Takes a JSON request for a web page through to clips on the timeline. The body is decoded into a
 * request, page_capture checks it against one snapshot of the project, the installed capturer
 * writes a picture or movie into a work folder, and page_placing turns that file into an edit.
 * Refusals that need no page come before the capturer is called, since loading is the slow step.
 * The snapshot's revision travels with the work to the end, so an edit made while the page loads
 * is noticed.
 */
#include "api/ops/graphics/page_capture_op.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/ops/graphics/page_placing.h"
#include "api/ops/visuals/frame_grid.h"
#include "api/ops/visuals/visual_store.h"
#include "api/ops/visuals/visual_tracks.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/kit/kit_tokens.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/page_capture/highlight_boxes.h"
#include "core/page_capture/page_shot.h"
#include "core/page_capture/scroll_plan.h"
#include "core/text/unicode_text.h"
#include "core/time/date.h"
#include "format/values/uuid.h"

namespace corvelin {

namespace fs = std::filesystem;

// Each key is optional, so {} decodes to the same request as "scroll": true. Ranges aren't checked
// here: a speed of -2 decodes and is refused later by scroll_timing.
Result<ScrollRequest, DecodeError> ScrollRequest::decode(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ScrollRequest scroll;
  scroll.from = TRY(o.opt<std::string>("from"));
  scroll.travel = TRY(time_text::decode_time(o, "travel"));
  scroll.speed = TRY(o.opt<double>("speed"));
  scroll.hold = TRY(time_text::decode_time(o, "hold"));
  return scroll;
}

// Decoding stops at the first field that fails, so the order of these steps decides which error a
// body with several mistakes gets.
Result<PageCaptureRequest, DecodeError> PageCaptureRequest::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  PageCaptureRequest request;
  request.url = TRY(o.req<std::string>("url"));
  request.quote = TRY(o.opt<std::string>("quote"));
  // A missing key and an explicit null both leave highlight at its default of true.
  if (const Json* highlight = o.raw("highlight"); highlight && !highlight->is_null()) {
    if (highlight->is_bool()) {
      request.highlight = *highlight->as_bool();
    } else if (highlight->as_object()) {
      const Obj h(*highlight->as_object());
      // The error gains the outer key, so a number given here is reported as highlight.colour.
      const std::optional<std::string> colour =
          TRY(h.opt<std::string>("colour").transform_error([](DecodeError e) { return std::move(e).at("highlight"); }));
      const std::optional<std::string> color =
          TRY(h.opt<std::string>("color").transform_error([](DecodeError e) { return std::move(e).at("highlight"); }));
      // When both spellings are given, "colour" wins: pink with "color" blue gives pink.
      request.colour = colour ? colour : color;
    } else {
      return unexpected(DecodeError::create("highlight: expected true, false or an object with a colour"));
    }
  }
  if (const Json* scroll = o.raw("scroll"); scroll && !scroll->is_null()) {
    if (scroll->is_bool()) {
      // False leaves the optional empty, the same as no "scroll" at all; true sets it with each
      // field unset.
      if (*scroll->as_bool()) request.scroll = ScrollRequest{};
    } else if (scroll->as_object()) {
      request.scroll =
          TRY(ScrollRequest::decode(*scroll).transform_error([](DecodeError e) { return std::move(e).at("scroll"); }));
    } else {
      return unexpected(DecodeError::create("scroll: expected true, false or an object (from, travel, speed, hold)"));
    }
  }
  request.fullPage = TRY(o.get_or<bool>("fullPage", false));
  request.width = TRY(o.opt<std::int64_t>("width"));
  request.length = TRY(time_text::decode_time(o, "length"));
  request.at = TRY(time_text::decode_time(o, "at"));
  request.push = TRY(o.opt<bool>("push"));
  request.layout = TRY(o.opt<std::string>("layout"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Result<PageCaptureResult, ServiceError> PageCaptureRequest::run(const PageCaptureRequest& request,
                                                                EngineService& service, const CallContext& caller) {
  return page_capture_op::page_capture(service, request, caller);
}

// The count is unsigned and JSON's integer is signed, so anything above INT64_MAX is written as
// INT64_MAX instead of turning negative.
Json JsonCodec<PageCaptureResult>::write(const PageCaptureResult& r) {
  return Json::from(ObjOut()
                        .put("applied", r.applied)
                        .put("mediaID", r.mediaID)
                        .put("path", r.path)
                        .put("clipID", r.clipID)
                        .put("track", r.track)
                        .put_opt("layout", r.layout)
                        .put_opt("highlightClipID", r.highlightClipID)
                        .put("page", r.page)
                        .put_json("found", Json(static_cast<std::int64_t>(std::min<std::uint64_t>(r.found, INT64_MAX))))
                        .put("loose", r.loose)
                        .put("settled", r.settled)
                        .put("capped", r.capped)
                        .put("notes", r.notes));
}

namespace page_capture_op {
namespace {

using visuals::bad;

// Trimming only decides whether there is text: "  " becomes nullopt, while " a " comes back with
// its spaces.
std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_whitespace_and_newlines(*text);
  if (trimmed.empty()) return std::nullopt;
  return text;
}

// The nominal page the timing is checked against before anything is loaded: one line, 1,000 px to travel.
constexpr double kNominalWeights[] = {1.0};
constexpr double kNominalDistance = 1000;

// The private folder a capture writes into: made here, owner-only, never one that was already there.
Result<fs::path, ServiceError> make_work_folder() {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return unexpected(ServiceError::from(error));
  const fs::path folder = temporary / fmt::format("nimbrello-page-{}", format::Uuid::new_v4().text());
  // mkdir fails when the path exists, where fs::create_directory would accept an existing
  // directory. Passing the mode here leaves no moment at which the folder is open to others.
  if (::mkdir(folder.c_str(), 0700) != 0)
    return unexpected(ServiceError::from(std::error_code(errno, std::generic_category())));
  return folder;
}

// Deletes the folder on every way out of page_capture. Copying is off because a second owner's
// destructor would remove the folder while the first still used it.
struct WorkFolder {
  fs::path path;
  explicit WorkFolder(fs::path made) : path(std::move(made)) {}
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    // A failed removal is dropped, not thrown out of a destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

Result<PageCaptureResult, ServiceError> page_capture(EngineService& service, const PageCaptureRequest& request,
                                                     const CallContext& caller) {
  auto checked = page_capture::check_url(request.url);
  if (!checked) return unexpected(bad(std::move(checked.error())));
  const std::string url = std::move(*checked);

  std::string colour = "kit";
  if (request.colour) {
    const std::optional<std::string> named = page_capture::colour_named(*request.colour);
    if (!named) {
      return unexpected(bad(fmt::format("highlight colour \"{}\" isn't one of {}.", *request.colour, kColourNames)));
    }
    colour = *named;
  }

  // From here a blank quote counts as none, so a scroll with "  " is refused just below.
  const std::optional<std::string> quote = non_blank(request.quote);
  const bool scrolling = request.scroll.has_value();
  if (scrolling) {
    if (!quote) {
      return unexpected(
          bad("A scroll needs a quote (quote): it scrolls to the words and holds there while they're marked."));
    }
    if (request.fullPage)
      return unexpected(bad("fullPage is for a still; a scroll moves through the page itself. Give one or the other."));
  }

  // Everything below reads this one snapshot. It must outlive project, which is a reference into
  // it.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  // Stays null when no layout is asked for, which skips the layout check below.
  const LayoutPresetEntry* preset = nullptr;
  if (const std::optional<std::string> layout = non_blank(request.layout))
    preset = TRY(visuals::visual_layout_preset(*layout));

  // Holding the shared pointer keeps the function alive for the whole call, even if another
  // capturer is installed meanwhile. An empty function counts as none.
  const std::shared_ptr<const EngineService::PageCapturer> capturer = service.page_capturer();
  if (!capturer || !*capturer) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::unavailable,
        "page_capture loads the page in Nimbrello's own web view, and the app isn't hosting this project. Ask the "
        "person to open it in Nimbrello, then try again."));
  }

  // A rate with a part at or below 0 has no frame to place on or scroll at.
  if (!project.settings.frameRate.positive()) {
    if (scrolling) return unexpected(bad("The project has no frame rate to scroll at."));
    return unexpected(
        ServiceError::create(ServiceErrorCode::invalid, "The project has no frame rate, so the page can't be placed."));
  }
  // One frame in Time units, 23,520,000 at 30 frames a second; starts and lengths below are
  // multiples of it.
  const std::int64_t frame = visuals::frame_length(project);
  // A missing or negative start becomes 0 before rounding to whole frames.
  const Time start = visuals::to_frames(std::max(request.at.value_or(Time{0}), Time{0}), frame);
  // Six seconds unless a length is given, and at least one frame, so a length of 0 or less still
  // makes a visible clip.
  const Time still_length =
      std::max(visuals::to_frames(request.length.value_or(Time{6 * Time::per_second}), frame), Time{frame});
  Time estimated = still_length;

  page_capture::PageAsk ask;
  if (scrolling) {
    const ScrollRequest& scroll = *request.scroll;
    page_capture::ScrollPace pace;
    if (scroll.travel) pace.travel = scroll.travel->seconds();
    pace.speed = scroll.speed;
    if (scroll.hold) pace.hold = scroll.hold->seconds();
    if (request.length) pace.length = request.length->seconds();
    const double frame_seconds = Time{frame}.seconds();
    // Refuses an impossible pace, such as a travel of 0, before the page is loaded. The nominal
    // page stands in because the real distance isn't known yet.
    if (auto timing = page_capture::scroll_timing(pace, kNominalWeights, kNominalDistance, frame_seconds); !timing)
      return unexpected(bad(std::move(timing.error())));
    // Stays empty when the project's accent is missing or isn't a string; colour_hex then gets
    // only the colour's name.
    std::optional<std::string> accent;
    if (const auto value = Tokens::for_project(project.metadata, service.session()->folder().folder())
                               .resolve("brand.accent", false)) {
      if (const std::string* text = value->as_string()) accent = *text;
    }
    page_capture::ScrollAsk scroll_ask{pace, page_capture::ScrollFrom::parse(scroll.from.value_or("")),
                                       page_capture::colour_hex(colour, accent), Time{frame}};
    auto timing =
        page_capture::scroll_timing(scroll_ask.pace, kNominalWeights, kNominalDistance, scroll_ask.frame.seconds());
    if (!timing) return unexpected(bad(std::move(timing.error())));
    // Only an estimate for the layout check below; saturating keeps a huge frame count from
    // overflowing.
    estimated = Time{saturating_mul(timing->frames, frame)};
    ask.scroll = std::move(scroll_ask);
  }

  // Run only for its refusals, such as a locked Visuals track; the commands it builds are thrown
  // away.
  if (preset) {
    std::vector<EditCommand> dropped;
    TRY(visuals::layout_visual_track(project, start, estimated, dropped));
  }

  // Must live until place_page has returned, because the captured file lies inside.
  const WorkFolder work{TRY(make_work_folder())};
  std::string name = page_placing::still_name(url, Date::now().iso8601());
  // still_name ends in ".png", so dropping four characters leaves the stem for the movie's
  // extension.
  if (scrolling) name = name.substr(0, name.size() - 4) + ".mov";
  ask.url = url;
  ask.path = work.path / name;
  ask.quote = quote;
  // 100 becomes 320, 5000 becomes 2560 and no width becomes 1440.
  ask.width = page_capture::clamp_width(request.width);
  ask.full_page = !scrolling && request.fullPage;

  // Blocks while the page loads, with no hold on the coordinator, so other edits can go through.
  auto shot = (*capturer)(ask);
  if (!shot) return unexpected(bad(std::move(shot.error())));

  // The frames really shot replace the estimate: 3 frames at 30 a second last 0.1 s. At least one
  // is kept.
  const Time length =
      shot->scroll ? Time{saturating_mul(std::max<std::int64_t>(shot->scroll->timing.frames, 1), frame)} : still_length;
  return page_placing::place_page(service, request, caller, project, snapshot.revision, ask, *shot, colour, preset,
                                  start, length);
}

}  // namespace page_capture_op

namespace {

// Built during static initialisation, which is how the operation enters the catalogue without a
// call from this file.
const operation_catalogue::Registrar page_capture_operation(
    ServiceOperation::pageCapture,
    operation_catalogue::typed<PageCaptureRequest>([](EngineService& service, const PageCaptureRequest& request,
                                                      const CallContext& caller) {
      return PageCaptureRequest::run(request, service, caller);
    }));

}  // namespace
}  // namespace corvelin
