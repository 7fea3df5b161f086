/*
 * Lays a landscape project out as a 9:16 short, in place or as a new project file. `plan` only
 * reads the project and turns its picture clips into commands. `short_` takes one snapshot, plans
 * on it and then either sends the commands to the open project as one batch, dry unless applying
 * was asked for, or hands them to `short_copy`. That one commits them on a private coordinator, so
 * the open project gets no edit, and writes a file only when applying. The registrar at the end
 * connects all this to the service operation.
 */
#include "api/ops/timeline/short_ops.h"

#include <cmath>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/enum_words.h"
#include "core/json/json_value.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/look/framing_words.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"

namespace corvelin {

namespace fs = std::filesystem;

Result<ShortRequest, DecodeError> JsonCodec<ShortRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ShortRequest request;
  request.apply = TRY(o.get_or<bool>("apply", false));
  request.copy = TRY(o.get_or<bool>("copy", false));
  request.copyPath = TRY(o.opt<std::string>("copyPath"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

// An applied copy fills `copy` and leaves `applied` unset, because its commands were committed on
// another coordinator and not on the open project.
Json JsonCodec<ShortResult>::write(const ShortResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("format", r.format)
                        .put("placed", r.placed)
                        .put("commands", r.commands)
                        .put("warnings", r.warnings)
                        .put_opt("applied", r.applied)
                        .put_opt("copy", r.copy));
}

namespace short_ops {
namespace {

ServiceError invalid(std::string message) {
  return ServiceError::create(ServiceErrorCode::invalid, std::move(message));
}

// The pointer leads into the project's own list, so it holds only as long as that list is neither
// changed nor destroyed. Null means the format isn't listed.
const OutputFormat* listed_format(const Project& project, std::string_view id) {
  for (const OutputFormat& format : project.settings.alternateFormats)
    if (format.id == id) return &format;
  return nullptr;
}

// Where a picture clip goes in the portrait frame; none for a clip the short leaves alone.
enum class Candidate { none, top, camera };

// Media is judged by the role of its item, whatever track it is on, while a graphic counts only on
// the track named `visuals`. A media clip whose item is missing from the project is left alone,
// and so are other kinds of content, such as text, even on the visuals track.
Candidate candidate_of(const Clip& clip, const Track& track, const Project& project, const std::string& visuals) {
  if (const MediaContent* media = clip.content.as_media()) {
    const MediaItem* item = project.media_item(media->mediaID);
    if (!item) return Candidate::none;
    return item->role == MediaRole::camera ? Candidate::camera : Candidate::top;
  }
  if (clip.content.kind() == ClipContent::Kind::graphic && track.name == visuals) return Candidate::top;
  return Candidate::none;
}

// The order of the tests matters: a "full" preset wins over both scale and cutout, so a clip at
// scale 0.5 with a cutout still fills the frame if it has that preset. Otherwise a camera that is
// shrunk or cut out goes to the bottom. The limit of 0.99 lets a scale a hair under 1 count as
// filling the frame.
PortraitSlot camera_slot(const Clip& clip) {
  if (!clip.video) return PortraitSlot::full;
  const VideoProperties& video = *clip.video;
  if (video.layoutPreset && *video.layoutPreset == "full") return PortraitSlot::full;
  const bool cut_out = video.cutout && video.cutout->enabled;
  return video.transform.scale < 0.99 || cut_out ? PortraitSlot::bottom : PortraitSlot::full;
}

std::string taken_sentence(const fs::path& path) {
  return fmt::format(
      "{} is already there, and the short never replaces a file. Open that one, or give the copy another name "
      "(`nimbrello short --copy -o \"<Name> Short v2.vantle\"`).",
      project_folder::path_string(path.filename()));
}

// Where the copy goes: beside the project file unless the request names a place.
fs::path copy_path(const ShortRequest& request, const fs::path& project_file) {
  // A relative `copyPath` is taken from the project's folder, not from the process's working
  // directory. An absolute one replaces the folder, as `operator/` does for paths.
  const fs::path folder = project_file.parent_path();
  fs::path path = request.copyPath ? folder / project_folder::path_of_text(*request.copyPath)
                                   : folder / (project_folder::path_string(project_file.stem()) + " Short.vantle");
  path = project_folder::standardized(path);
  // Appends rather than replaces, so a name with a dot in it survives: "demo v1.2" becomes "demo
  // v1.2.vantle".
  if (path.extension() != ".vantle") path += ".vantle";
  return path;
}

// The project written beside `path` under a hidden name and then published there without replacing anything,
// so that of two racing copies one wins and the other is refused.
Result<void, ServiceError> write_new_file(const Project& project, std::int64_t revision, const fs::path& path) {
  NoReplacePublish publish(path);
  if (auto saved = ProjectFile::save(project, revision, publish.temporary()); !saved)
    return unexpected(ServiceError::create(ServiceErrorCode::internalError, saved.error().message));
  if (auto published = publish.publish(); !published) {
    // The name can be taken after the caller's own check, so this case gets the same refusal as
    // that check and not an internal error.
    if (already_exists(published.error())) return unexpected(invalid(taken_sentence(path)));
    return unexpected(ServiceError::create(ServiceErrorCode::internalError, published.error().message()));
  }
  return {};
}

}  // namespace

Result<ShortResult, ServiceError> plan(const Project& project, std::int64_t revision, bool copy_mode) {
  ShortResult result;
  result.revision = revision;
  const ProjectSettings& settings = project.settings;
  // The listed format is looked up before the canvas is judged, so a project that lists "portrait"
  // is laid out with its own size and name even when its canvas is 9:16 already.
  if (const OutputFormat* listed = listed_format(project, "portrait")) {
    result.format = *listed;
  } else {
    // Sizes below 1 skip the division and are laid out like any other canvas. The tolerance takes
    // in near misses: 1080x1921 gives 0.5622 and is refused, 1080x2000 gives 0.54 and is laid out.
    if (settings.width >= 1 && settings.height >= 1 &&
        std::abs(static_cast<double>(settings.width) / static_cast<double>(settings.height) - 0.5625) < 0.005) {
      return unexpected(invalid(fmt::format(
          "This project's canvas is already 9:16 ({}x{}), so it is the short and there's nothing to lay out. Export "
          "it with `nimbrello export --preset short`.",
          settings.width, settings.height)));
    }
    result.format = OutputFormat::portrait();
  }

  // The patch carries the whole list, the formats already there plus the new one. It goes in as
  // the first command because the layouts after it refer to the format by its ID.
  if (!listed_format(project, result.format.id)) {
    std::vector<OutputFormat> formats = settings.alternateFormats;
    formats.push_back(result.format);
    JSONObject patch;
    patch.set("alternateFormats", JSONValue::from(formats));
    result.commands.emplace_back(UpdateSettingsArgs{JSONValue(std::move(patch))});
  }

  const std::string visuals = project.look ? project.look->visual_track_name() : std::string("Visuals");
  std::map<PortraitSlot, std::vector<std::string>> slots;
  std::set<std::string> locked;
  for (const Track& track : project.videoTracks) {
    // Comes before the lock test, so a track both hidden and locked is passed over without a
    // warning.
    if (track.hidden) continue;
    for (const Clip& clip : track.clips) {
      if (!clip.enabled) continue;
      const Candidate candidate = candidate_of(clip, track, project, visuals);
      if (candidate == Candidate::none) continue;
      // Tested only once a clip has proved to be a candidate, so a locked track with nothing to
      // place isn't warned about. The set names each track once, in alphabetical order.
      if (track.locked) {
        locked.insert(track.name);
        continue;
      }
      // A copy keeps the framing a clip already has for this format. In place, such clips are laid
      // out again.
      if (copy_mode && clip.video && clip.video->formatOverrides.contains(result.format.id)) continue;
      slots[candidate == Candidate::top ? PortraitSlot::top : camera_slot(clip)].push_back(clip.id);
    }
  }
  // Spelled out so that the order of the commands is fixed. A slot without clips gives neither a
  // command nor a count.
  for (const PortraitSlot slot : {PortraitSlot::top, PortraitSlot::bottom, PortraitSlot::full}) {
    const auto found = slots.find(slot);
    if (found == slots.end()) continue;
    result.placed[std::string(word_of(slot))] = static_cast<std::int64_t>(found->second.size());
    SetFormatLayoutArgs layout{found->second, result.format.id, slot, std::nullopt};
    // The camera slots turn the cutout off, while the top slot leaves the field unset.
    if (slot != PortraitSlot::top) layout.cutout = false;
    result.commands.emplace_back(std::move(layout));
  }
  if (!locked.empty())
    result.warnings.push_back(fmt::format("Left clips on locked tracks alone: {}.", fmt::join(locked, ", ")));
  return result;
}

Result<ShortResult, ServiceError> short_(EngineService& service, const ShortRequest& request,
                                         const CallContext& caller) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  // Checked before planning, so a caller with an outdated revision hears of that first and not of
  // some problem in the plan.
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  ShortResult result = TRY(plan(*snapshot.project, snapshot.revision, request.wants_copy()));
  // Branches off before the test for an empty plan, because a copy has work to do even with no
  // clip to place: it still adopts the format as its canvas.
  if (request.wants_copy())
    return short_copy(service, request, *snapshot.project, snapshot.revision, std::move(result));
  if (result.commands.empty()) return result;

  ApplyRequest batch;
  batch.commands = result.commands;
  batch.label = request.label.value_or("Lay out the 9:16 short");
  batch.author = request.author;
  // Ties the batch to the snapshot that was planned on, whether or not the caller named a
  // revision, so commands computed from an older state aren't applied to a newer one.
  batch.expectedRevision = snapshot.revision;
  batch.dryRun = !request.apply;
  ApplyResult applied = TRY(apply_ops::apply(service, batch, caller.author));
  result.warnings.insert(result.warnings.end(), applied.warnings.begin(), applied.warnings.end());
  if (request.apply) result.applied = std::move(applied);
  return result;
}

Result<ShortResult, ServiceError> short_copy(EngineService& service, const ShortRequest& request,
                                             const Project& project, std::int64_t revision, ShortResult planned) {
  const fs::path path = copy_path(request, service.session()->file_url());
  std::error_code failed;
  // `symlink_status` doesn't follow links, so even a link that leads nowhere counts as taken. The
  // check also runs when only planning, so a taken name is reported before anything is applied.
  if (fs::symlink_status(path, failed).type() != fs::file_type::not_found)
    return unexpected(invalid(taken_sentence(path)));

  // Goes last, once the format is listed and the clips have their framings for it.
  planned.commands.emplace_back(AdoptFormatArgs{planned.format.id});
  ProjectCoordinator copy(project, revision);
  EditBatch batch;
  batch.label = request.label.value_or("Make the 9:16 short its own project");
  batch.author = "user";
  batch.commands = planned.commands;
  auto committed = copy.apply(std::move(batch));
  if (!committed) return unexpected(ServiceError::from(std::move(committed.error())));
  planned.warnings.insert(planned.warnings.end(), committed->warnings.begin(), committed->warnings.end());
  // By now the commands have really been committed on the private copy, so a plan reports the same
  // refusals and warnings as an applied run, without touching the disk.
  if (!request.apply) return planned;

  // If the open project can't be saved, the request ends here, before any file at the new path is
  // removed or written.
  TRY(service.session()->save());
  Project short_project = *copy.snapshot().project;
  // The copy would otherwise share its ID with the project it came from.
  short_project.id = ids::make("prj");
  short_project.name = project_folder::path_string(path.stem());
  // No project was found at this path, so side files under its name are leftovers. They would
  // otherwise lie beside the new project as if they were its own. Most often there are none, hence
  // the ignored errors.
  for (const fs::path& left : {ProjectFile::journal_url(path), ProjectFile::history_url(path),
                               ProjectFile::undo_history_url(path), ProjectFile::review_url(path)}) {
    std::error_code ignored;
    fs::remove(left, ignored);
  }
  // Saved under the revision of the snapshot it was made from. `copy` is filled in only after this
  // has succeeded.
  TRY(write_new_file(short_project, revision, path));
  planned.copy = project_folder::path_string(path);
  return planned;
}

}  // namespace short_ops

namespace {

const operation_catalogue::Registrar short_operation(
    ServiceOperation::short_,
    operation_catalogue::typed<ShortRequest>([](EngineService& service, const ShortRequest& request,
                                                const CallContext& caller) {
      return short_ops::short_(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
