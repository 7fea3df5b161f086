/*
 * Turns a bake request into a second project file, with a backdrop picture beside it when the bake
 * yields one. All of it works from one snapshot of the open project. The range, the look and both
 * file names are checked first, then the render seam bakes, and only after that does anything
 * reach the disk. The plate is written before the project that goes with it, and is taken away
 * again if the project can't be saved. Names are checked for being free before the bake and once
 * more at the moment of publishing.
 */
#include "api/ops/looks/bake_look_op.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/archive/project_archiver.h"
#include "api/codecs/time_text.h"
#include "api/ops/export_ops.h"
#include "api/seams/render_backend.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/session/project_session.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "core/text/path_parts.h"

namespace corvelin {

namespace fs = std::filesystem;

// Times may come as seconds or as text such as "00:05.000". Absent ones stay empty here, because
// their defaults depend on the project and are filled in by bake_look.
Result<BakeLookRequest, DecodeError> BakeLookRequest::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  BakeLookRequest request;
  request.output = TRY(o.opt<std::string>("output"));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  return request;
}

Json JsonCodec<BakeLookResult>::write(const BakeLookResult& r) {
  // Json takes a signed integer, so a count above INT64_MAX is held at that limit instead of
  // turning negative.
  const auto unsigned_json = [](std::uint64_t n) {
    return Json(static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX)));
  };
  return Json::from(ObjOut()
                        .put("path", r.path)
                        .put_opt("plate", r.plate)
                        .put_json("revision", unsigned_json(r.revision))
                        .put_opt("range", r.range)
                        .put_json("clips", unsigned_json(r.clips))
                        .put_json("keyframes", unsigned_json(r.keyframes))
                        .put("warnings", r.warnings));
}

namespace bake_look_op {
namespace {

// Kept without its dot; the places that build or compare a name put the dot in.
constexpr std::string_view kExtension = "vantle";

ServiceError bake_failure(std::string message) {
  return ServiceError::create(ServiceErrorCode::internalError, std::move(message));
}

// A taken name is "invalid", which the caller can mend by choosing another; a failed write or save
// goes out through bake_failure as an internal error.
ServiceError already_there(const fs::path& path) {
  return ServiceError::create(
      ServiceErrorCode::invalid,
      fmt::format("{} is already there, and bakeLook never replaces a file. Give the copy another name.",
                  last_path_component(project_folder::path_string(path))));
}

// symlink_status doesn't follow links, so a link whose target is gone still counts as something
// there. A lookup that fails for a reason other than absence counts as taken too.
bool something_at(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// Whether the look sets a canvas style or a default layout, or a zoom or layout track holds clips.
bool has_look_model(const Project& project) {
  if (project.look && (project.look->canvas || project.look->defaultLayout)) return true;
  return std::any_of(project.lookTracks.begin(), project.lookTracks.end(), [](const Track& track) {
    return (track.kind == TrackKind::zoom || track.kind == TrackKind::layout) && !track.clips.empty();
  });
}

// A project name made into one file-name component: a "/" in it must not lead the copy out of the exports folder.
std::string file_name_part(std::string_view name) {
  std::string out(name);
  // "../../elsewhere" becomes "..-..-elsewhere", a single odd but harmless component.
  std::replace(out.begin(), out.end(), '/', '-');
  // System calls take paths as C strings, so a NUL inside the name would cut the path short.
  std::replace(out.begin(), out.end(), '\0', '-');
  return out;
}

// The bytes published at `target`, never replacing what stands there.
Result<void, ServiceError> write_new_file(const fs::path& target, std::string_view bytes) {
  // The bake runs between the first look at the name and this write; a file that has turned up
  // meanwhile is caught here and reported like any other taken name.
  if (auto published = publish_new_file(bytes, target); !published) {
    if (already_exists(published.error())) return unexpected(already_there(target));
    return unexpected(bake_failure(fmt::format("Couldn't write {}.", project_folder::path_string(target))));
  }
  return {};
}

// The project file saved under a hidden name, then published at `target` without replacing anything.
Result<void, ServiceError> save_new_project(const Project& project, std::int64_t revision, const fs::path& target) {
  {
    // A save that fails returns before publish(), so the target name never shows a half-written
    // project.
    NoReplacePublish publish(target);
    if (auto saved = ProjectFile::save(project, revision, publish.temporary()); !saved)
      return unexpected(bake_failure(saved.error().message));
    if (auto published = publish.publish(); !published) {
      if (already_exists(published.error())) return unexpected(already_there(target));
      return unexpected(ServiceError::from(published.error()));
    }
  }
  // A journal or history left at this path by another project must not be replayed onto the copy.
  ProjectFile::forget_history(target);
  return {};
}

}  // namespace

Result<BakeLookResult, ServiceError> bake_look(EngineService& service, const BakeLookRequest& request) {
  // The revision in the copy's name and in the result belongs to the very project that is baked,
  // even if edits arrive meanwhile. project refers into the snapshot, which must therefore live to
  // the end of the function.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const project_folder::ProjectFolder& folder = service.session()->folder();

  std::optional<TimeRange> range;
  // With neither bound the range stays empty, which stands for the whole project. One bound is
  // enough: on a 20 s project, from 5 gives start 5 and duration 15.
  if (request.from || request.to) {
    const Time start = request.from.value_or(Time{0});
    const Time end = request.to.value_or(project.duration());
    // This also refuses a start at or past the project's end when no "to" is given: from 25 on a
    // 20 s project ends at 20.
    if (end <= start) {
      return unexpected(
          ServiceError::create(ServiceErrorCode::badRequest,
                               fmt::format("The range is empty ({} to {}).", display_text(start), display_text(end))));
    }
    range = TimeRange{start, end - start};
  }

  // Refused before a name is picked or a folder made, so a project with nothing to bake leaves no
  // trace on disk.
  if (!has_look_model(project)) {
    return unexpected(ServiceError::create(ServiceErrorCode::invalid,
                                           "This project has no look model to bake (no canvas style, layout or "
                                           "zoom); its clips already carry everything they show."));
  }

  fs::path copy;
  if (!request.output) {
    // The default name steps aside instead of failing: a second bake of revision 1 becomes "...
    // baked look r1 2".
    copy = export_ops::unique_url(folder.exports_folder() / fmt::format("{} baked look r{}.{}",
                                                                        file_name_part(project.name), snapshot.revision,
                                                                        kExtension));
  } else {
    copy = fs::path(project_folder::path_string(folder.url_for_user_path(*request.output).lexically_normal()));
    // The extension is added, not swapped, and compared with its case: "cut.v2" becomes
    // "cut.v2.vantle" and "Cut.VANTLE" becomes "Cut.VANTLE.vantle".
    if (copy.extension().string() != fmt::format(".{}", kExtension)) copy += fmt::format(".{}", kExtension);
    if (something_at(copy)) return unexpected(already_there(copy));
  }
  // Only the last extension goes, so "cut.v2.vantle" has its plate at "cut.v2.backdrop.png".
  fs::path plate = copy;
  plate.replace_extension();
  plate += ".backdrop.png";
  // Checked even though the bake may yield no plate, since that is known only after the rendering.
  if (something_at(plate)) return unexpected(already_there(plate));

  // The baker is told where the plate will stand but hands back its bytes; writing them is left to
  // this function.
  seams::BakedLookRender baked =
      service.render()->bake_look(project, range, folder.folder(), project_folder::path_string(plate));

  std::error_code error;
  make_package_folders(copy.parent_path(), error);
  if (error) return unexpected(ServiceError::from(error));

  // The copy may stand in another folder than the open project, so the baked project is moved over
  // from the one folder to the other before it is saved.
  Project moved = TRY(relocated(baked.project, folder.folder(), copy.parent_path()));
  // A fresh ID and the file's own name make the copy a separate project, not a second file of the
  // open one.
  moved.id = ids::make("prj");
  moved.name = copy.stem().string();

  std::optional<std::string> plate_written;
  if (baked.plate_png) {
    const std::string_view bytes(reinterpret_cast<const char*>(baked.plate_png->data()), baked.plate_png->size());
    // Written first, so that a saved copy never refers to a plate that failed to be written; an
    // error here returns with no project saved.
    TRY(write_new_file(plate, bytes));
    plate_written = project_folder::path_string(plate);
  }
  if (auto saved = save_new_project(moved, snapshot.revision, copy); !saved) {
    // Only a plate written by this call is removed. A failure to remove it is ignored, so the
    // caller still hears why the save failed.
    if (plate_written) fs::remove(plate, error);
    return unexpected(std::move(saved.error()));
  }

  BakeLookResult result;
  result.path = project_folder::path_string(copy);
  result.plate = std::move(plate_written);
  // A negative revision would turn into a huge unsigned number, so it is held at 0.
  result.revision = static_cast<std::uint64_t>(std::max<std::int64_t>(snapshot.revision, 0));
  result.range = range;
  result.clips = baked.clips;
  result.keyframes = baked.keyframes;
  result.warnings = std::move(baked.notes);
  return result;
}

}  // namespace bake_look_op

namespace {

// Registration happens in this constant's constructor, during static initialisation; nothing
// refers to it by name afterwards.
const operation_catalogue::Registrar bake_look_operation(
    ServiceOperation::bakeLook,
    operation_catalogue::typed<BakeLookRequest>([](EngineService& service, const BakeLookRequest& request,
                                                   const CallContext&) {
      return bake_look_op::bake_look(service, request);
    }));

}  // namespace
}  // namespace corvelin
