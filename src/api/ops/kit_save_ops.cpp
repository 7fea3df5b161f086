/*
 * Saves the open project into the kit library in one of two ways, chosen by `voiceOnly`. The full
 * save drafts a kit from a project snapshot and writes it to the library, with no edit to the
 * project. The voice save copies the newest version of the project's own kit, swaps in the
 * project's voice chain, writes that as the next version, pins it in the project folder and then
 * moves the project's link to it. That order matters: the link is edited only once the version and
 * its pinned copy exist. Both ways end in `answer`, and the operation registers itself at
 * start-up.
 */
#include "api/ops/kit_save_ops.h"

#include <fmt/format.h>

#include "api/kits/kit_draft_from_project.h"
#include "api/kits/kit_library.h"
#include "api/kits/kit_pin.h"
#include "api/kits/kit_sounds.h"
#include "api/kits/kit_uses.h"
#include "api/kits/kits.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/json/json_value.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace fs = std::filesystem;

// Stops at the first field that fails to decode. Each field is optional, so an empty object
// decodes, and the need for a name or a kit is checked later, where the kind of save is known.
Result<KitSaveRequest, DecodeError> JsonCodec<KitSaveRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  KitSaveRequest request;
  request.name = TRY(o.opt<std::string>("name"));
  request.kit = TRY(o.opt<std::string>("kit"));
  request.voiceOnly = TRY(o.opt<bool>("voiceOnly"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.library = TRY(o.opt<std::string>("library"));
  return request;
}

// `applied` is written only when set, so a full save has no such key at all, not a null one.
Json JsonCodec<KitSaveResult>::write(const KitSaveResult& result) {
  return Json::from(ObjOut()
                        .put("kit", result.kit)
                        .put("name", result.name)
                        .put("version", result.version)
                        .put("folder", result.folder)
                        .put("parts", result.parts)
                        .put("files", result.files)
                        .put("notes", result.notes)
                        .put("revision", result.revision)
                        .put_opt("applied", result.applied));
}

namespace kit_save_ops {

namespace {

// Id, name and version come from the written manifest and not from the request, because the
// library settles them: " Launch look " is stored trimmed, with an id made for it. The revision is
// passed in, as the two saves take it at different moments.
KitSaveResult answer(const KitVersion& written, const KitDraft& draft, std::vector<std::string> notes,
                     std::int64_t revision) {
  KitSaveResult result;
  result.kit = written.manifest.id;
  result.name = written.manifest.name;
  result.version = written.manifest.version;
  result.folder = project_folder::path_string(written.folder);
  result.parts = written.settings.parts();
  // Only the path inside the kit is reported; the source path on this machine is dropped.
  for (const auto& [source, relative] : draft.files) result.files.push_back(relative);
  result.notes = std::move(notes);
  result.revision = revision;
  return result;
}

// The snapshot is taken once, so the drafted content and the revision reported belong to the same
// state even if the project is edited meanwhile.
Result<KitSaveResult, ServiceError> full_save(EngineService& service, const KitSaveRequest& request) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const KitLibrary library = TRY(KitLibrary::for_request(request.library));
  const std::string name = request.name.value_or(std::string());
  // A blank name is refused only when no kit is given. With a kit, the empty name goes on into the
  // draft.
  if (!request.kit && trim_whitespace_and_newlines(name).empty()) {
    return unexpected(kits::bad("Name the new kit (name, --name), or give kit (--kit) to save a new version of one."));
  }
  const std::vector<Json> own = kits::own_export_presets();
  KitDraft draft = kits::draft_from(*snapshot.project, service.session()->folder().folder(), name, own);
  // Templates live in the kit and not in the project, so they are fetched from the newest version
  // or the next one would lose them. Errors are passed over here because the write below gets the
  // same kit text and reports an unknown kit itself.
  if (request.kit) {
    if (auto id = library.find(*request.kit)) {
      if (auto newest = library.read(*id, std::nullopt)) {
        for (auto& file : newest->template_files()) draft.files.push_back(std::move(file));
      }
    }
  }
  const KitVersion written = TRY(library.write(draft, request.kit));
  return answer(written, draft, draft.notes, snapshot.revision);
}

// Takes the kit from the project's own link, so `request.kit` has no effect here. Refusals for a
// missing link or missing speech come before anything is written.
Result<KitSaveResult, ServiceError> save_voice_to_kit(EngineService& service, const KitSaveRequest& request,
                                                      const CallContext& caller) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const auto link = KitRef::of(project.metadata);
  if (!link) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::invalid,
        "This project isn't on a kit, so there's no kit to save its voice chain to. Apply one (kit apply), or save "
        "the project as a new kit (kit save --name)."));
  }
  const std::vector<const Track*> voices = kits::voice_tracks(project);
  if (voices.empty()) {
    return unexpected(ServiceError::create(ServiceErrorCode::invalid,
                                           "No speech on the timeline, so there's no voice chain to save."));
  }
  const KitLibrary library = TRY(KitLibrary::for_request(request.library));
  const std::string id = TRY(library.find(link->id));
  // Passing no version reads the newest one, which may be ahead of the version the project
  // follows.
  const KitVersion newest = TRY(library.read(id, std::nullopt));

  std::vector<std::string> notes;
  // With the project on v2 and the library at v4, the result is v5 built from v4. The note tells
  // the user that v3 and v4 changes come along.
  if (newest.manifest.version != link->version) {
    notes.push_back(fmt::format(
        "The kit had v{} newer than this project's v{}: the new version starts from v{}, with this voice chain.",
        newest.manifest.version, link->version, newest.manifest.version));
  }

  // The new version is written from this draft, so each part to be kept has to be copied into it.
  // A new kind of kit content needs a line here too.
  KitDraft draft;
  draft.settings = newest.settings;
  // No chain of its own is written as null: kit apply then clears chains instead of leaving them.
  draft.settings.voiceChain = std::optional<VoiceChain>(voices.front()->voiceChain);
  draft.tokens = newest.tokens;
  draft.logo = newest.manifest.logo;
  draft.direction = newest.direction();
  // Paths are rebuilt as folder and file name, such as sounds/pop.wav. Templates are added
  // separately below because they sit in folders of their own, such as
  // templates/lower/graphic.json.
  for (const char* folder : {"fonts", "logos", "images", "sounds", "references"}) {
    for (const fs::path& file : kits::files_in(newest.folder / folder)) {
      draft.files.emplace_back(file, fmt::format("{}/{}", folder, kits::file_name(file)));
    }
  }
  for (auto& file : newest.template_files()) draft.files.push_back(std::move(file));
  draft.name = request.name.value_or(newest.manifest.name);
  draft.made_from = fmt::format("{}'s voice chain", project.name);

  const KitVersion written = TRY(library.write(draft, id));
  const fs::path project_folder = service.session()->folder().folder();
  // Gives back the pinned copy's path relative to the project folder, which is the form the link
  // stores.
  const std::string pinned_path = TRY(kits::pin(written, project_folder));

  KitRef moved;
  moved.id = written.manifest.id;
  moved.name = written.manifest.name;
  moved.version = written.manifest.version;
  moved.path = pinned_path;
  moved.parts = written.settings.parts();
  moved.settingsSHA256 = written.settings_sha256();

  JSONObject metadata;
  metadata.set(std::string(kKitMetadataKey), JSONValue(moved.metadata_value()));
  JSONObject patch;
  patch.set("metadata", JSONValue(std::move(metadata)));
  ApplyRequest batch;
  batch.commands.emplace_back(UpdateProjectArgs{.patch = JSONValue(std::move(patch))});
  batch.label = request.label.value_or("Save Voice to Kit");
  batch.author = request.author;
  // Ties the edit to the revision the voice chain was read from.
  batch.expectedRevision = snapshot.revision;
  ApplyResult applied = TRY(apply_ops::apply(service, batch, caller.author));

  // The project has already moved to the new version by now, so a failure here becomes a note
  // instead of an error that would hide the finished save.
  auto recorded = library.record_use(moved.id, moved.version, project.name,
                                     project_place(project_folder, service.session()->file_url()));
  if (!recorded) {
    notes.push_back(
        fmt::format("The library's list of projects on this kit wasn't updated: {}", recorded.error().message));
  }
  // `link` was read before the edit and so still holds the version that undo returns to.
  notes.push_back(
      fmt::format("Undo puts the project back on v{}; v{} stays in the library.", link->version, moved.version));
  // Reads the revision again after the edit, where the full save reports its snapshot's. From
  // revision 7, this answers 8.
  KitSaveResult result = answer(written, draft, std::move(notes), service.coordinator()->revision());
  result.applied = std::move(applied);
  return result;
}

}  // namespace

Result<KitSaveResult, ServiceError> kit_save(EngineService& service, const KitSaveRequest& request,
                                             const CallContext& caller) {
  // A missing `voiceOnly` counts as false. The caller is passed on only for the voice save, which
  // needs an author for its edit.
  if (request.voiceOnly.value_or(false)) return save_voice_to_kit(service, request, caller);
  return full_save(service, request);
}

namespace {

// Constructed during static initialisation, which adds the operation to the catalogue. Nothing
// refers to it by name, so this object file has to be linked in for kitSave to exist.
const operation_catalogue::Registrar kit_save_operation(
    ServiceOperation::kitSave,
    operation_catalogue::typed<KitSaveRequest>([](EngineService& service, const KitSaveRequest& request,
                                                  const CallContext& caller) {
      return kit_save(service, request, caller);
    }));

}  // namespace
}  // namespace kit_save_ops
}  // namespace corvelin
