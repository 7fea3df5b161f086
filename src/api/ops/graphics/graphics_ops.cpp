/*
 * Lists the graphic templates and places one on the timeline as a clip. Placing merges the
 * caller's field values over the template's, rewrites the template's composition for the wanted
 * length and canvas, checks and parses that text, picks a track, stores the text in the project
 * folder and applies everything as one batch. Input is checked before the file is written, and the
 * file is discarded if the batch fails. Both operations read the project from a snapshot, and the
 * batch names that snapshot's revision.
 */
#include "api/ops/graphics/graphics_ops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/ops/graphics/template_library.h"
#include "api/ops/visuals/frame_grid.h"
#include "api/ops/visuals/visual_store.h"
#include "api/ops/visuals/visual_tracks.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/session/project_session.h"
#include "core/commands/edit_command.h"
#include "core/composition/composition_reader.h"
#include "core/composition/composition_rewrite.h"
#include "core/composition/webkit_lint.h"
#include "core/coordinator/project_coordinator.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/web/web_bridge.h"

namespace corvelin {

using graphic_templates::GraphicTemplate;

// Copies what a client needs, so the answer holds no reference to the template. The ID is the full
// one, while known_templates lists the short one.
TemplateInfo TemplateInfo::of(const GraphicTemplate& t) {
  TemplateInfo info;
  info.id = t.full_id();
  info.name = t.name;
  info.summary = t.summary;
  info.renderer = std::string(word_of(t.renderer));
  info.length = t.length;
  info.minLength = t.min_length;
  info.depth = t.depth;
  info.fillsFrame = t.fills_frame;
  info.poster = t.poster;
  info.fields = t.fields;
  info.style = t.style;
  info.motion = t.motion;
  return info;
}

Json JsonCodec<TemplateInfo>::write(const TemplateInfo& t) {
  return Json::from(ObjOut()
                        .put("id", t.id)
                        .put("name", t.name)
                        .put("summary", t.summary)
                        .put("renderer", t.renderer)
                        .put("length", t.length)
                        .put("minLength", t.minLength)
                        .put("depth", t.depth)
                        .put("fillsFrame", t.fillsFrame)
                        .put("poster", t.poster)
                        .put("fields", t.fields)
                        .put("style", t.style)
                        .put("motion", t.motion));
}

Result<GraphicsListRequest, DecodeError> JsonCodec<GraphicsListRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return GraphicsListRequest{TRY(o.opt<std::string>("template"))};
}

Json JsonCodec<GraphicsListResult>::write(const GraphicsListResult& r) {
  return Json::from(ObjOut()
                        .put("width", r.width)
                        .put("height", r.height)
                        .put("renderer", r.renderer)
                        .put("titleSafe", r.titleSafe)
                        .put("templates", r.templates));
}

Result<AddGraphicRequest, DecodeError> JsonCodec<AddGraphicRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  AddGraphicRequest request;
  // Read ahead of the other keys, so a wrong "fields" is reported before a missing "template".
  // Null counts as not given.
  if (const Json* fields = o.raw("fields"); fields && !fields->is_null()) {
    const Object* object = fields->as_object();
    if (!object) return unexpected(DecodeError::create("fields: expected an object of field values by ID"));
    request.fields = *object;
  }
  request.template_id = TRY(o.req<std::string>("template"));
  const std::optional<Time> at = TRY(time_text::decode_time(o, "at"));
  // decode_time succeeds with no value when the key is absent, so the required time needs its own
  // check. A missing length is allowed: add_graphic then uses the template's.
  if (!at) return unexpected(DecodeError::create("at: required"));
  request.at = *at;
  request.length = TRY(time_text::decode_time(o, "length"));
  request.track = TRY(o.opt<std::string>("track"));
  request.mode = TRY(o.opt<std::string>("mode"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  request.library = TRY(o.opt<std::string>("library"));
  request.layout = TRY(o.opt<std::string>("layout"));
  return request;
}

namespace graphics {
namespace {

using visuals::bad;
using visuals::frame_length;
using visuals::to_frames;

ServiceError internal(std::string message) {
  return ServiceError::create(ServiceErrorCode::internalError, std::move(message));
}

// For figures in messages only: 1.2345 becomes 1.23. The length that is applied doesn't go through
// here.
double hundredths(double x) { return std::round(x * 100) / 100; }

// Who draws the built-in graphics. Where the web view can't, the outside renderer takes them (the visual
// answers say whether it is there).
std::string renderer_sentence() {
  // No reason means the web view can draw in this process. Otherwise the reason is quoted only
  // where the main thread serves web views; elsewhere the sentence explains the difference between
  // the app and a command-line process.
  const std::optional<std::string> reason = graphics_cache::unavailable_reason();
  if (!reason) return fmt::format("{} draws them (built in, offline).", graphics_cache::kWebViewNameFirst);
  if (web::main_thread_serves())
    return fmt::format("{} can't draw them here ({}), so this process leaves them to the graphics renderer add-on.",
                       graphics_cache::kWebViewNameFirst, *reason);
  return fmt::format(
      "In the app {} draws them (built in, no download); a command-line or MCP process that renders frames itself "
      "leaves them to the graphics renderer add-on.",
      graphics_cache::kWebViewName);
}

}  // namespace

// The parsed composition must come from the same text that is stored at stored_path, since its
// variables and layers are recorded next to that path. template_name receives a constant shared by
// all such visuals; which template it was goes into propsJSON as the full ID.
GraphicContent template_graphic(const GraphicTemplate& t, std::map<std::string, ParamValue> props,
                                const std::string& stored_path, const composition::CompositionInfo& parsed) {
  GraphicContent graphic;
  graphic.template_name = std::string(composition::kVisualTemplate);
  graphic.props = std::move(props);
  graphic.propsJSON = composition::VisualSource{stored_path, parsed.variables}.props_json_for_template(
      t.renderer == composition::RendererChoice::webkit, t.full_id());
  graphic.layers = parsed.layers;
  return graphic;
}

std::string known_templates() {
  std::string out;
  for (const GraphicTemplate& t : packs::graphics()) {
    if (!out.empty()) out += ", ";
    out += t.id;
  }
  return out;
}

// Success hands out a pointer the caller doesn't own and must not delete. The refusal names the
// built-in templates and says where saved ones are listed.
Result<const GraphicTemplate*, ServiceError> template_named(std::string_view id) {
  if (const GraphicTemplate* found = templates::find(id)) return found;
  return unexpected(ServiceError::create(
      ServiceErrorCode::notFound,
      fmt::format("There's no graphic template \"{}\". The templates are {}; the ones you saved are in template_list "
                  "(my/<name>, kit/<kit>/<name>).",
                  id, known_templates())));
}

}  // namespace graphics

// With an ID the list holds exactly that template, or the call fails with notFound; without one it
// holds the built-in packs. The size is passed through to the answer and doesn't filter anything.
Result<GraphicsListResult, ServiceError> GraphicsListResult::catalogue(const std::optional<std::string>& template_id,
                                                                       std::int64_t width, std::int64_t height) {
  GraphicsListResult result;
  result.width = width;
  result.height = height;
  result.renderer = graphics::renderer_sentence();
  if (template_id) {
    const GraphicTemplate* found = TRY(graphics::template_named(*template_id));
    result.templates.push_back(TemplateInfo::of(*found));
  } else {
    for (const GraphicTemplate& t : packs::graphics()) result.templates.push_back(TemplateInfo::of(t));
  }
  return result;
}

namespace graphics {

Result<GraphicsListResult, ServiceError> graphics_list(EngineService& service, const GraphicsListRequest& request) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  return GraphicsListResult::catalogue(request.template_id, snapshot.project->settings.width,
                                       snapshot.project->settings.height);
}

Result<VisualResult, ServiceError> add_graphic(EngineService& service, const AddGraphicRequest& request,
                                               const CallContext& caller) {
  const GraphicTemplate* found = nullptr;
  // A named library is tried first. If it lacks the template, the general lookup still gets its
  // turn, so an unknown library alone doesn't fail the call; an empty name counts as none.
  if (request.library && !request.library->empty()) found = templates::find_in(request.template_id, request.library);
  if (!found) found = TRY(template_named(request.template_id));
  const GraphicTemplate& t = *found;

  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  // The template's own properties go in first and the checked fields replace them.
  // insert_or_assign is needed because a plain insert would keep the template's value for a key
  // that is already there.
  std::map<std::string, ParamValue> values = t.props;
  auto checked = t.check_fields(request.fields.value_or(Object{}));
  if (!checked) return unexpected(bad(std::move(checked.error())));
  for (auto& [key, value] : *checked) values.insert_or_assign(key, std::move(value));

  const std::int64_t frame = frame_length(project);
  // The template's length in seconds becomes 48 kHz samples and then time units: 4.5 s is 216,000
  // samples. The multiplication saturates, so an enormous length is capped instead of overflowing.
  Time length = request.length.value_or(
      Time{saturating_mul(round_half_away<std::int64_t>(t.length * 48'000), Time::per_sample_48k)});
  // Snapping could bring a very short length down to zero, so at least one frame is kept.
  length = std::max(to_frames(length, frame), Time{frame});
  const double seconds = length.seconds();
  std::vector<std::string> notes;
  // A short length only earns a note here, while update_commands refuses one when an existing
  // graphic is changed.
  if (t.min_length > seconds + 0.000001) {
    notes.push_back(
        fmt::format("{} s is shorter than the {} reads at ({} s): its moves in and out are squeezed to fit.",
                    section_card::number(hundredths(seconds)), to_lower(t.name), section_card::number(t.min_length)));
  }

  // Blank and missing both end up as empty text, which later means place. An unknown word is
  // refused further down, after the composition has been parsed.
  const std::string mode(request.mode ? trim_whitespace_and_newlines(*request.mode) : std::string_view());
  std::int64_t canvas_width = project.settings.width;
  std::int64_t canvas_height = project.settings.height;
  const LayoutPresetEntry* preset = nullptr;
  if (request.layout) {
    if (request.track) {
      return unexpected(bad("Give layout or track, not both: a graphic in the layout goes on the Visuals track."));
    }
    if (mode == "insert") {
      return unexpected(
          bad("A graphic in the layout is placed over its time; insert makes room on the Graphics "
              "track. Leave mode out."));
    }
    // In a layout the graphic fills one pane, so its composition is sized to the pane instead of
    // the whole canvas.
    preset = TRY(visuals::visual_layout_preset(*request.layout));
    std::tie(canvas_width, canvas_height) = visuals::layout_pane_size(project, *preset);
  }
  // The template's own text stays as it is; the resized copy is what gets linted, parsed and
  // stored, so all three see the same duration and size.
  std::string text = composition::with_duration(t.composition, seconds);
  text = composition::with_size(text, canvas_width, canvas_height);
  // What the web view would draw wrong is refused, unless the outside renderer is here to draw it instead.
  if (t.renderer == composition::RendererChoice::webkit && !graphics_cache::hyperframes_graphic::cli().found()) {
    if (const std::optional<std::string> finding = composition::webkit_lint(text))
      return unexpected(internal(fmt::format("{}: {}", t.id, *finding)));
  }
  auto parsed = composition::parse_composition(text);
  if (!parsed) return unexpected(internal(fmt::format("{}: {}", t.id, parsed.error())));
  if (!mode.empty() && mode != "place" && mode != "insert") {
    return unexpected(bad(fmt::format(
        "mode: \"{}\" isn't place or insert. Place goes over what's there; insert makes room on the Graphics track.",
        mode)));
  }
  const bool insert = mode == "insert";
  // A negative time is raised to 0 before snapping, so the clip can't start ahead of the timeline.
  const Time start = to_frames(std::max(request.at, Time{0}), frame);

  std::vector<EditCommand> commands;
  std::string track_id;
  if (preset) {
    // The helper also receives the command list, so whatever it adds runs before the clip is
    // inserted. The same holds for visual_track below.
    track_id = TRY(visuals::layout_visual_track(project, start, length, commands));
  } else {
    if (insert && !request.track) {
      // Insert makes its own room, so the first unlocked Visuals or Graphics track in the
      // project's order will do, whatever is on it. If there is none, or for a plain place,
      // visual_track chooses with the time span in hand.
      for (const Track& track : project.videoTracks) {
        if ((track.name == "Visuals" || track.name == "Graphics") && !track.locked) {
          track_id = track.id;
          break;
        }
      }
    }
    if (track_id.empty()) track_id = TRY(visuals::visual_track(project, request.track, start, length, commands));
  }

  // Made ahead of the clip because the stored file needs it too; the clip is given the same ID
  // below in place of its own.
  const std::string clip_id = ids::make("clip");
  // This touches the disk, so the checks that can refuse the request come before it. A new early
  // return after this line would have to discard the file first.
  const visuals::Stored stored = TRY(visuals::store(service.session()->folder(), clip_id, text));
  Clip clip = Clip::create(ClipContent::graphic(template_graphic(t, std::move(values), stored.relative_path, *parsed)),
                           start, length);
  clip.id = clip_id;
  clip.name = t.name;
  clip.depth = t.depth;
  commands.emplace_back(InsertClipArgs{track_id, std::move(clip), insert ? InsertMode::insert : InsertMode::place});
  // Comes after the insert and covers exactly the clip's span, so the layout switches for as long
  // as the graphic is shown.
  if (preset)
    commands.emplace_back(ApplyLayoutPresetArgs{preset->id, TimeRange{start, length}, std::nullopt, std::nullopt});

  ApplyRequest batch;
  batch.commands = std::move(commands);
  batch.label = request.label.value_or(fmt::format("Add {}", t.name));
  batch.author = request.author;
  batch.expectedRevision = snapshot.revision;
  // Not wrapped in TRY, because a failure must first discard the stored composition; returning
  // straight away would leave a file that no clip uses.
  auto applied = apply_ops::apply(service, batch, caller.author);
  if (!applied) {
    stored.discard();
    return unexpected(std::move(applied.error()));
  }
  // Any squeeze note stays ahead of the warnings, which are copied before the result is moved into
  // the answer.
  notes.insert(notes.end(), applied->warnings.begin(), applied->warnings.end());
  return visuals::visual_result(service, clip_id, std::move(*applied), std::move(notes));
}

}  // namespace graphics

namespace {

// Both registrars are namespace-scope objects whose constructors run during static initialisation;
// nothing here calls the handlers directly. Listing ignores the call context, since it changes
// nothing and needs no author.
const operation_catalogue::Registrar graphics_list_operation(
    ServiceOperation::graphicsList,
    operation_catalogue::typed<GraphicsListRequest>([](EngineService& service, const GraphicsListRequest& request,
                                                       const CallContext&) {
      return graphics::graphics_list(service, request);
    }));
const operation_catalogue::Registrar add_graphic_operation(
    ServiceOperation::addGraphic,
    operation_catalogue::typed<AddGraphicRequest>([](EngineService& service, const AddGraphicRequest& request,
                                                     const CallContext& caller) {
      return graphics::add_graphic(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
