/*
 * Carries out the requests that list, add and change HTML visuals and set clip depths. Each
 * operation works from one snapshot of the project. The editing ones check the caller's expected
 * revision, validate, gather edit commands and apply them as one batch tied to that snapshot's
 * revision, then answer from a fresh snapshot. Adding a visual or replacing its composition also
 * writes a composition file, which has to be discarded if the edit isn't applied. The codecs at
 * the top decode requests and encode results, and the registrars at the end connect the operations
 * to the service's catalogue.
 */
#include "api/ops/visuals/visual_ops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/ops/visuals/depth.h"
#include "api/ops/visuals/frame_grid.h"
#include "api/ops/visuals/visual_store.h"
#include "api/ops/visuals/visual_tracks.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/session/project_session.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/json_value.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"

namespace corvelin {

template <>
struct JsonCodec<ClipDepth> {
  static Json write(const ClipDepth& c) {
    return Json::from(ObjOut().put("clipID", c.clipID).put("depth", c.depth).put_opt("note", c.note));
  }
};

Result<VisualsRequest, DecodeError> JsonCodec<VisualsRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return VisualsRequest{TRY(o.opt<std::string>("clip"))};
}

Json JsonCodec<VisualsResult>::write(const VisualsResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("width", r.width)
                        .put("height", r.height)
                        .put("frameRate", r.frameRate)
                        .put("renderer", r.renderer)
                        .put("rendererFound", r.rendererFound)
                        .put("visuals", r.visuals));
}

Result<AddVisualRequest, DecodeError> JsonCodec<AddVisualRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  AddVisualRequest request;
  request.html = TRY(o.opt<std::string>("html"));
  request.file = TRY(o.opt<std::string>("file"));
  request.variables = TRY(visuals::read_variables(o));
  // The time is decoded as optional, so a request without it gets this function's own message
  // instead of a default position.
  const std::optional<Time> at = TRY(time_text::decode_time(o, "at"));
  if (!at) return unexpected(DecodeError::create("at: required"));
  request.at = *at;
  request.duration = TRY(time_text::decode_time(o, "duration"));
  request.track = TRY(o.opt<std::string>("track"));
  request.name = TRY(o.opt<std::string>("name"));
  request.depth = TRY(visuals::read_depth(o, "depth"));
  request.layout = TRY(o.opt<std::string>("layout"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Result<UpdateVisualRequest, DecodeError> JsonCodec<UpdateVisualRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  UpdateVisualRequest request;
  request.clip = TRY(o.req<std::string>("clip"));
  request.html = TRY(o.opt<std::string>("html"));
  request.file = TRY(o.opt<std::string>("file"));
  request.variables = TRY(visuals::read_variables(o));
  request.depth = TRY(visuals::read_depth(o, "depth"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<VisualResult>::write(const VisualResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("visual", r.visual)
                        .put("renderer", r.renderer)
                        .put("warnings", r.warnings)
                        .put("applied", r.applied));
}

Result<SetDepthRequest, DecodeError> JsonCodec<SetDepthRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  SetDepthRequest request;
  const Json* clips = o.raw("clips");
  // A single ID may come as a plain string: "c1" is read as a list holding "c1". Anything else has
  // to decode as an array of strings.
  if (clips && clips->as_string()) {
    request.clips = {*clips->as_string()};
  } else {
    request.clips = TRY(o.req<std::vector<std::string>>("clips"));
  }
  // read_depth treats absent and null alike, so a null depth is refused here too; going back to
  // the default takes the word "front".
  const std::optional<Depth> depth = TRY(visuals::read_depth(o, "depth"));
  if (!depth) return unexpected(DecodeError::create("depth: required"));
  request.depth = *depth;
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<SetDepthResult>::write(const SetDepthResult& r) {
  return Json::from(ObjOut().put("revision", r.revision).put("clips", r.clips).put_opt("applied", r.applied));
}

namespace visuals {
namespace {

// The callback holds the service by reference, so it must not outlive the service. Here it is made
// for a single info_of call and dropped.
DepthNote note_for(EngineService& service) {
  return [&service](const Project& project, const Clip& clip) { return depth_note(service, project, clip); };
}

JSONValue object(std::vector<std::pair<std::string, JSONValue>> members) {
  JSONObject o;
  for (auto& [key, value] : members) o.set(std::move(key), std::move(value));
  return JSONValue(std::move(o));
}

// This recognizes a canvas warning by a piece of its wording, so the phrase has to stay in step
// with the text that canvas_warnings produces; otherwise add_visual stops dropping those warnings
// for visuals in a layout.
bool warns_of_canvas(const std::string& warning) { return warning.find("and the canvas") != std::string::npos; }

ServiceError not_found(std::string message) {
  return ServiceError::create(ServiceErrorCode::notFound, std::move(message));
}

}  // namespace

Result<VisualsResult, ServiceError> list(EngineService& service, const VisualsRequest& request) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const project_folder::ProjectFolder& folder = service.session()->folder();
  VisualsResult result;
  result.revision = snapshot.revision;
  result.width = project.settings.width;
  result.height = project.settings.height;
  // The rate is worked back from the rounded frame length, so it describes the grid that visuals
  // are really placed on. For 30/1 it comes out at 30 to within that rounding.
  result.frameRate = static_cast<double>(Time::per_second) / static_cast<double>(frame_length(project));
  const RendererStatus addon = addon_status();
  result.renderer = addon.summary;
  result.rendererFound = addon.found;
  for (const Track& track : project.videoTracks) {
    for (const Clip& clip : track.clips) {
      if (request.clip && clip.id != *request.clip) continue;
      // The composition's text is included only when one clip is asked for, which keeps a full
      // listing short. Clips that aren't visuals give no info and are passed over.
      if (auto info = info_of(clip, track.id, folder, request.clip.has_value(), project, note_for(service)))
        result.visuals.push_back(std::move(*info));
    }
  }
  // An unknown ID and a clip that isn't a visual both end here. Without a clip in the request, an
  // empty list is a normal answer.
  if (request.clip && result.visuals.empty())
    return unexpected(not_found(fmt::format("{} isn't a HyperFrames visual on the timeline.", *request.clip)));
  return result;
}

// Called after a batch has been applied, this looks the clip up again in a new snapshot, so the
// start, depth and revision it reports come from the project after the edit and not from the
// request.
Result<VisualResult, ServiceError> visual_result(EngineService& service, const std::string& clip_id,
                                                 ApplyResult applied, std::vector<std::string> warnings) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  for (const Track& track : project.videoTracks) {
    for (const Clip& clip : track.clips) {
      if (clip.id != clip_id) continue;
      std::optional<VisualInfo> info =
          info_of(clip, track.id, service.session()->folder(), false, project, note_for(service));
      if (!info) continue;
      VisualResult result;
      result.revision = snapshot.revision;
      // The renderer's name is compared before info is moved into the result on the next line; the
      // other way round, it would be read from a moved-from object.
      result.renderer = info->renderer == "webkit" ? renderer_line_webkit() : addon_status().summary;
      result.visual = std::move(*info);
      result.warnings = std::move(warnings);
      result.applied = std::move(applied);
      return result;
    }
  }
  return unexpected(ServiceError::create(ServiceErrorCode::internalError, "the visual isn't on the timeline"));
}

Result<VisualResult, ServiceError> add_visual(EngineService& service, const AddVisualRequest& request,
                                              const CallContext& caller) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const project_folder::ProjectFolder& folder = service.session()->folder();
  // A stale revision is refused first, before the composition is read or anything is written to
  // the folder.
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  const std::string text = TRY(composition_text(request.html, request.file, folder));
  auto parsed = composition::parse_composition(text);
  if (!parsed) return unexpected(bad(std::move(parsed.error())));
  const composition::CompositionInfo& info = *parsed;
  // A depth for the whole clip would compete with the depths the composition gives its own layers,
  // so the two can't be combined. Any explicit depth is refused here, front included.
  if (request.depth && !info.layers.empty()) return unexpected(bad(layered_depth(info.layers)));
  std::vector<std::string> warnings = canvas_warnings(info, project);

  const std::int64_t frame = frame_length(project);
  Time length;
  if (request.duration) {
    length = *request.duration;
  } else if (info.duration) {
    // The composition's duration is in seconds and is rounded to whole samples at 48 kHz before it
    // becomes a time: 2.5 s gives 120,000 samples, each worth per_sample_48k.
    length = Time{saturating_mul(round_half_away<std::int64_t>(*info.duration * 48'000), Time::per_sample_48k)};
  } else {
    return unexpected(bad("How long is it? Give duration, or data-duration on the composition's root."));
  }
  // A length that rounds to no frames at all is raised to one, so the clip never has an empty
  // span. With a frame of 40 ms, 10 ms rounds to 0 and becomes 40 ms.
  length = std::max(to_frames(length, frame), Time{frame});
  // checked_values needs this list, but a new clip has no earlier values to remove, so it goes
  // unused here.
  std::vector<std::string> cleared;
  const std::map<std::string, ParamValue> values =
      TRY(checked_values(info.variables, request.variables.value_or(GivenValues{}), cleared));
  // A negative time is moved to 0 before rounding, so the clip can't start ahead of the timeline.
  const Time start = to_frames(std::max(request.at, Time{0}), frame);

  // The track helpers below receive this list before the insert is queued, so any command they add
  // runs ahead of it.
  std::vector<EditCommand> commands;
  std::string track_id;
  const LayoutPresetEntry* preset = nullptr;
  if (request.layout && request.track) {
    return unexpected(bad("Give layout or track, not both: a visual in the layout goes on the Visuals track."));
  }
  if (!request.layout) {
    track_id = TRY(visual_track(project, request.track, start, length, commands));
  } else {
    preset = TRY(visual_layout_preset(*request.layout));
    track_id = TRY(layout_visual_track(project, start, length, commands));
    const auto [pane_width, pane_height] = layout_pane_size(project, *preset);
    // The shapes are compared by width over height, not by size: 1920x1080 in a 1280x720 pane
    // passes, while 1080x1920 in a 1080x960 pane gives 0.5625 against 1.125 and warns. A
    // composition that lacks either measure is skipped.
    if (info.width && info.height &&
        std::abs(*info.width / *info.height - static_cast<double>(pane_width) / static_cast<double>(pane_height)) >
            0.01) {
      warnings.push_back(fmt::format(
          "The composition is {}x{} and {}'s Visual pane {}x{}: it's fitted inside. Author it at the pane's shape.",
          shortest_double_text(*info.width), shortest_double_text(*info.height), preset->id, pane_width, pane_height));
    }
    // Inside a layout the pane is what the composition has to match, so the warnings that compare
    // it with the whole canvas would mislead.
    std::erase_if(warnings, warns_of_canvas);
  }

  // The ID is made here because the file is stored under it, and the same ID is then set on the
  // clip.
  const std::string clip_id = ids::make("clip");
  // This is the last step before apply that can refuse, and it follows all validation, so a bad
  // request leaves no file behind. Once it succeeds, only a failed apply needs the discard.
  const Stored stored = TRY(store(folder, clip_id, text));
  GraphicContent graphic;
  graphic.template_name = std::string(composition::kVisualTemplate);
  graphic.props = values;
  // propsJSON records where the composition is and which variables it declares, while props holds
  // the values. info_of needs both to describe the clip later.
  graphic.propsJSON = composition::VisualSource{stored.relative_path, info.variables}.props_json();
  graphic.layers = info.layers;
  Clip clip = Clip::create(ClipContent::graphic(std::move(graphic)), start, length);
  clip.id = clip_id;
  if (request.name) {
    clip.name = *request.name;
  } else {
    clip.name = info.id.empty() ? std::string("Visual") : info.id;
  }
  clip.depth = request.depth.value_or(Depth::front);
  commands.emplace_back(InsertClipArgs{track_id, std::move(clip), InsertMode::place});
  // The preset follows the insert in the same batch and covers exactly the clip's span, so the
  // clip and its layout are applied together.
  if (preset)
    commands.emplace_back(ApplyLayoutPresetArgs{preset->id, TimeRange{start, length}, std::nullopt, std::nullopt});

  ApplyRequest batch;
  batch.commands = std::move(commands);
  batch.label = request.label.value_or("Add Visual");
  batch.author = request.author;
  // The checks above hold for this snapshot only, so the batch names its revision even when the
  // caller gave none.
  batch.expectedRevision = snapshot.revision;
  auto applied = apply_ops::apply(service, batch, caller.author);
  if (!applied) {
    stored.discard();
    return unexpected(std::move(applied.error()));
  }
  // The warnings are copied out before applied is moved into the result below.
  warnings.insert(warnings.end(), applied->warnings.begin(), applied->warnings.end());
  return visual_result(service, clip_id, std::move(*applied), std::move(warnings));
}

// Builds one nested patch for the clip instead of replacing its content, so whatever the request
// doesn't mention is left out of the patch. A new composition is handled before the variables,
// because the given values must be checked against the declarations that will be in force
// afterwards.
Result<VisualResult, ServiceError> update_visual(EngineService& service, const UpdateVisualRequest& request,
                                                 const CallContext& caller) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const project_folder::ProjectFolder& folder = service.session()->folder();
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  const Clip* clip = project.clip(request.clip);
  if (!clip) return unexpected(not_found(fmt::format("No clip {}.", request.clip)));
  const auto* graphic = std::get_if<GraphicContent>(&clip->content.value);
  std::optional<composition::VisualSource> source = graphic ? composition::VisualSource::of(*graphic) : std::nullopt;
  if (!source) return unexpected(bad(fmt::format("{} isn't a HyperFrames visual.", request.clip)));

  std::vector<std::string> warnings;
  JSONObject graphic_patch;
  JSONObject props_patch;
  std::optional<Stored> stored;
  // This tracks the layers the clip will have after the edit: the current ones, or those of a new
  // composition. The depth checks further down rely on it.
  std::vector<GraphicLayer> layers = graphic->layers;
  // Once a new composition has been stored, each refusal has to go through this helper, or the
  // unused file would stay in the folder. With nothing stored it only passes the error on.
  const auto refuse = [&](ServiceError error) -> Result<VisualResult, ServiceError> {
    if (stored) stored->discard();
    return unexpected(std::move(error));
  };

  if (request.html || request.file) {
    const std::string text = TRY(composition_text(request.html, request.file, folder));
    auto parsed = composition::parse_composition(text);
    if (!parsed) return unexpected(bad(std::move(parsed.error())));
    for (std::string& w : canvas_warnings(*parsed, project)) warnings.push_back(std::move(w));
    stored = TRY(store(folder, clip->id, text));
    source = composition::VisualSource{stored->relative_path, parsed->variables};
    graphic_patch.set("propsJSON", JSONValue(source->props_json()));
    // Null clears the old layers when the new composition has none; leaving the key out would keep
    // them.
    graphic_patch.set("layers", parsed->layers.empty() ? JSONValue(nullptr) : JSONValue::from(parsed->layers));
    layers = parsed->layers;
    // Values whose variable the new composition no longer declares are removed. If props holds
    // title and color and only title is still declared, the patch gets color: null.
    for (const auto& [id, value] : graphic->props)
      if (!source->variable(id)) props_patch.set(id, JSONValue(nullptr));
  }
  if (request.variables) {
    std::vector<std::string> cleared;
    auto values = checked_values(source->variables, *request.variables, cleared);
    if (!values) return refuse(std::move(values.error()));
    // Cleared variables become null in the patch, which removes the stored value, so info_of shows
    // the declared default again.
    for (const std::string& id : cleared) props_patch.set(id, JSONValue(nullptr));
    for (const auto& [id, value] : *values) props_patch.set(id, JSONValue::from(value));
  }
  if (request.depth && !layers.empty()) return refuse(bad(layered_depth(layers)));
  // A new composition always sets propsJSON, so this catches requests that bring no depth and no
  // change to a variable, such as an empty set of variables on its own.
  if (!request.depth && graphic_patch.size() == 0 && props_patch.size() == 0)
    return refuse(bad("Nothing to change: give html, file, variables or depth."));

  if (props_patch.size() > 0) graphic_patch.set("props", JSONValue(std::move(props_patch)));
  JSONObject clip_patch;
  // The nesting follows the clip's shape. Changing only a title gives {"content": {"graphic":
  // {"props": {"title": ...}}}}.
  if (graphic_patch.size() > 0) clip_patch.set("content", object({{"graphic", JSONValue(std::move(graphic_patch))}}));
  if (request.depth) {
    clip_patch.set("depth", depth_patch(*request.depth));
  } else if (!layers.empty() && clip->depth != Depth::front) {
    clip_patch.set("depth", JSONValue(nullptr));
  }

  ApplyRequest batch;
  batch.commands.emplace_back(UpdateClipArgs{request.clip, JSONValue(std::move(clip_patch))});
  batch.label = request.label.value_or("Change Visual");
  batch.author = request.author;
  batch.expectedRevision = snapshot.revision;
  auto applied = apply_ops::apply(service, batch, caller.author);
  if (!applied) return refuse(std::move(applied.error()));
  warnings.insert(warnings.end(), applied->warnings.begin(), applied->warnings.end());
  return visual_result(service, request.clip, std::move(*applied), std::move(warnings));
}

// All clips are checked before anything is applied, so one unsuitable ID refuses the whole request
// and leaves the others unchanged.
Result<SetDepthResult, ServiceError> set_depth(EngineService& service, const SetDepthRequest& request,
                                               const CallContext& caller) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  if (request.clips.empty()) return unexpected(bad("Which clips? Give clips: their IDs."));

  const auto find = [&](const std::string& id) -> std::pair<const Track*, const Clip*> {
    // Audio and look tracks are searched as well, so the ID of a sound, region or adjustment layer
    // is answered with the reason it has no depth, not with "No clip".
    for (const TrackList* tracks : {&project.videoTracks, &project.audioTracks, &project.lookTracks}) {
      for (const Track& track : *tracks)
        for (const Clip& clip : track.clips)
          if (clip.id == id) return {&track, &clip};
    }
    return {nullptr, nullptr};
  };
  std::vector<EditCommand> commands;
  for (const std::string& id : request.clips) {
    const auto [track, clip] = find(id);
    if (!track || !clip) return unexpected(not_found(fmt::format("No clip {}.", id)));
    if (track->kind == TrackKind::audio)
      return unexpected(bad(fmt::format("{} is sound; only pictures have a depth.", id)));
    const ClipContent::Value& content = clip->content.value;
    if (const auto* media = std::get_if<MediaContent>(&content)) {
      const MediaItem* item = project.media_item(media->mediaID);
      // Only media known to be a camera take is refused; a clip whose media item can't be found
      // passes.
      if (item && item->role == MediaRole::camera) {
        return unexpected(bad(fmt::format("{} is a camera take: it's the person the depth is measured against.", id)));
      }
    } else if (const auto* graphic = std::get_if<GraphicContent>(&content); graphic && !graphic->layers.empty()) {
      return unexpected(bad(fmt::format("{}: {}", id, layered_depth(graphic->layers))));
    } else if (std::holds_alternative<AdjustmentContent>(content)) {
      return unexpected(bad(fmt::format(
          "{} is an adjustment layer: it changes what's under it where its track is, so it has no depth.", id)));
    } else if (std::holds_alternative<LayoutRegion>(content) || std::holds_alternative<ZoomRegion>(content)) {
      return unexpected(bad(fmt::format("{} is a region, not a picture; it has no depth.", id)));
    }
    // A clip already at the wanted depth adds no command. The comparison uses the snapshot, so an
    // ID given twice adds the same command twice.
    if (clip->depth != request.depth)
      commands.emplace_back(UpdateClipArgs{id, object({{"depth", depth_patch(request.depth)}})});
  }

  SetDepthResult result;
  // With nothing to change, no batch is applied and applied stays empty, but the caller still gets
  // the revision and each clip's depth.
  if (!commands.empty()) {
    ApplyRequest batch;
    batch.commands = std::move(commands);
    batch.label = request.label.value_or("Change Depth");
    batch.author = request.author;
    batch.expectedRevision = snapshot.revision;
    result.applied = TRY(apply_ops::apply(service, batch, caller.author));
  }
  // Depths and notes are read from a new snapshot so that they include the batch just applied.
  const ProjectSnapshot fresh = service.coordinator()->snapshot();
  result.revision = fresh.revision;
  for (const std::string& id : request.clips) {
    const Clip* clip = nullptr;
    for (const TrackList* tracks :
         {&fresh.project->videoTracks, &fresh.project->audioTracks, &fresh.project->lookTracks})
      for (const Track& track : *tracks)
        for (const Clip& c : track.clips)
          if (!clip && c.id == id) clip = &c;
    // A clip that is gone from the new snapshot is left out of the answer, which can then be
    // shorter than the request. Otherwise the order is the request's.
    if (!clip) continue;
    result.clips.push_back(ClipDepth{id, clip->depth, depth_note(service, *fresh.project, *clip)});
  }
  return result;
}

}  // namespace visuals

namespace {

// These namespace-scope objects register their operations as they are constructed, during static
// initialization, so no other code here has to call them. Listing ignores the caller's context
// because it makes no edit that needs an author.
const operation_catalogue::Registrar visuals_operation(
    ServiceOperation::visuals,
    operation_catalogue::typed<VisualsRequest>([](EngineService& service, const VisualsRequest& request,
                                                  const CallContext&) { return visuals::list(service, request); }));
const operation_catalogue::Registrar visuals_add_operation(
    ServiceOperation::visualsAdd,
    operation_catalogue::typed<AddVisualRequest>([](EngineService& service, const AddVisualRequest& request,
                                                    const CallContext& caller) {
      return visuals::add_visual(service, request, caller);
    }));
const operation_catalogue::Registrar visuals_update_operation(
    ServiceOperation::visualsUpdate,
    operation_catalogue::typed<UpdateVisualRequest>([](EngineService& service, const UpdateVisualRequest& request,
                                                       const CallContext& caller) {
      return visuals::update_visual(service, request, caller);
    }));
const operation_catalogue::Registrar set_depth_operation(
    ServiceOperation::setDepth,
    operation_catalogue::typed<SetDepthRequest>([](EngineService& service, const SetDepthRequest& request,
                                                   const CallContext& caller) {
      return visuals::set_depth(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
