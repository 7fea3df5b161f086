/*
 * Serves three operations on a clip's alternates and on generated media: swap, accept and propose.
 * The codecs turn JSON into requests and results into JSON, and the registrars at the end tie each
 * operation to its handler. Swap and accept share run, which builds edit commands from a snapshot,
 * applies them as one batch and reports the clip's state afterwards. Proposing applies no
 * commands: it checks the request and hands a proposal to the application's hook.
 */
#include "api/ops/visuals/alternate_ops.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/editing/alternates.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin {

// Only the clip is required, and the first field that fails to decode ends the read with its
// error. Both media and step may be present; swap_alternate decides which one counts.
Result<SwapAlternateRequest, DecodeError> JsonCodec<SwapAlternateRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  SwapAlternateRequest request;
  request.clip = TRY(o.req<std::string>("clip"));
  request.media = TRY(o.opt<std::string>("media"));
  request.step = TRY(o.opt<std::int64_t>("step"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Result<AcceptAlternateRequest, DecodeError> JsonCodec<AcceptAlternateRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  AcceptAlternateRequest request;
  request.clip = TRY(o.req<std::string>("clip"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

// shown is none when the clip shows no media or is gone, and applied is none when the request
// needed no commands.
Json JsonCodec<AlternatesResult>::write(const AlternatesResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("clipID", r.clipID)
                        .put_opt("shown", r.shown)
                        .put("alternates", r.alternates)
                        .put_opt("applied", r.applied));
}

namespace alternate_ops {
namespace {

// Text made up of nothing but whitespace becomes none. Other text comes back as it was, with its
// outer spaces: " a " stays " a ".
std::optional<std::string> blank_as_none(std::optional<std::string> text) {
  if (text && trim_whitespace_and_newlines(*text).empty()) return std::nullopt;
  return text;
}

// Lets "b-roll" and "broll" match the same word. Spaces and underscores are kept, so "b roll" does
// not match.
std::string without_dashes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  return text;
}

}  // namespace
}  // namespace alternate_ops

Result<ProposeGenerationRequest, DecodeError> JsonCodec<ProposeGenerationRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ProposeGenerationRequest request;
  request.prompt = TRY(o.req<std::string>("prompt"));
  // The original spelling is kept beside the lower-case one, so the error quotes what the caller
  // wrote.
  const std::string kind = TRY(o.req<std::string>("kind"));
  const std::string kind_word = to_lower(kind);
  if (kind_word == "image" || kind_word == "images" || kind_word == "still" || kind_word == "picture") {
    request.kind = GenerationKind::image;
  } else if (kind_word == "video" || kind_word == "videos" || kind_word == "clip" || kind_word == "clips") {
    request.kind = GenerationKind::video;
  } else {
    return unexpected(time_text::corrupted("kind", fmt::format("\"{}\" is image or video", kind)));
  }
  // Leaving the field out is allowed and keeps the request's default; a word that isn't known is
  // an error rather than a fallback. "Background-Plate" becomes "backgroundplate" and is accepted.
  if (const auto as = TRY(o.opt<std::string>("as"))) {
    const std::string word = alternate_ops::without_dashes(to_lower(*as));
    if (word == "background" || word == "backgroundplate" || word == "plate") {
      request.as = GenerationPlacement::background;
    } else if (word == "broll") {
      request.as = GenerationPlacement::broll;
    } else {
      return unexpected(time_text::corrupted("as", fmt::format("\"{}\" is background or broll", *as)));
    }
  }
  // Decoding lets a missing time through as none, so the required field needs its own check.
  const std::optional<Time> at = TRY(time_text::decode_time(o, "at"));
  if (!at) return unexpected(time_text::corrupted("at", "required"));
  request.at = *at;
  request.duration = TRY(time_text::decode_time(o, "duration"));
  // Not checked for range here, because the limit depends on the kind; propose_generation does
  // that.
  request.variations = TRY(o.opt<std::int64_t>("variations"));
  // A blank model or reason is treated as not given, so the proposal carries none instead of an
  // empty text.
  request.model = alternate_ops::blank_as_none(TRY(o.opt<std::string>("model")));
  request.reason = alternate_ops::blank_as_none(TRY(o.opt<std::string>("reason")));
  request.author = TRY(o.opt<std::string>("author"));
  return request;
}

// proposed is a constant: a proposal that was not taken comes back as an error and doesn't get
// here.
Json JsonCodec<ProposeGenerationResult>::write(const ProposeGenerationResult& r) {
  return Json::from(ObjOut().put("proposed", true).put("summary", r.summary));
}

namespace alternate_ops {
namespace {

ServiceError bad_request(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// The clip as it stands after the batch (or without one).
AlternatesResult state_of(EngineService& service, const std::string& clip_id, std::optional<ApplyResult> applied) {
  // A new snapshot, not the one run built its commands from, so the revision and the alternates
  // include the batch just applied.
  const ProjectSnapshot now = service.coordinator()->snapshot();
  AlternatesResult result;
  result.revision = now.revision;
  result.clipID = clip_id;
  // The clip may no longer be there; the answer then has its id and the revision, with nothing
  // shown.
  if (const Clip* clip = now.project->clip(clip_id)) {
    if (const MediaContent* media = clip->content.as_media()) result.shown = media->mediaID;
    result.alternates = clip->alternates;
  }
  result.applied = std::move(applied);
  return result;
}

// build receives the project and returns either a list of edit commands or an error with a
// to_string. It is called before run returns, so it may capture the caller's request by reference.
template <class Build>
Result<AlternatesResult, ServiceError> run(EngineService& service, const std::string& clip_id,
                                           std::optional<std::int64_t> expected, ApplyRequest batch,
                                           const CallContext& caller, Build build) {
  // Held until the end of the call, because project below refers into it.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  // Checked before the clip is looked up, so a caller working from an old revision hears about
  // that first and not about a missing clip.
  TRY(apply_ops::check_expected(service, expected, snapshot.revision));
  const Project& project = *snapshot.project;
  if (!project.clip(clip_id))
    return unexpected(ServiceError::create(ServiceErrorCode::notFound, fmt::format("No clip {}.", clip_id)));
  auto commands = build(project);
  if (!commands) return unexpected(bad_request(commands.error().to_string()));
  // Nothing to change is a success: no batch is applied, and the answer shows the current state
  // without an applied part.
  if (commands->empty()) return state_of(service, clip_id, std::nullopt);
  batch.commands = std::move(*commands);
  // The revision the commands were built from, not the caller's, which may be absent. It ties the
  // batch to the very project state that build looked at.
  batch.expectedRevision = snapshot.revision;
  ApplyResult applied = TRY(apply_ops::apply(service, batch, caller.author));
  return state_of(service, clip_id, std::move(applied));
}

}  // namespace

Result<AlternatesResult, ServiceError> swap_alternate(EngineService& service, const SwapAlternateRequest& request,
                                                      const CallContext& caller) {
  ApplyRequest batch;
  batch.label = request.label.value_or("Swap Alternate");
  batch.author = request.author;
  return run(service, request.clip, request.expectedRevision, std::move(batch), caller, [&](const Project& project) {
    // A named media wins over a step when both are given. With neither, the swap moves one step
    // on, so a request with just a clip is enough.
    return request.media ? alternates::swap(project, request.clip, *request.media)
                         : alternates::step(project, request.clip, request.step.value_or(1));
  });
}

Result<AlternatesResult, ServiceError> accept_alternate(EngineService& service, const AcceptAlternateRequest& request,
                                                        const CallContext& caller) {
  ApplyRequest batch;
  batch.label = request.label.value_or("Accept Alternate");
  batch.author = request.author;
  // The same path as swap_alternate; the two differ in the default label and in the commands they
  // build.
  return run(service, request.clip, request.expectedRevision, std::move(batch), caller,
             [&](const Project& project) { return alternates::accept(project, request.clip); });
}

// The request is checked in full before the hook is looked up, so a bad request gets the same
// answer whether or not the application is there to take it.
Result<ProposeGenerationResult, ServiceError> propose_generation(EngineService& service,
                                                                 const ProposeGenerationRequest& request,
                                                                 const CallContext& caller) {
  // A trimmed copy; this is the text that goes into the proposal, not the request's own.
  const std::string prompt(trim_whitespace_and_newlines(request.prompt));
  if (prompt.empty()) return unexpected(bad_request("Say what to make: give prompt."));
  // Zero is allowed, the very start of the timeline, whereas a length of zero is refused on the
  // next line.
  if (request.at < Time{0}) return unexpected(bad_request("at can't be before the start."));
  if (request.duration && *request.duration <= Time{0}) return unexpected(bad_request("Give it a length above zero."));
  const bool video = request.kind == GenerationKind::video;
  // Five variations are fine for an image and refused for a video. When the number is left out it
  // is passed on as none, and no default is filled in here.
  const std::int64_t limit = video ? 4 : 8;
  if (request.variations && (*request.variations < 1 || *request.variations > limit))
    return unexpected(bad_request(fmt::format("variations is 1 to {} for {}.", limit, video ? "video" : "image")));

  // The shared pointer keeps the hook alive until this call ends, even if the service lets go of
  // it in the meantime.
  const std::shared_ptr<const EngineService::ProposalHook> hook = service.on_proposal();
  if (!hook) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::unavailable,
        "The project isn't open in Nimbrello, so there's no Create panel to put the proposal in. Ask the person "
        "to open it there."));
  }
  GenerationProposal proposal;
  proposal.duration = request.duration;
  proposal.variations = request.variations;
  proposal.prompt = prompt;
  // An author named in the request goes before the one the call came with.
  proposal.author = request.author ? *request.author : caller.author;
  proposal.model = request.model;
  proposal.reason = request.reason;
  proposal.at = request.at;
  proposal.as = request.as;
  proposal.kind = request.kind;
  // The summary is made before the hook runs, so it can't fail once the application already has
  // the proposal.
  ProposeGenerationResult result{proposal.summary()};
  // The hook is the application's code: whatever it throws stays on this side of the engine.
  try {
    (*hook)(proposal);
  } catch (const std::exception& failure) {
    // A standard exception carries a message worth passing on; something else thrown has no text
    // to read, so the last handler answers with a fixed sentence.
    return unexpected(
        ServiceError::create(ServiceErrorCode::internalError,
                             fmt::format("The application couldn't take the proposal: {}", failure.what())));
  } catch (...) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::internalError, "The application couldn't take the proposal."));
  }
  return result;
}

}  // namespace alternate_ops

namespace {

// Objects at namespace scope are built during static initialisation, so the three operations are
// registered without a call from elsewhere in this code. The lambdas add nothing of their own and
// pass straight on to the functions above.
const operation_catalogue::Registrar swap_alternate_operation(
    ServiceOperation::swapAlternate,
    operation_catalogue::typed<SwapAlternateRequest>([](EngineService& service, const SwapAlternateRequest& request,
                                                        const CallContext& caller) {
      return alternate_ops::swap_alternate(service, request, caller);
    }));
const operation_catalogue::Registrar accept_alternate_operation(
    ServiceOperation::acceptAlternate,
    operation_catalogue::typed<AcceptAlternateRequest>([](EngineService& service, const AcceptAlternateRequest& request,
                                                          const CallContext& caller) {
      return alternate_ops::accept_alternate(service, request, caller);
    }));
const operation_catalogue::Registrar propose_generation_operation(
    ServiceOperation::proposeGeneration,
    operation_catalogue::typed<ProposeGenerationRequest>(
        [](EngineService& service, const ProposeGenerationRequest& request, const CallContext& caller) {
          return alternate_ops::propose_generation(service, request, caller);
        }));

}  // namespace
}  // namespace corvelin
