/*
 * Turns a JSON request into one camera-move edit on a clip. The decoder settles the different ways
 * of asking for a removal or a time range, and camera_move_ask turns the words into the planner's
 * terms. apply_camera_move then checks the clip, looks for a person to centre on, has the planner
 * make the commands and applies them as a batch. Checking and planning work from a single
 * snapshot, and the batch is tied to its revision. The result is read from a second snapshot taken
 * afterwards.
 */
#include "api/ops/visuals/camera_move_ops.h"

#include <utility>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/seams/analysis_source.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/text/ascii_text.h"
#include "media/jobs/thread_class.h"
#include "media/render/compose/camera_move.h"

namespace corvelin {

Result<ApplyCameraMoveRequest, DecodeError> ApplyCameraMoveRequest::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ApplyCameraMoveRequest request;
  request.clip = TRY(o.req<std::string>("clip"));
  request.move = TRY(o.opt<std::string>("move"));
  const std::optional<bool> remove = TRY(o.opt<bool>("remove"));
  // An explicit remove decides, whatever the move word says. Without it, "none" in any letter case
  // means removal, so "NONE" gives true.
  request.remove = remove ? *remove : request.move && ascii_lowered(*request.move) == "none";
  request.start = TRY(time_text::decode_seconds(o, "start"));
  request.duration = TRY(time_text::decode_seconds(o, "duration"));
  if (const Json* span = o.raw("span"); span && !span->is_null()) {
    const Obj s = TRY(Obj::of(*span).transform_error([](DecodeError e) { return std::move(e).at("span"); }));
    const auto at_span = [](DecodeError e) { return std::move(e).at("span"); };
    // The span overrides field by field: a start of 5 with a span start of 2 gives 2, while a span
    // without a start leaves the 5. A null span counts as absent.
    if (auto start = TRY(time_text::decode_seconds(s, "start").transform_error(at_span))) request.start = start;
    if (auto duration = TRY(time_text::decode_seconds(s, "duration").transform_error(at_span)))
      request.duration = duration;
  }
  request.strength = TRY(o.opt<double>("strength"));
  request.direction = TRY(o.opt<std::string>("direction"));
  request.ease = TRY(o.opt<std::string>("ease"));
  request.speed = TRY(o.opt<double>("speed"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  // Checked last, so a malformed field is reported before a missing move. Unknown move words pass
  // here and are left to camera_move_ask.
  if (!request.move && !request.remove)
    return unexpected(time_text::corrupted("move", "required (push, drift, whip or dollyZoom), or remove: true"));
  return request;
}

Json ApplyCameraMoveResult::to_json() const {
  return Json::from(ObjOut()
                        .put("revision", revision)
                        .put("clip", clip)
                        .put_opt("cameraMove", cameraMove)
                        .put_opt("anchoredOn", anchoredOn)
                        .put_opt("note", note)
                        .put("applied", applied));
}

namespace camera_move_ops {
namespace {

ServiceError refused(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// Where the person stands over the part of the take's media the move covers; none when the matte can't
// be read or shows nobody there.
std::optional<Point> person_in(const std::filesystem::path& matte, const Clip& clip, const CameraMoveAsk& ask) {
  // A freeze frame keeps both ends at sourceStart, since it shows a single moment of the media
  // however long the clip lasts.
  Time from = clip.sourceStart;
  Time to = clip.sourceStart;
  if (!clip.freezeFrame) {
    // The ask counts in clip seconds and the matte in media time, so offsets are scaled by speed.
    // With sourceStart 10 s, speed 2 and start 3, from is 16 s; a 5 s clip puts to at 20 s.
    const Time start = Time::from_seconds(ask.start.value_or(0));
    from = clip.sourceStart + Time::from_seconds(start.seconds() * clip.speed);
    to = clip.sourceStart + Time::from_seconds(clip.duration.seconds() * clip.speed);
  }
  return person_centre(matte, from, to);
}

}  // namespace

Result<CameraMoveAsk, ServiceError> camera_move_ask(const ApplyCameraMoveRequest& request) {
  CameraMoveAsk ask;
  // Decoded requests without a move are removals, and apply_camera_move doesn't send those here;
  // the empty word covers direct callers.
  const std::string given = request.move.value_or("");
  const std::optional<CameraMoveKind> kind = camera_move_kind_parse(given);
  if (!kind) return unexpected(refused(fmt::format("move is push, drift, whip or dollyZoom, not \"{}\".", given)));
  ask.move = *kind;
  // A missing ease and "kit" both leave ask.ease empty, which is how the planner can tell that the
  // kit's pace, passed to it separately, should apply.
  if (request.ease && *request.ease != "kit") {
    if (*request.ease == "linear")
      ask.ease = Interpolation::linear;
    else if (*request.ease == "easeIn")
      ask.ease = Interpolation::easeIn;
    else if (*request.ease == "easeOut")
      ask.ease = Interpolation::easeOut;
    else if (*request.ease == "easeInOut")
      ask.ease = Interpolation::easeInOut;
    else
      return unexpected(
          refused(fmt::format("ease is easeInOut, easeOut, easeIn or linear (or kit), not \"{}\".", *request.ease)));
  }
  ask.strength = request.strength;
  ask.start = request.start;
  ask.duration = request.duration;
  ask.speed = request.speed;
  ask.direction = request.direction;
  return ask;
}

Result<ApplyCameraMoveResult, ServiceError> apply_camera_move(EngineService& service,
                                                              const ApplyCameraMoveRequest& request,
                                                              const CallContext& caller) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  // Comes before the clip check, so a caller with an outdated view hears staleRevision rather than
  // a complaint about the clip.
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  const Project& project = *snapshot.project;
  const auto take = camera_moves::check_take(project, request.clip);
  if (!take) {
    // The error code hangs on the wording: "No clip nope." becomes notFound and any other text
    // badRequest. Rewording that message in check_take would change the code callers see.
    const bool missing = take.error().starts_with("No clip");
    return unexpected(
        ServiceError::create(missing ? ServiceErrorCode::notFound : ServiceErrorCode::badRequest, take.error()));
  }
  const Clip& clip = **take;
  const MediaItem* item = nullptr;
  if (const MediaContent* media = clip.content.as_media()) item = project.media_item(media->mediaID);

  ApplyCameraMoveResult result;
  PlannedEdit planned;
  if (request.remove) {
    auto removal = camera_moves::remove(project, request.clip);
    if (!removal) return unexpected(refused(removal.error()));
    planned = std::move(*removal);
  } else {
    const CameraMoveAsk ask = TRY(camera_move_ask(request));
    std::optional<Point> anchor;
    bool matte_ready = false;
    if (item && service.analysis()) {
      seams::AnalysisSource& analysis = *service.analysis();
      matte_ready = analysis.is_ready(AnalysisKind::matte, *item);
      // Only a dolly zoom asks for a missing matte; other moves settle for the picture's middle.
      // The request goes out even though the planner, told that the matte isn't ready, may refuse
      // this call, so a later try can find it done.
      if (!matte_ready && ask.move == CameraMoveKind::dollyZoom) {
        analysis.request(AnalysisKind::matte, *item, Qos::user_initiated);
      } else if (matte_ready) {
        if (const auto matte = analysis.matte_path(*item)) anchor = person_in(*matte, clip, ask);
      }
    }
    const KitPace pace = kit_pace(Tokens::for_project(project.metadata, service.session()->folder().folder()));
    auto move = camera_moves::plan(project, request.clip, ask, anchor, matte_ready, pace.ease, pace.speed);
    if (!move) return unexpected(refused(move.error()));
    planned = std::move(*move);
    result.anchoredOn = anchor ? "matte" : "picture";
    // matte_ready without an anchor means the matte was there but gave no person, or couldn't be
    // read; the two notes keep that apart from having no matte yet.
    if (!anchor) {
      result.note = matte_ready ? "The matte holds no person here, so it's centred on the picture's middle."
                                : "No matte on this take yet, so it's centred on the picture's middle.";
    }
  }

  ApplyRequest batch;
  batch.commands = std::move(planned.commands);
  batch.label = request.label.value_or(planned.label);
  batch.author = request.author;
  // Uses the planning snapshot's revision even when the caller gave none, because the commands
  // were worked out from that state and may not fit a later one.
  batch.expectedRevision = snapshot.revision;
  result.applied = TRY(apply_ops::apply(service, batch, caller.author));

  // The first snapshot still holds the project from before the batch, so the new revision and move
  // need a fresh one.
  const ProjectSnapshot now = service.coordinator()->snapshot();
  result.revision = now.revision;
  result.clip = request.clip;
  if (const Clip* after = now.project->clip(request.clip); after && after->video)
    result.cameraMove = after->video->cameraMove;
  return result;
}

}  // namespace camera_move_ops

namespace {

// Registers the operation during static initialisation. Nothing calls it by name, so this object
// must be linked into the program for the operation to exist.
const operation_catalogue::Registrar apply_camera_move_operation(
    ServiceOperation::applyCameraMove,
    operation_catalogue::typed<ApplyCameraMoveRequest>([](EngineService& service, const ApplyCameraMoveRequest& request,
                                                          const CallContext& caller) {
      return camera_move_ops::apply_camera_move(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
