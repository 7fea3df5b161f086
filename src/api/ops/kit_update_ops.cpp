/*
 * Carries out a kit update on the open project and converts its request and result to and from
 * JSON. A call enters through the operation registered at the end, takes a snapshot, and is
 * planned by comparing the project, the kit version it was put on and the newer version in the
 * library. A preview returns that plan. An apply writes the backup, the pinned copy and the fonts
 * in that order, then sends the plan's commands as one batch tied to the snapshot's revision. The
 * library's list of uses comes last, and a failure there becomes a note instead of an error.
 */
#include "api/ops/kit_update_ops.h"

#include <fmt/format.h>

#include <filesystem>

#include "api/kits/kit_library.h"
#include "api/kits/kit_pin.h"
#include "api/kits/kit_update_backup.h"
#include "api/kits/kit_update_plan.h"
#include "api/kits/kit_uses.h"
#include "api/kits/kits.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

namespace fs = std::filesystem;

// A missing key leaves its field empty, so kit_update_from can tell "not given" from a given
// value. A value of the wrong type fails the whole read through TRY.
Result<KitUpdateRequest, DecodeError> JsonCodec<KitUpdateRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  KitUpdateRequest request;
  request.version = TRY(o.opt<std::int64_t>("version"));
  request.library = TRY(o.opt<std::string>("library"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  request.apply = TRY(o.opt<bool>("apply"));
  return request;
}

Json JsonCodec<KitUpdateRequest>::write(const KitUpdateRequest& r) {
  return Json::from(ObjOut()
                        .put_opt("version", r.version)
                        .put_opt("library", r.library)
                        .put_opt("label", r.label)
                        .put_opt("author", r.author)
                        .put_opt("expectedRevision", r.expectedRevision)
                        .put_opt("apply", r.apply));
}

Result<KitUpdateResult, DecodeError> JsonCodec<KitUpdateResult>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  using Lines = std::vector<KitUpdateLine>;
  KitUpdateResult result;
  result.revision = TRY(o.req<std::int64_t>("revision"));
  result.kit = TRY(o.req<std::string>("kit"));
  result.name = TRY(o.req<std::string>("name"));
  result.from = TRY(o.req<std::int64_t>("from"));
  result.version = TRY(o.req<std::int64_t>("version"));
  result.label = TRY(o.req<std::string>("label"));
  // TRY runs before value_or, so only a missing list becomes empty; one that can't be decoded is
  // still an error.
  result.changes = TRY(o.opt<Lines>("changes")).value_or(Lines{});
  result.kept = TRY(o.opt<Lines>("kept")).value_or(Lines{});
  result.dropped = TRY(o.opt<Lines>("dropped")).value_or(Lines{});
  result.changed = TRY(o.opt<std::int64_t>("changed")).value_or(0);
  result.upToDate = TRY(o.opt<bool>("upToDate")).value_or(false);
  // These stay optional, so a reader can tell a preview from an applied update.
  result.backup = TRY(o.opt<std::string>("backup"));
  result.pinned = TRY(o.opt<std::string>("pinned"));
  result.fonts = TRY(o.opt<std::vector<std::string>>("fonts")).value_or(std::vector<std::string>{});
  result.notes = TRY(o.opt<std::vector<std::string>>("notes")).value_or(std::vector<std::string>{});
  result.applied = TRY(o.opt<ApplyResult>("applied"));
  return result;
}

Json JsonCodec<KitUpdateResult>::write(const KitUpdateResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("kit", r.kit)
                        .put("name", r.name)
                        .put("from", r.from)
                        .put("version", r.version)
                        .put("label", r.label)
                        .put("changes", r.changes)
                        .put("kept", r.kept)
                        .put("dropped", r.dropped)
                        .put("changed", r.changed)
                        .put("upToDate", r.upToDate)
                        .put_opt("backup", r.backup)
                        .put_opt("pinned", r.pinned)
                        .put("fonts", r.fonts)
                        .put("notes", r.notes)
                        .put_opt("applied", r.applied));
}

namespace kit_update_ops {

namespace {

// The kit link comes from the project file, which may have come from anyone: its ID must name one folder of
// the library and its pinned path must stay inside the project folder.
bool plain_name(std::string_view name) {
  // "." and ".." would name the library folder or its parent, and a slash would let an ID such as
  // "../kits/abc" walk out and back in. A NUL would cut the path short once it is passed on as a C
  // string.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Judged on the text of the path alone: ".kit/abc/2" passes, "/abc/2" and "../abc/2" don't.
// "a/../b" is refused too, although it would end up inside. An empty path is refused because
// joining it would name the project folder itself.
bool inside(const fs::path& relative) {
  if (relative.empty() || relative.is_absolute()) return false;
  for (const fs::path& part : relative) {
    if (part == "..") return false;
  }
  return true;
}

// The copy to measure against, and a note for the result when that copy is no longer what was
// applied.
struct Base {
  KitVersion version;
  std::optional<std::string> note;
};

// The version the project was put on, to tell what the person changed from what the kit set: a copy whose
// settings digest is the one recorded when the version was applied, the pinned copy first.
Result<Base, ServiceError> choose_base(const KitRef& link, const KitLibrary& library, const fs::path& project_folder) {
  // A path that leaves the project becomes a failed read without being opened, so the choice
  // carries on with the library's copy.
  auto pinned = inside(fs::path(link.path)) ? KitVersion::read(project_folder / link.path)
                                            : Result<KitVersion, ServiceError>(unexpected(ServiceError::create(
                                                  ServiceErrorCode::invalid, "the pinned path leaves the project")));
  // A failed read is held and not returned, because one readable copy is enough.
  auto from_library = library.read(link.id, link.version);
  auto matches = [&link](const Result<KitVersion, ServiceError>& copy) {
    // A link with no recorded digest accepts whatever copy could be read, which makes the pinned
    // one win.
    return copy && (link.settingsSHA256.empty() || copy->settings_sha256() == link.settingsSHA256);
  };
  if (matches(pinned)) return Base{std::move(*pinned), std::nullopt};
  if (matches(from_library)) return Base{std::move(*from_library), std::nullopt};
  // Here no readable copy has the recorded digest. If the pin now says 0.1 and the project still
  // has 0.08, the padding counts as changed by hand and is kept, which is why the person gets a
  // note.
  if (pinned) {
    return Base{std::move(*pinned),
                fmt::format("The pinned copy of v{} has changed since it was applied; measured against it as it is.",
                            link.version)};
  }
  // No pin could be read, so the library's copy serves although its digest differs from the
  // recorded one.
  if (from_library) return Base{std::move(*from_library), std::nullopt};
  return unexpected(ServiceError::create(
      ServiceErrorCode::invalid,
      fmt::format("Neither the project nor the library has v{} of kit {}, so what the project changed by hand can't "
                  "be told from what the kit set. kit apply {} puts the newest on it whole.",
                  link.version, link.name, link.id)));
}

}  // namespace

Result<KitUpdateResult, ServiceError> kit_update(EngineService& service, const KitUpdateRequest& request,
                                                 const CallContext& caller) {
  // The snapshot first, on its own: the coordinator stays locked while its holder lives.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  // This asks for the coordinator again later, so no holder may still be alive here.
  return kit_update_from(service, snapshot, request, caller);
}

Result<KitUpdateResult, ServiceError> kit_update_from(EngineService& service, const ProjectSnapshot& snapshot,
                                                      const KitUpdateRequest& request, const CallContext& caller) {
  const Project& project = *snapshot.project;
  // Checked ahead of the apply branch, so a caller with an old revision is refused before a backup
  // or pin is written.
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  const auto link = KitRef::of(project.metadata);
  if (!link) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::invalid,
        "This project isn't on a kit, so there's nothing to update. Put one on it with kit apply."));
  }
  const KitLibrary library = TRY(KitLibrary::for_request(request.library));
  // plain_name has to come first: kit_folder builds a path from the ID, and the short circuit
  // keeps a bad one from being looked up.
  if (!plain_name(link->id) || !kits::exists_at(library.kit_folder(link->id) / "kit.json")) {
    return unexpected(kits::not_found(fmt::format(
        "The library ({}) hasn't got kit {} ({}); the project keeps its pinned copy of v{}, which works without it.",
        library.root().string(), link->name, link->id, link->version)));
  }
  const KitVersion target = TRY(library.read(link->id, request.version));
  const std::int64_t from = link->version;

  KitUpdateResult result;
  result.kit = link->id;
  result.from = from;
  // Naming v3 or v4 for a project on v4 is an error, while naming no version is simply up to date,
  // even if the library's newest is lower.
  if (target.manifest.version <= from) {
    if (request.version) {
      return unexpected(kits::bad(
          fmt::format("The project is on v{} already; an update goes to a newer version. kit apply {} --version {} "
                      "puts an older one on it.",
                      from, link->id, *request.version)));
    }
    // Name and version come from the link, since the target may be older than what the project is
    // on.
    result.name = link->name;
    result.version = from;
    result.upToDate = true;
    result.revision = snapshot.revision;
    return result;
  }

  const fs::path project_folder = service.session()->folder().folder();
  Base base = TRY(choose_base(*link, library, project_folder));
  if (base.note) result.notes.push_back(std::move(*base.note));
  // The updated link records this digest, and the next update's choose_base compares its copies
  // with it.
  const std::string digest = target.settings_sha256();
  kits::KitUpdatePlan plan = kits::update_plan(project, base.version, target, digest);

  result.name = target.manifest.name;
  result.version = target.manifest.version;
  result.label = request.label.value_or(plan.label);
  result.changes = std::move(plan.changes);
  result.kept = std::move(plan.kept);
  result.dropped = std::move(plan.dropped);
  // Counts commands, not lines of change, and must be read before the commands are moved into the
  // batch below.
  result.changed = std::int64_t(plan.commands.size());

  if (request.apply.value_or(false)) {
    // Each step's failure is returned as it comes; what the steps before it wrote stays (the backup first of
    // all, so nothing is changed without one).
    const fs::path project_file = service.session()->file_url();
    // Made from the snapshot and its revision, so it holds exactly the state the plan was worked
    // out from.
    const fs::path backup = TRY(kits::write_backup(project, snapshot.revision, project_file, target.manifest.version));
    result.backup = backup.string();
    // Pinned before the batch, so the project doesn't move to a version whose copy isn't in its
    // folder yet.
    result.pinned = TRY(kits::pin(target, project_folder));
    result.fonts = TRY(kits::install_fonts(target, project_folder));

    ApplyRequest batch;
    batch.commands = std::move(plan.commands);
    batch.label = result.label;
    if (request.author) batch.author = caller.author_field(*request.author);
    // The snapshot's revision is used even when the caller gave none, so an edit made in the
    // meantime refuses the batch.
    batch.expectedRevision = snapshot.revision;
    result.applied = TRY(apply_ops::apply(service, batch, caller.author));

    auto recorded = library.record_use(link->id, target.manifest.version, project.name,
                                       project_place(project_folder, project_file));
    // The project has already changed by now, so an error would wrongly report the update as
    // failed.
    if (!recorded) {
      result.notes.push_back(
          fmt::format("The library's list of projects on this kit wasn't updated: {}", recorded.error().message));
    }
    result.notes.push_back(
        fmt::format("Undo puts the project back on v{}; the pinned copy of v{} stays in the package.", from,
                    target.manifest.version));
  }
  // Read afresh, because an applied batch has moved the revision on from the snapshot's.
  result.revision = service.coordinator()->revision();
  return result;
}

namespace {

// Constructing this object during static initialisation registers the handler; nothing refers to
// it by name.
const operation_catalogue::Registrar kit_update_operation(
    ServiceOperation::kitUpdate,
    operation_catalogue::typed<KitUpdateRequest>([](EngineService& service, const KitUpdateRequest& request,
                                                    const CallContext& caller) {
      return kit_update(service, request, caller);
    }));

}  // namespace
}  // namespace kit_update_ops
}  // namespace corvelin
