/*
 * Serves the autoZoom operation: it decodes a request, has plan_project work out the zooms on a
 * snapshot of the project, applies them if the request says so, and returns them as JSON. The
 * settings, the expected revision and the lock on the Zoom track are checked before planning, so a
 * request that fails there reads no pointer log. An empty plan becomes an error whose text is
 * refusal(); a plan with zooms goes through commands() into one batch tied to the snapshot's
 * revision. refusal(), summary() and commands() depend on the plan alone and need no service.
 */
#include "api/ops/timeline/auto_zoom_ops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/session/project_session.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"

namespace corvelin {

namespace {

struct AutoZoomItem {
  // Borrowed, so the zoom must outlive the item; the items below live only within one write call,
  // while its argument does.
  const AutoZoom& zoom;
};

}  // namespace

template <>
struct JsonCodec<AutoZoomItem> {
  static Json write(const AutoZoomItem& item) {
    const AutoZoom& z = item.zoom;
    return Json::from(ObjOut()
                          .put("mediaID", z.media_id)
                          .put("start", z.range.start.seconds())
                          .put("end", z.range.end().seconds())
                          .put("centerX", z.center.x)
                          .put("centerY", z.center.y)
                          .put("level", z.level));
  }
};

// Checks types, not values, and the first field that fails ends the decoding. A missing apply
// means false, a preview; the other fields stay empty when missing, which lets settings() and
// auto_zoom() fall back to their own defaults.
Result<AutoZoomRequest, DecodeError> JsonCodec<AutoZoomRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  AutoZoomRequest request;
  request.level = TRY(o.opt<double>("level"));
  request.sensitivity = TRY(o.opt<std::string>("sensitivity"));
  request.apply = TRY(o.get_or<bool>("apply", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<AutoZoomResult>::write(const AutoZoomResult& r) {
  std::vector<AutoZoomItem> items;
  items.reserve(r.zooms.size());
  for (const AutoZoom& zoom : r.zooms) items.push_back(AutoZoomItem{zoom});
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("level", r.level)
                        .put("sensitivity", std::string(word_of(r.sensitivity)))
                        .put("zooms", items)
                        .put("skipped", r.skipped)
                        .put("clicks", r.clicks)
                        .put("withoutLog", r.withoutLog)
                        .put_opt("applied", r.applied));
}

// Missing fields keep the defaults of AutoZoomSettings, a level of 1.75 and medium sensitivity.
// The level must be finite, but its range isn't checked: 10 passes here and clamp_level makes it
// 4.0 in the plan.
Result<AutoZoomSettings, ServiceError> AutoZoomRequest::settings() const {
  AutoZoomSettings out;
  if (sensitivity) {
    const std::optional<Sensitivity> s = auto_zoom::sensitivity_from_raw(*sensitivity);
    if (!s) {
      return unexpected(
          ServiceError::create(ServiceErrorCode::badRequest,
                               fmt::format("\"{}\" isn't a sensitivity; use low, medium or high.", *sensitivity)));
    }
    out.sensitivity = *s;
  }
  if (level) {
    if (!std::isfinite(*level))
      return unexpected(ServiceError::create(ServiceErrorCode::badRequest, "level must be a number."));
    out.level = *level;
  }
  return out;
}

namespace auto_zoom {
namespace {

// Whole seconds, rounded down, as minutes and two-digit seconds; minutes are not folded into hours.
std::string clock(Time t) {
  // The maximum makes a negative time read 0:00. 75.9 s becomes 75 and reads 1:15.
  const std::int64_t seconds = std::max<std::int64_t>(t.flicks / Time::per_second, 0);
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

// Only a forward slash separates; a path without one comes back whole.
std::string last_component(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The order of the tests picks the reason. One take with events is enough to enter the first
// branch, so takes without a log go unmentioned there. Its last message is left for clicks whose
// zooms were too short or fell outside the clips, which plan_project drops without counting them
// as skipped.
std::optional<std::string> refusal(const AutoZoomPlan& plan) {
  if (!plan.zooms.empty()) return std::nullopt;
  if (plan.logs > 0) {
    if (plan.clicks == 0) return "No clicks in the cursor log, so there's nothing to zoom on.";
    if (plan.skipped > 0) {
      return fmt::format(
          "Every zoom it would add lands on a zoom already there ({} skipped). Remove those first, or zoom by hand.",
          plan.skipped);
    }
    return "The clicks don't make a zoom long enough on the timeline (the parts of the take they're in were cut).";
  }
  if (plan.without_log.empty()) return "There's no screen take on the timeline, so there are no clicks to zoom on.";
  if (plan.without_log.size() == 1) {
    return fmt::format(
        "The screen take ({}) has no cursor log, so there are no clicks to zoom on. Auto Zoom works from the "
        "pointer a display recording logs.",
        last_component(plan.without_log.front()));
  }
  return "None of the screen takes on the timeline has a cursor log, so there are no clicks to zoom on. Auto Zoom "
         "works from the pointer a display recording logs.";
}

std::string summary(const AutoZoomPlan& plan) {
  if (plan.zooms.empty()) return refusal(plan).value_or("");
  std::vector<std::string> times;
  for (const AutoZoom& zoom : plan.zooms) times.push_back(clock(zoom.range.start));
  std::string list;
  if (times.size() == 1) {
    list = times.front();
  } else if (times.size() <= 6) {
    // Stops one short of the end, because the last time is joined with "and" instead of a comma.
    for (std::size_t i = 0; i + 1 < times.size(); ++i) list += (i > 0 ? ", " : "") + times[i];
    list += " and " + times.back();
  } else {
    // From seven zooms on, five times are shown and the rest are counted: eight zooms give five
    // times and "3 more".
    for (std::size_t i = 0; i < 5; ++i) list += (i > 0 ? ", " : "") + times[i];
    list = fmt::format("{}, … and {} more", list, times.size() - 5);
  }
  std::string line = fmt::format("{} zoom{} at {}", plan.zooms.size(), plan.zooms.size() == 1 ? "" : "s", list);
  if (plan.skipped > 0) line += fmt::format(" · {} skipped (a zoom is there)", plan.skipped);
  return line;
}

std::vector<EditCommand> commands(const AutoZoomPlan& plan) {
  // Each ramp lasts 0.6 s.
  constexpr Time kRamp{423'360'000};
  std::vector<EditCommand> out;
  out.reserve(plan.zooms.size());
  for (const AutoZoom& zoom : plan.zooms) {
    AddZoomArgs args;
    args.range = zoom.range;
    args.level = zoom.level;
    args.center = zoom.center;
    args.rampIn = kRamp;
    args.rampOut = kRamp;
    out.emplace_back(std::move(args));
  }
  return out;
}

Result<AutoZoomResult, ServiceError> auto_zoom(EngineService& service, const AutoZoomRequest& request,
                                               const CallContext& caller) {
  const AutoZoomSettings settings = TRY(request.settings());
  // The project and its revision come from one snapshot, so the plan and the revision it is
  // applied against belong together.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  // One locked Zoom track is enough to refuse, and a preview is refused like an apply.
  for (const Track& track : project.lookTracks) {
    if (track.kind == TrackKind::zoom && track.locked) {
      return unexpected(
          ServiceError::create(ServiceErrorCode::invalid, "The Zoom track is locked, so nothing can be added to it."));
    }
  }
  const AutoZoomPlan plan = plan_project(project, service.session()->folder(), settings);
  // An empty plan is an error in a preview as well, so a result that is returned has at least one
  // zoom.
  if (const std::optional<std::string> refused = refusal(plan))
    return unexpected(ServiceError::create(ServiceErrorCode::invalid, *refused));

  AutoZoomResult result;
  if (request.apply) {
    ApplyRequest batch;
    batch.commands = commands(plan);
    batch.label = request.label.value_or("Auto Zoom");
    batch.author = request.author;
    // The snapshot's revision and not the request's, which may be missing: the zooms were placed
    // around the clips of exactly this revision.
    batch.expectedRevision = snapshot.revision;
    result.applied = TRY(apply_ops::apply(service, batch, caller.author));
  }
  // Read after the batch, so it is the coordinator's revision at this point rather than the
  // snapshot's.
  result.revision = service.coordinator()->revision();
  // Clamped the way the planner does it, so the reply gives the level the zooms really have.
  result.level = clamp_level(settings.level);
  result.sensitivity = settings.sensitivity;
  result.zooms = plan.zooms;
  result.skipped = plan.skipped;
  result.clicks = plan.clicks;
  result.withoutLog = plan.without_log;
  return result;
}

}  // namespace auto_zoom

namespace {

// Defined for what its construction registers; the lambda only forwards, which leaves auto_zoom()
// callable without the catalogue.
const operation_catalogue::Registrar auto_zoom_operation(
    ServiceOperation::autoZoom,
    operation_catalogue::typed<AutoZoomRequest>([](EngineService& service, const AutoZoomRequest& request,
                                                   const CallContext& caller) {
      return auto_zoom::auto_zoom(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
