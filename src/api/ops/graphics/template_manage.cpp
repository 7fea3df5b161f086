/*
 * Lists, renames and deletes saved templates, and holds the JSON codecs for those requests and
 * results. The operations registered at the end open the requested library and pass the work to
 * list_for, rename or remove. rename and remove first let named decide what the text means, and
 * then take one of two paths. A My template is changed in its own folder through the library. A
 * kit template is changed by writing a further version of the kit, drafted from the newest one.
 */
#include "api/ops/graphics/template_manage.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_edit.h"
#include "api/kits/kit_edit_draft.h"
#include "api/kits/kits.h"
#include "api/ops/graphics/template_library.h"
#include "api/ops/graphics/template_writer.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/session/project_session.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/graphic_templates/template_save.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace fs = std::filesystem;
using graphic_templates::GraphicTemplate;

SavedTemplateInfo SavedTemplateInfo::of(const GraphicTemplate& saved) {
  return SavedTemplateInfo{TemplateInfo::of(saved), saved.saved_at, saved.poster_image.has_value()};
}

Json JsonCodec<SavedTemplateInfo>::write(const SavedTemplateInfo& saved) {
  Json json = JsonCodec<TemplateInfo>::write(saved.info);
  // The two extra members go into the same object as the TemplateInfo ones, which relies on that
  // codec writing a JSON object.
  Object& object = *json.as_object();
  object.set("poster", Json(saved.poster));
  // Left out of the JSON, not written as null, when the template has no saved time.
  if (saved.savedAt) object.set("savedAt", Json(*saved.savedAt));
  return json;
}

Result<TemplateListRequest, DecodeError> JsonCodec<TemplateListRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return TemplateListRequest{TRY(o.opt<std::string>("library"))};
}

Json JsonCodec<TemplateListResult>::write(const TemplateListResult& r) {
  return Json::from(ObjOut()
                        .put("mine", r.mine)
                        .put_opt("kit", r.kit)
                        .put_opt("kitName", r.kitName)
                        .put_opt("kitVersion", r.kitVersion)
                        .put("kitTemplates", r.kitTemplates)
                        .put("folder", r.folder));
}

Result<TemplateChangeRequest, DecodeError> JsonCodec<TemplateChangeRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TemplateChangeRequest request;
  request.template_text = TRY(o.req<std::string>("template"));
  // Optional here because rename and delete share this request; template_rename itself insists on
  // a name.
  request.name = TRY(o.opt<std::string>("name"));
  request.library = TRY(o.opt<std::string>("library"));
  return request;
}

Json JsonCodec<TemplateChangeResult>::write(const TemplateChangeResult& r) {
  return Json::from(ObjOut()
                        .put("id", r.id)
                        .put("name", r.name)
                        .put_opt("kitVersion", r.kitVersion)
                        .put_opt("trashed", r.trashed)
                        .put("message", r.message));
}

namespace templates {

namespace {

// Copies the facts out of the cached templates, so the result holds no pointers to them.
std::vector<SavedTemplateInfo> described(const std::vector<const GraphicTemplate*>& found) {
  std::vector<SavedTemplateInfo> out;
  out.reserve(found.size());
  for (const GraphicTemplate* t : found) out.push_back(SavedTemplateInfo::of(*t));
  return out;
}

// The closing slash matters: "templates/card/" matches the files of the slug card but not those of
// card-2.
std::string prefix_of(std::string_view slug) { return fmt::format("templates/{}/", slug); }

// The kit's newest version as a draft with nothing changed, noted as made from `note`, without the files of
// the template folder `slug`.
Result<KitDraft, ServiceError> next_version_without(const KitLibrary& kits, const std::string& kit,
                                                    std::string_view slug, std::string note) {
  const KitVersion newest = TRY(kits.read(kit, std::nullopt));
  // An empty edit asks for no changes, so the draft starts from what the newest version holds; the
  // note, the logo and the direction are then filled in here.
  KitDraft draft = TRY(kits::draft_of(&newest, KitEdit{}));
  draft.made_from = std::move(note);
  draft.logo = newest.manifest.logo;
  draft.direction = newest.direction();
  const std::string prefix = prefix_of(slug);
  // The second part of a file entry is its path inside the kit, the first the file on disk that it
  // comes from. Removing the entries leaves the files on disk alone.
  std::erase_if(draft.files, [&](const auto& file) { return file.second.starts_with(prefix); });
  return draft;
}

struct FoundKitTemplate {
  std::string kit;
  const GraphicTemplate* saved = nullptr;
};

// The kit may be given by ID or name, so it is resolved first: the version folders and the new ID
// both need the resolved form. The template can come from an older version than the kit's newest.
Result<FoundKitTemplate, ServiceError> kit_template_of(const TemplateLibrary& library, const KitTemplate& named) {
  const KitLibrary kits = library.kits();
  const std::string kit = TRY(kits.find(named.kit));
  const GraphicTemplate* saved = kit_template(kits, kit, named.slug);
  if (!saved) return unexpected(kits::not_found(fmt::format("The kit {} has no template {}.", kit, named.slug)));
  return FoundKitTemplate{kit, saved};
}

Result<TemplateChangeResult, ServiceError> rename_kit_template(const TemplateLibrary& library, const KitTemplate& named,
                                                               std::string_view name) {
  const KitLibrary kits = library.kits();
  const FoundKitTemplate found = TRY(kit_template_of(library, named));
  auto checked = graphic_templates::check_name(name);
  if (!checked) return unexpected(kits::bad(std::move(checked).error()));
  const std::string old_name = found.saved->name;
  const KitVersion newest = TRY(kits.read(found.kit, std::nullopt));
  // The names the new one must not clash with. The template's own slug is left out, so changing
  // just the case of its name, "quote" to "Quote", doesn't count as a clash.
  std::vector<std::string> others;
  for (const GraphicTemplate* t : version_templates(newest))
    if (t->id != named.slug) others.push_back(to_lower(t->name));
  // Names are compared in lower case, so with "Quote" taken, "QUOTE" is refused too. The name
  // given can therefore differ from the one asked for, and the result reports the one given.
  const std::string given = graphic_templates::free_name(*checked, [&](std::string_view candidate) {
    return std::find(others.begin(), others.end(), to_lower(candidate)) != others.end();
  });
  // A copy, because the cached template is const and shared with whoever else holds a pointer to
  // it.
  GraphicTemplate renamed = *found.saved;
  renamed.name = given;

  const std::string random = TRY(kits::random_hex(4));
  // The leading dot makes the folder hidden among the kits, and the random part keeps two renames
  // at the same time out of each other's files.
  const fs::path staging = kits.root() / fmt::format(".template-{}", random);
  // Run as a lambda so that a TRY that fails inside leaves only the lambda: the staging folder is
  // then removed on success and on failure alike, before the error is passed on.
  const auto outcome = [&]() -> Result<KitVersion, ServiceError> {
    std::optional<fs::path> poster;
    // write_files takes the poster as a path, so the bytes in memory are put into a file first. It
    // lies beside "files", not in it, so the listing of "files" below doesn't pick up this working
    // copy.
    if (renamed.poster_image) {
      std::error_code ignored;
      fs::create_directories(staging, ignored);
      std::ofstream out(staging / "poster.png", std::ios::binary);
      out.write(reinterpret_cast<const char*>(renamed.poster_image->data()),
                static_cast<std::streamsize>(renamed.poster_image->size()));
      // The stream is closed at the end of this block, so the bytes are flushed before write_files
      // gets the path.
      if (out) poster = staging / "poster.png";
    }
    TRY(write_files(staging / "files", renamed, poster));
    // The old files of the slug are dropped before the new ones are added; otherwise the draft
    // would list both under the same kit paths.
    KitDraft draft = TRY(
        next_version_without(kits, found.kit, named.slug, fmt::format("the template {} renamed {}", old_name, given)));
    // Files land directly under the slug's folder: with the slug card, graphic.json becomes
    // "templates/card/graphic.json". The slug stays, so the template's ID survives the rename.
    for (const fs::path& file : kits::files_in(staging / "files"))
      draft.files.emplace_back(file, prefix_of(named.slug) + file.filename().string());
    // The draft refers to files inside the staging folder, so the kit has to be written before
    // that folder is removed.
    return kits.write(draft, found.kit);
  }();
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  // Only now may a failure return, with the cleanup done.
  const KitVersion written = TRY(outcome);
  return TemplateChangeResult{
      fmt::format("kit/{}/{}", found.kit, named.slug), given, written.manifest.version, std::nullopt,
      fmt::format("Renamed the kit's \"{}\" to \"{}\" in the kit's v{}.", old_name, given, written.manifest.version)};
}

}  // namespace

TemplateListResult list_for(const TemplateLibrary& library, const Project& project,
                            const project_folder::ProjectFolder& folder) {
  TemplateListResult result;
  result.mine = described(library.list());
  // The kit fields are set together or not at all: without a kit, or with one that can't be read,
  // kitTemplates stays empty and the My templates are still listed.
  if (auto kit = kit_templates_for(library, project, folder)) {
    result.kit = kit->kit.id;
    result.kitName = kit->version.manifest.name;
    result.kitVersion = kit->version.manifest.version;
    result.kitTemplates = described(kit->templates);
  }
  // Reported even when the list is empty, so the caller learns where My templates belong.
  result.folder = project_folder::path_text(library.root);
  return result;
}

Result<TemplateChangeResult, ServiceError> rename(const TemplateLibrary& library, std::string_view text,
                                                  std::string_view name) {
  const NamedTemplate named = TRY(templates::named(library, text));
  if (const auto* kit = std::get_if<KitTemplate>(&named)) return rename_kit_template(library, *kit, name);
  const std::string& slug = std::get<MineTemplate>(named).slug;
  // Loaded for its old name, which the message needs; a template that doesn't load ends the call
  // here, before anything is changed.
  const GraphicTemplate* current = TRY(load(library.root / slug, "my", slug));
  const std::string old_name = current->name;
  // The library may hand back another name than the one asked for when that is taken, so the
  // result uses given. The slug in the ID doesn't follow the name.
  const std::string given = TRY(library.rename(slug, name));
  return TemplateChangeResult{fmt::format("my/{}", slug), given, std::nullopt, std::nullopt,
                              fmt::format("Renamed \"{}\" to \"{}\" (my/{}).", old_name, given, slug)};
}

Result<TemplateChangeResult, ServiceError> remove(const TemplateLibrary& library, std::string_view text) {
  const NamedTemplate named = TRY(templates::named(library, text));
  if (const auto* kit_named = std::get_if<KitTemplate>(&named)) {
    const KitLibrary kits = library.kits();
    const FoundKitTemplate found = TRY(kit_template_of(library, *kit_named));
    const std::string name = found.saved->name;
    // Taking a template out means writing a further version without its files; the version it was
    // found in isn't edited.
    KitDraft draft =
        TRY(next_version_without(kits, found.kit, kit_named->slug, fmt::format("the template {} taken out", name)));
    const KitVersion written = TRY(kits.write(draft, found.kit));
    const std::int64_t n = written.manifest.version;
    // A kit removal fills in the version and leaves the trashed path empty; the My template's
    // result below does the reverse.
    return TemplateChangeResult{
        fmt::format("kit/{}/{}", found.kit, kit_named->slug), name, n, std::nullopt,
        fmt::format("Took \"{}\" out of the kit: v{} hasn't got it, and v{} and older still have it.", name, n, n - 1)};
  }
  const std::string& slug = std::get<MineTemplate>(named).slug;
  const GraphicTemplate* current = TRY(load(library.root / slug, "my", slug));
  // Read before the folder is moved, as the message still needs the name afterwards.
  const std::string name = current->name;
  const fs::path trashed = TRY(library.remove(slug));
  const std::string where = project_folder::path_text(trashed);
  return TemplateChangeResult{
      fmt::format("my/{}", slug), name, std::nullopt, where,
      fmt::format("Moved \"{}\" to the {} ({}): put it back in {} to have it again. Graphics placed from it stay as "
                  "they are.",
                  name, "Trash", where, project_folder::path_text(library.root))};
}

Result<TemplateListResult, ServiceError> template_list(EngineService& service, const TemplateListRequest& request) {
  // Kept in a local variable for the whole call, since list_for reads the project through it.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const TemplateLibrary library = TRY(TemplateLibrary::for_request(request.library));
  return list_for(library, *snapshot.project, service.session()->folder());
}

Result<TemplateChangeResult, ServiceError> template_rename(const TemplateChangeRequest& request) {
  const TemplateLibrary library = TRY(TemplateLibrary::for_request(request.library));
  // The codec lets a missing name through, so it is caught here, before any template is looked up.
  if (!request.name) return unexpected(kits::bad("template_rename needs name: the template's new name."));
  return rename(library, request.template_text, *request.name);
}

Result<TemplateChangeResult, ServiceError> template_delete(const TemplateChangeRequest& request) {
  const TemplateLibrary library = TRY(TemplateLibrary::for_request(request.library));
  return remove(library, request.template_text);
}

}  // namespace templates

namespace {

// These constants exist for their constructors, which tie an operation to its handler. Only the
// list handler uses the service, for the open project and its folder; rename and delete work from
// the request alone.
const operation_catalogue::Registrar template_list_operation(
    ServiceOperation::templateList,
    operation_catalogue::typed<TemplateListRequest>([](EngineService& service, const TemplateListRequest& request,
                                                       const CallContext&) {
      return templates::template_list(service, request);
    }));
const operation_catalogue::Registrar template_rename_operation(
    ServiceOperation::templateRename,
    operation_catalogue::typed<TemplateChangeRequest>([](EngineService&, const TemplateChangeRequest& request,
                                                         const CallContext&) {
      return templates::template_rename(request);
    }));
const operation_catalogue::Registrar template_delete_operation(
    ServiceOperation::templateDelete,
    operation_catalogue::typed<TemplateChangeRequest>([](EngineService&, const TemplateChangeRequest& request,
                                                         const CallContext&) {
      return templates::template_delete(request);
    }));

}  // namespace
}  // namespace corvelin
