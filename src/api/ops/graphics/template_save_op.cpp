/*
 * Turns one visual clip of the open project into a saved template, in My templates or in the next
 * version of the project's kit. template_save checks the decoded request against a project
 * snapshot and works out a free name and the fields to keep; a dry run stops there with nothing
 * written. A real save then builds the template, tries to draw a poster, and hands both to the
 * library or to save_into_kit, which stages the files and passes them on to write_kit_version. The
 * registrar at the end ties this to the templateSave operation.
 */
#include "api/ops/graphics/template_save_op.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_edit.h"
#include "api/kits/kit_edit_draft.h"
#include "api/kits/kit_library.h"
#include "api/kits/kits.h"
#include "api/ops/graphics/template_library.h"
#include "api/ops/graphics/template_writer.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/session/project_session.h"
#include "core/composition/composition_variables.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/graphic_templates/field_checks.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "core/time/date.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin {

namespace fs = std::filesystem;
using graphic_templates::Candidate;
using graphic_templates::GraphicTemplate;

// Carries both flags because they can differ: on is the proposal that comes with the candidate,
// kept is what this request makes of it. A candidate proposed as on is still kept false when the
// request lists other fields.
CandidateInfo CandidateInfo::of(const Candidate& candidate, bool kept) {
  return CandidateInfo{candidate.id,
                       candidate.label,
                       std::string(word_of(candidate.kind)),
                       graphic_templates::shown(candidate.value),
                       std::string(word_of(candidate.source)),
                       candidate.on,
                       kept};
}

// Only clip is required. The rest stay unset when absent, and template_save relies on that: no
// fields key means the proposed fields, while an empty list means none.
Result<TemplateSaveRequest, DecodeError> JsonCodec<TemplateSaveRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TemplateSaveRequest request;
  request.clip = TRY(o.req<std::string>("clip"));
  request.name = TRY(o.opt<std::string>("name"));
  request.destination = TRY(o.opt<std::string>("destination"));
  request.fields = TRY(o.opt<std::vector<std::string>>("fields"));
  request.dryRun = TRY(o.opt<bool>("dryRun"));
  request.library = TRY(o.opt<std::string>("library"));
  return request;
}

Json JsonCodec<CandidateInfo>::write(const CandidateInfo& c) {
  return Json::from(ObjOut()
                        .put("id", c.id)
                        .put("label", c.label)
                        .put("kind", c.kind)
                        .put("value", c.value)
                        .put("source", c.source)
                        .put("on", c.on)
                        .put("kept", c.kept));
}

// id and folder are written even when empty, as they are after a dry run. kit is set only for a
// kit save, and kitVersion only once that save has written its version.
Json JsonCodec<TemplateSaveResult>::write(const TemplateSaveResult& r) {
  return Json::from(ObjOut()
                        .put("id", r.id)
                        .put("name", r.name)
                        .put("destination", r.destination)
                        .put_opt("kit", r.kit)
                        .put_opt("kitVersion", r.kitVersion)
                        .put("folder", r.folder)
                        .put("fields", r.fields)
                        .put("candidates", r.candidates)
                        .put("poster", r.poster)
                        .put("dryRun", r.dryRun)
                        .put("notes", r.notes));
}

namespace templates {

namespace {

ServiceError refused(ServiceErrorCode code, std::string message) {
  return ServiceError::create(code, std::move(message));
}

// Takes the names in order of preference and returns the first that is neither unset nor blank, as
// it was given: the trimming is only for the test. With a requested name of "  " and a clip called
// "Lower third" it returns "Lower third". The pointers are read without a check, so none may be
// null.
std::string first_named(std::initializer_list<const std::optional<std::string>*> names) {
  for (const auto* name : names) {
    if (*name && !trim_whitespace_and_newlines(**name).empty()) return **name;
  }
  return "Template";
}

// Where the save goes: "mine" or "kit"; the words compare exactly once trimmed.
Result<bool, ServiceError> goes_to_kit(const std::optional<std::string>& destination) {
  // An unset destination becomes an empty word, so it goes to My templates just as a blank one
  // does. " kit " trims to kit, while "KIT" is refused because case isn't folded.
  const std::string_view word = destination ? trim_whitespace_and_newlines(*destination) : std::string_view();
  if (word.empty() || word == "my" || word == "mine" || word == "library") return false;
  if (word == "kit") return true;
  return unexpected(kits::bad(fmt::format(
      "destination: \"{}\" isn't mine or kit. mine saves it to My templates (every project); kit to the project's "
      "kit.",
      word)));
}

// The lowercased names of the kit's newest version's templates; empty when it can't be read.
std::vector<std::string> kit_names(const KitLibrary& kits, const std::string& kit) {
  std::vector<std::string> names;
  if (auto newest = kits.read(kit, std::nullopt))
    for (const GraphicTemplate* t : version_templates(*newest)) names.push_back(to_lower(t->name));
  return names;
}

// The caller must pass a name already lowercased, since only the built-in side is folded here:
// "Lower third" as it stands would never match.
bool built_in_name(std::string_view lowered) {
  const auto& built_in = packs::graphics();
  return std::any_of(built_in.begin(), built_in.end(),
                     [&](const GraphicTemplate& t) { return to_lower(t.name) == lowered; });
}

// What a kit save reports back. slug is the folder name finally used, which can differ from the
// name's plain slug, and folder lies in the written version, not in the staging.
struct KitSave {
  std::string id;
  std::string slug;
  std::int64_t version = 0;
  fs::path folder;
};

// The template's files staged beside the kits, added to the kit's next version, the staging removed whatever
// happens.
Result<KitSave, ServiceError> save_into_kit(const KitLibrary& kits, const std::string& kit,
                                            const GraphicTemplate& saved, const std::optional<fs::path>& poster) {
  const std::string random = TRY(kits::random_hex(4));
  const fs::path staging = kits.root() / fmt::format(".template-{}", random);
  // The steps run in a lambda so that a failed TRY leaves only the lambda, and the cleanup below
  // still runs.
  auto outcome = [&]() -> Result<KitSave, ServiceError> {
    std::error_code error;
    fs::create_directories(kits.root(), error);
    // Claimed exclusively, so a staging folder of another save is never written into.
    if (!fs::create_directory(staging, error))
      return unexpected(ServiceError::from(error ? error : std::make_error_code(std::errc::file_exists)));
    std::string slug = graphic_templates::slug(saved.name);
    const KitVersion newest = TRY(kits.read(kit, std::nullopt));
    // The plain slug is used unless the newest version already has a folder of that name: with
    // templates/card there, a template whose slug is card goes to card-2.
    if (fs::exists(newest.folder / "templates" / slug, error))
      slug = free_slug(newest.folder / "templates", saved.name);
    TRY(write_files(staging / slug, saved, poster));
    std::vector<std::pair<fs::path, std::string>> files;
    // Pairs each staged file with its place in the version, for instance card/graphic.json in the
    // staging with templates/card/graphic.json.
    for (const fs::path& file : kits::files_in(staging / slug))
      files.emplace_back(file, fmt::format("templates/{}/{}", slug, file.filename().string()));
    const KitVersion written =
        TRY(write_kit_version(kits, kit, fmt::format("the template {} saved to it", saved.name), std::move(files)));
    return KitSave{kit, slug, written.manifest.version, written.folder / "templates" / slug};
  }();
  std::error_code ignored;
  // Comes after write_kit_version has returned, because the draft names the staged files by their
  // paths. An error in the removal is ignored, so it can't turn a finished save into a failed one.
  fs::remove_all(staging, ignored);
  return outcome;
}

}  // namespace

// Starts a draft from the newest version with an edit that changes nothing, then appends the given
// files. A kit that can't be read ends the call before there is a draft.
Result<KitVersion, ServiceError> write_kit_version(const KitLibrary& kits, const std::string& kit, std::string note,
                                                   std::vector<std::pair<fs::path, std::string>> files) {
  const KitVersion newest = TRY(kits.read(kit, std::nullopt));
  KitDraft draft = TRY(kits::draft_of(&newest, KitEdit{}));
  draft.made_from = std::move(note);
  // Logo and direction are set from the newest version, so that adding files leaves the kit's look
  // as it was.
  draft.logo = newest.manifest.logo;
  draft.direction = newest.direction();
  draft.files.insert(draft.files.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  // The kit's ID makes this a further version of that kit; a write without an ID starts a new kit.
  return kits.write(draft, kit);
}

// The clip, destination, name and fields are all checked before the dry run returns, so a mistake
// in any of them is refused there just as in a real save.
Result<TemplateSaveResult, ServiceError> template_save(EngineService& service, const TemplateSaveRequest& request) {
  // project, clip and graphic all point into this snapshot, so it has to live as long as they are
  // used.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const Clip* clip = project.clip(request.clip);
  if (!clip) return unexpected(kits::not_found(fmt::format("There's no clip {}.", request.clip)));
  const GraphicContent* graphic = clip->content.as_graphic();
  if (!graphic) {
    return unexpected(kits::bad(fmt::format(
        "{} isn't a visual: a graphic from a template or a HyperFrames visual saves as a template.", request.clip)));
  }
  const auto source = composition::VisualSource::of(*graphic);
  if (!source) {
    return unexpected(kits::bad(
        fmt::format("{} is a graphic this app doesn't save as a template (only templates and HyperFrames visuals).",
                    request.clip)));
  }
  const project_folder::ProjectFolder& folder = service.session()->folder();
  // The composition is given as a path in the project, so it's resolved against the project
  // folder. A failed read is an internal error and not a bad request, as the caller named a proper
  // visual.
  auto text = read_whole_file(folder.url_for_path(source->composition));
  if (!text) {
    return unexpected(
        refused(ServiceErrorCode::internalError,
                fmt::format("Can't read the composition {}: {}", source->composition, text.error().message())));
  }
  graphic_templates::VisualToSave visual;
  visual.clip_name = clip->name;
  visual.composition = std::move(*text);
  if (const auto placed_from = composition::VisualSource::template_name(*graphic)) {
    // A template that can't be found leaves source_template unset and the save goes on; its name
    // then also drops out of the choices for the new name.
    if (const GraphicTemplate* found = find_in(*placed_from, request.library)) visual.source_template = *found;
  }
  visual.length = clip->duration.seconds();
  visual.values = graphic->props;
  visual.depth = clip->depth;
  visual.renderer = composition::VisualSource::renderer(*graphic);

  const TemplateLibrary library = TRY(TemplateLibrary::for_request(request.library));
  // Settled before the name, because the destination decides which names count as taken.
  const bool to_kit = TRY(goes_to_kit(request.destination));
  const KitLibrary kits = library.kits();
  std::optional<std::string> kit;
  if (to_kit) {
    const auto reference = KitRef::of(project.metadata);
    if (!reference) {
      return unexpected(refused(ServiceErrorCode::invalid,
                                "This project isn't on a kit, so there's no kit to save the template to. Save it to My "
                                "templates (destination mine), or apply a kit first."));
    }
    // The project can refer to a kit that the library doesn't have, so the reference alone isn't
    // enough: the next version needs a kit found there.
    auto found = kits.find(reference->id);
    if (!found) {
      return unexpected(refused(
          ServiceErrorCode::invalid,
          fmt::format("The project's kit {} isn't in the library ({}), so the template can't go into it. Save it to My "
                      "templates.",
                      reference->name, project_folder::path_text(kits.root()))));
    }
    kit = *found;
  }

  const std::optional<std::string> source_name =
      visual.source_template ? std::optional<std::string>(visual.source_template->name) : std::nullopt;
  // The requested name comes first, then the clip's, then the source template's, and "Template" if
  // all are unset or blank. A name with a line break is refused, not repaired.
  auto checked = graphic_templates::check_name(first_named({&request.name, &clip->name, &source_name}));
  if (!checked) return unexpected(kits::bad(std::move(checked).error()));
  std::string name;
  // In a kit the name must be free among the newest version's templates and the built-in ones,
  // ignoring case: with Card there, a second Card becomes Card (2). The names in My templates
  // aren't looked at for a kit save.
  if (kit) {
    const std::vector<std::string> taken = kit_names(kits, *kit);
    name = graphic_templates::free_name(*checked, [&](std::string_view candidate) {
      const std::string lowered = to_lower(candidate);
      return std::find(taken.begin(), taken.end(), lowered) != taken.end() || built_in_name(lowered);
    });
  } else {
    // No template is left out of the comparison, since a new one has no name of its own to keep.
    name = graphic_templates::free_name(
        *checked, [&](std::string_view candidate) { return library.name_taken(candidate, std::nullopt); });
  }

  const std::vector<Candidate> candidates = graphic_templates::candidates(visual);
  if (request.fields && !request.fields->empty()) {
    // An unknown ID is refused and not skipped, so a misspelt field can't go missing unnoticed.
    // The answer lists the IDs that would work.
    for (const std::string& wanted : *request.fields) {
      if (std::none_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.id == wanted; })) {
        std::string ids;
        for (const Candidate& c : candidates) ids += (ids.empty() ? "" : ", ") + c.id;
        return unexpected(kits::bad(
            fmt::format("There's no field {} to keep. What can be kept: {}.", wanted, ids.empty() ? "nothing" : ids)));
      }
    }
  }
  TemplateSaveResult result;
  result.name = name;
  result.destination = kit ? "kit" : "mine";
  result.kit = kit;
  for (const Candidate& c : candidates) {
    // Without a list the proposal decides; a list decides alone, even an empty one. With [] each
    // candidate is kept false, whatever its on says.
    const bool kept = request.fields
                          ? std::find(request.fields->begin(), request.fields->end(), c.id) != request.fields->end()
                          : c.on;
    result.candidates.push_back(CandidateInfo::of(c, kept));
  }
  // Returns before the template is built or a scratch folder made, so id, folder and fields stay
  // empty.
  if (request.dryRun.value_or(false)) {
    result.dryRun = true;
    return result;
  }

  auto built = graphic_templates::build(visual, name, request.fields);
  if (!built) return unexpected(kits::bad(std::move(built).error()));
  GraphicTemplate saved = std::move(*built);
  saved.saved_at = Date::now().iso8601();

  // The poster is drawn into a private folder of its own, removed when the save is done.
  const ScratchFolder scratch = TRY(ScratchFolder::make());
  // Optional because drawing may fail. The path is then reset so that the writers are given no
  // poster, the reason goes into notes, and the save goes on.
  std::optional<fs::path> poster = scratch.path() / "poster.png";
  const std::optional<kit_style::KitStyle> style = kit_style::KitStyle::for_project(project, folder.folder());
  if (auto drawn = draw_poster(saved, style ? &*style : nullptr, *poster); !drawn) {
    result.notes.push_back(fmt::format("No poster saved: {}.", drawn.error()));
    poster.reset();
  }
  result.poster = poster.has_value();

  if (kit) {
    const KitSave written = TRY(save_into_kit(kits, *kit, saved, poster));
    result.id = fmt::format("kit/{}/{}", written.id, written.slug);
    result.folder = project_folder::path_text(written.folder);
    result.kitVersion = written.version;
    // Loading it remembers the folder under its ID, so the application's lookup goes straight to it.
    (void)load(written.folder, fmt::format("kit/{}", written.id), written.slug);
    result.notes.push_back(fmt::format(
        "The kit is at v{} now; this project stays on its version until it's updated (the template is in the "
        "Library's Kit group already).",
        written.version));
  } else {
    // The library picks the folder name, so the ID and the folder are built from the slug it
    // returns and not from the template's name.
    const std::string slug = TRY(library.write(saved, poster));
    result.id = fmt::format("my/{}", slug);
    result.folder = project_folder::path_text(library.root / slug);
  }
  // Taken from the built template and not from the request, which may have left the choice open.
  result.fields = saved.fields;
  return result;
}

}  // namespace templates

namespace {

// Constructed during static initialisation, so the operation joins the catalogue without an
// explicit call from elsewhere.
const operation_catalogue::Registrar template_save_operation(
    ServiceOperation::templateSave,
    operation_catalogue::typed<TemplateSaveRequest>([](EngineService& service, const TemplateSaveRequest& request,
                                                       const CallContext&) {
      return templates::template_save(service, request);
    }));

}  // namespace
}  // namespace corvelin
