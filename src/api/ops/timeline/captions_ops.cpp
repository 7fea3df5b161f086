/*
 * Plans captions for the speech on the timeline and returns them with the edit commands that would
 * place them. A request is decoded, checked, and planned against one project snapshot; the
 * commands then go through the apply path as a single batch, as a dry run unless `apply` is set.
 * The font check comes after that and only adds to the result, so it can't undo or refuse captions
 * already applied. The registrar at the end connects this path to the dispatcher.
 */
#include "api/ops/timeline/captions_ops.h"

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/assets/font_installer.h"
#include "api/ops/timeline/caption_planning.h"
#include "api/seams/analysis_source.h"
#include "api/seams/render_backend.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "core/model/video_properties.h"

namespace corvelin {

// Stands ahead of the CaptionsResult writer, which puts a vector of these: a specialization has to
// be declared before its first use.
template <>
struct JsonCodec<PlannedCaption> {
  static Json write(const PlannedCaption& c) {
    return Json::from(ObjOut().put("start", c.start).put("end", c.end).put("text", c.text));
  }
};

// The first field that fails to decode ends the read with its error. Only types are settled here;
// the ranges of `words` and `y` are checked in `captions`, where the preset is known.
Result<CaptionsRequest, DecodeError> JsonCodec<CaptionsRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  CaptionsRequest request;
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.words = TRY(o.opt<std::int64_t>("words"));
  request.y = TRY(o.opt<double>("y"));
  request.track = TRY(o.opt<std::string>("track"));
  request.preset = TRY(o.opt<std::string>("preset"));
  request.apply = TRY(o.get_or<bool>("apply", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<CaptionsResult>::write(const CaptionsResult& r) {
  // Stays empty when no font was installed, so `put_opt` leaves the key out instead of writing an
  // empty list.
  std::optional<Json> installed;
  if (r.installedFonts) {
    std::vector<Json> fonts;
    for (const InstalledFont& font : *r.installedFonts) fonts.push_back(font.to_json());
    installed = Json(std::move(fonts));
  }
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("track", r.track)
                        .put("preset", r.preset)
                        .put("captions", r.captions)
                        .put("commands", r.commands)
                        .put_opt("applied", r.applied)
                        .put("warnings", r.warnings)
                        .put("missing", r.missing)
                        .put_opt("installedFonts", installed));
}

namespace captions_ops {
namespace {

ServiceError bad(std::string message) { return ServiceError::create(ServiceErrorCode::badRequest, std::move(message)); }

std::string joined_texts(const std::vector<SpokenWord>& words) {
  std::string out;
  for (const SpokenWord& word : words) {
    if (!out.empty()) out += ' ';
    out += word.text;
  }
  return out;
}

}  // namespace

// Refusals come in a fixed order: preset, `words`, `y`, expected revision, then a locked track.
// Nothing is changed until the batch at the end, so an earlier refusal leaves the project as it
// was.
Result<CaptionsResult, ServiceError> captions(EngineService& service, const CaptionsRequest& request,
                                              const CallContext& caller) {
  // Everything is planned from this one snapshot, and the batch names its revision as the one it
  // expects, so the plan is tied to the project state it was made from.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;

  // The request's preset wins, then the one stored in the project's metadata, then "caption".
  std::string asked = "caption";
  if (request.preset) {
    asked = *request.preset;
  } else if (const auto stored = project.metadata.find("captions.preset"); stored != project.metadata.end()) {
    asked = stored->second;
  }
  const std::optional<TitlePreset> preset = title_presets::preset(asked);
  if (!preset) return unexpected(bad(fmt::format("No title preset called \"{}\". `effects` lists them.", asked)));
  // A preset that sets a line height is laid out on two lines, which also changes the timing and
  // the default word count from 3 to 12.
  const bool two_line = preset->lineHeight.has_value();
  const caption_planning::CaptionTiming timing = caption_planning::timing(two_line);
  const std::int64_t words = request.words.value_or(timing.words);
  if (words < 1 || words > 24) return unexpected(bad("`words` must be between 1 and 24."));
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (request.y && !(*request.y >= 0 && *request.y <= 1))
    return unexpected(bad("`y` is a fraction of the frame height, from 0 (top) to 1 (bottom)."));
  const std::string track_name = request.track.value_or("Captions");
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  const SpeechMap map = transcript_tools::speech_map(project, *service.analysis());
  std::vector<SpokenWord> spoken;
  for (const SpokenWord& word : map.words) {
    // Only words wholly inside the window are kept: with `from` at 10, a word at 9.9-10.3 s is
    // left out. The tail is added later, so a caption can still end after `to`.
    if (request.from && word.start < *request.from) continue;
    if (request.to && word.end > *request.to) continue;
    spoken.push_back(word);
  }
  const FrameRate& rate = project.settings.frameRate;
  const std::vector<PlannedCaptionGroup> planned = caption_planning::captions(
      spoken, words, timing.pause, timing.longest, timing.tail, rate.numerator, rate.denominator);

  CaptionsResult result;
  result.revision = snapshot.revision;
  result.track = track_name;
  // The preset's own id, not the text asked for: "CAPTION" is reported as "caption".
  result.preset = preset->id;
  std::string track_id;
  // Only a video track counts, so an audio track of the same name doesn't stop a new one being
  // added.
  if (const Track* track = project.track_named(track_name, TrackKind::video)) {
    if (track->locked)
      return unexpected(
          ServiceError::create(ServiceErrorCode::locked, fmt::format("Track \"{}\" is locked.", track_name)));
    track_id = track->id;
  } else {
    // The id is made here so that the update and the inserts can name the track before the batch
    // has created it.
    track_id = ids::make("trk");
    result.commands.emplace_back(AddTrackArgs{TrackKind::video, track_name, std::nullopt, track_id, std::nullopt});
    JSONObject follow;
    follow.set("rippleMode", JSONValue("follow"));
    result.commands.emplace_back(UpdateTrackArgs{track_id, JSONValue(std::move(follow))});
  }
  for (const PlannedCaptionGroup& caption : planned) {
    Clip clip = caption_planning::caption_clip(caption, preset->id, two_line, words);
    // Without `y` the clip's video properties stay unset, and the caption is drawn at its style's
    // default height.
    if (request.y) {
      VideoProperties video;
      video.transform.position = Point{0.5, *request.y};
      clip.video = std::move(video);
    }
    // Overwriting lets a second run on the same track replace the captions instead of colliding
    // with them.
    result.commands.emplace_back(InsertClipArgs{track_id, std::move(clip), InsertMode::overwrite});
    result.captions.push_back(PlannedCaption{caption.start, caption.end, joined_texts(caption.words)});
  }

  std::vector<std::string> paths;
  // An id with no media item in the project gets no path in the warning, but is still listed in
  // `missing`.
  for (const std::string& id : map.untranscribed_media)
    if (const MediaItem* item = project.media_item(id)) paths.push_back(item->path);
  if (!paths.empty()) {
    result.warnings.push_back(
        fmt::format("No transcript yet for {}, so nothing said there is captioned.", fmt::join(paths, ", ")));
  }
  result.missing = map.untranscribed_media;
  // With nothing to caption, the track commands are still returned but not applied, even when
  // `apply` is set.
  if (planned.empty()) return result;

  const std::size_t count = planned.size();
  ApplyRequest batch;
  batch.commands = result.commands;
  batch.label = request.label.value_or(fmt::format("Caption {} line{}", count, count == 1 ? "" : "s"));
  batch.author = request.author;
  batch.expectedRevision = snapshot.revision;
  // The dry run puts a plan through the same path as a real apply, so its errors and warnings
  // reach the caller either way.
  batch.dryRun = !request.apply;
  ApplyResult applied = TRY(apply_ops::apply(service, batch, caller.author));
  // Copied before `applied` is moved from on the next line.
  result.warnings.insert(result.warnings.end(), applied.warnings.begin(), applied.warnings.end());
  if (request.apply) result.applied = std::move(applied);
  return result;
}

// Needs the result of `captions`, whose caption count goes into the warning. Without a render
// backend there is nothing to ask about fonts, so the result is left alone.
void caption_fonts(EngineService& service, CaptionsResult& result, bool apply) {
  if (result.captions.empty()) return;
  const std::shared_ptr<seams::RenderBackend> render = service.render();
  if (!render) return;
  const std::string project_id = service.coordinator()->snapshot().project->id;
  const std::shared_ptr<FontInstalling> installer = service.font_installer();
  const std::filesystem::path folder = service.session()->folder().folder();
  if (apply) {
    PresetFontsOutcome outcome = PresetFonts::install_preset_id(
        result.preset, project_id, folder, service.session()->file_url(), installer.get(), *render);
    if (!outcome.installed.empty()) result.installedFonts = std::move(outcome.installed);
    result.warnings.insert(result.warnings.end(), std::make_move_iterator(outcome.notes.begin()),
                           std::make_move_iterator(outcome.notes.end()));
  } else {
    (void)render->register_project_fonts(folder);
  }
  // Asked after the install or registration above, so a font that has just become available brings
  // no warning.
  const std::optional<render::MissingFont> missing = PresetFonts::missing_font(result.preset, *render);
  if (!missing) return;
  std::string warning = render::missing_font::warning_count(*missing, result.captions.size());
  if (!apply && installer) warning += " (applying the captions tries that for you)";
  result.warnings.push_back(std::move(warning));
}

Result<CaptionsResult, ServiceError> run(EngineService& service, const CaptionsRequest& request,
                                         const CallContext& caller) {
  // A failed plan returns here, before any font is installed.
  CaptionsResult result = TRY(captions(service, request, caller));
  caption_fonts(service, result, request.apply);
  return result;
}

}  // namespace captions_ops

namespace {

// Built during static initialization, so the operation is registered without a call from
// elsewhere.
const operation_catalogue::Registrar captions_operation(
    ServiceOperation::captions,
    operation_catalogue::typed<CaptionsRequest>([](EngineService& service, const CaptionsRequest& request,
                                                   const CallContext& caller) {
      return captions_ops::run(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
