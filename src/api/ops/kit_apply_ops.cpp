/*
 * Turns one kit version and the open project into a list of edit commands plus matching
 * human-readable lines, and either reports them or submits them as one batch. Planning works from
 * a single project snapshot, and the optional voice chain and intro are slotted in ahead of the
 * plan's last command. File work starts once there is something to apply: pin, fonts, batch, then
 * the library's record of the use. A refused batch takes the newly placed files out again, while
 * trouble after the batch is accepted becomes a note. The codecs at the top carry the request and
 * result as JSON.
 */
#include "api/ops/kit_apply_ops.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/kits/kit_apply_plan.h"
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
#include "core/params/voice_chain_words.h"
#include "media/text/project_fonts.h"

namespace corvelin {

namespace fs = std::filesystem;

// Each TRY returns at the first key that fails to decode. The optional flags stay empty when
// absent instead of becoming false, because wants_intro() tells an absent `intro` from a false
// one.
Result<KitApplyRequest, DecodeError> JsonCodec<KitApplyRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  KitApplyRequest request;
  request.kit = TRY(o.req<std::string>("kit"));
  request.version = TRY(o.opt<std::int64_t>("version"));
  request.apply = TRY(o.opt<bool>("apply"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  request.library = TRY(o.opt<std::string>("library"));
  request.newProject = TRY(o.opt<bool>("newProject"));
  request.intro = TRY(o.opt<bool>("intro"));
  return request;
}

Json JsonCodec<KitApplyRequest>::write(const KitApplyRequest& r) {
  return Json::from(ObjOut()
                        .put("kit", r.kit)
                        .put_opt("version", r.version)
                        .put_opt("apply", r.apply)
                        .put_opt("label", r.label)
                        .put_opt("author", r.author)
                        .put_opt("expectedRevision", r.expectedRevision)
                        .put_opt("library", r.library)
                        .put_opt("newProject", r.newProject)
                        .put_opt("intro", r.intro));
}

Result<KitApplyResult, DecodeError> JsonCodec<KitApplyResult>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  KitApplyResult result;
  result.revision = TRY(o.req<std::int64_t>("revision"));
  result.kit = TRY(o.req<std::string>("kit"));
  result.name = TRY(o.req<std::string>("name"));
  result.version = TRY(o.req<std::int64_t>("version"));
  result.label = TRY(o.req<std::string>("label"));
  // An absent list becomes an empty one here, so callers can loop over it without a check, while
  // `pinned` and `applied` stay optional because their absence means nothing was applied.
  result.changes = TRY(o.opt<std::vector<std::string>>("changes")).value_or(std::vector<std::string>{});
  result.changed = TRY(o.opt<std::int64_t>("changed")).value_or(0);
  result.pinned = TRY(o.opt<std::string>("pinned"));
  result.fonts = TRY(o.opt<std::vector<std::string>>("fonts")).value_or(std::vector<std::string>{});
  result.notes = TRY(o.opt<std::vector<std::string>>("notes")).value_or(std::vector<std::string>{});
  result.applied = TRY(o.opt<ApplyResult>("applied"));
  return result;
}

// The lists and `changed` are written even when empty or 0. `pinned` and `applied` appear only
// when set, which is how a reader of the JSON tells a preview from an applied result.
Json JsonCodec<KitApplyResult>::write(const KitApplyResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("kit", r.kit)
                        .put("name", r.name)
                        .put("version", r.version)
                        .put("label", r.label)
                        .put("changes", r.changes)
                        .put("changed", r.changed)
                        .put_opt("pinned", r.pinned)
                        .put("fonts", r.fonts)
                        .put("notes", r.notes)
                        .put_opt("applied", r.applied));
}

// Forwards to the same function the registered operation calls, so both routes give the same
// checks and results.
Result<KitApplyResult, ServiceError> KitApplyRequest::run(EngineService& service, const CallContext& caller) const {
  return kit_apply_ops::kit_apply(service, *this, caller);
}

namespace kit_apply_ops {

namespace {

// Extra commands and the one line describing them travel together, so the command list and the
// change list are extended in step.
struct Inserted {
  std::vector<EditCommand> commands;
  std::string line;
};

// Before the list's last command (appended to an empty list), the line before the last line.
void insert_before_last(std::vector<EditCommand>& commands, std::vector<std::string>& changes, Inserted more) {
  // Keeps the plan's final command final: [look, link] with [a, b] becomes [look, a, b, link]. A
  // second insertion lands after the first, so the voice chain precedes the intro. An empty list
  // has no last element to step back to, hence the end() case.
  const auto at = commands.empty() ? commands.end() : commands.end() - 1;
  commands.insert(at, std::make_move_iterator(more.commands.begin()), std::make_move_iterator(more.commands.end()));
  const auto line_at = changes.empty() ? changes.end() : changes.end() - 1;
  changes.insert(line_at, std::move(more.line));
}

// A brand-new project's "Mic" tracks get the kit's chain, unless speech is recorded already.
std::optional<Inserted> new_project_voice(const Project& project, const KitVersion& version) {
  // The setting has two optional levels, and either one being empty means there is no chain to
  // hand out.
  if (!version.settings.voiceChain || !*version.settings.voiceChain) return std::nullopt;
  // Any voice track the project already has ends this helper.
  if (!kits::voice_tracks(project).empty()) return std::nullopt;
  const VoiceChain& chain = **version.settings.voiceChain;
  // Chains are compared in normalized form, so two spellings of the same chain count as equal and
  // no needless command is made. The patch below still carries the chain as the kit wrote it.
  const VoiceChain normal = chain.normalized();
  Inserted out;
  std::vector<std::string> names;
  for (const Track& track : project.audioTracks) {
    // The name match is exact and case-sensitive. Locked tracks are left alone.
    if (track.name != "Mic" || track.locked) continue;
    if (track.voiceChain && track.voiceChain->normalized() == normal) continue;
    JSONObject patch;
    patch.set("voiceChain", JSONValue::from(chain));
    out.commands.emplace_back(UpdateTrackArgs{.trackID = track.id, .patch = JSONValue(std::move(patch))});
    names.push_back(track.name);
  }
  // With every candidate skipped there must be no line either, otherwise the change list would
  // report a chain that no command sets.
  if (out.commands.empty()) return std::nullopt;
  // One line covers all the tracks, so two matching tracks add two commands but a single line
  // ending its list with "Mic, Mic".
  out.line = fmt::format("voice chain: {} on {} (a new project: for what's recorded into it)",
                         voice_chain::describe(chain), fmt::join(names, ", "));
  return out;
}

// Files this call put into the project folder, taken out again when the batch is refused: a project whose
// edit didn't happen shouldn't carry a pin or fonts it never used.
struct Placed {
  // `fonts` holds full paths of the files this call copied in. There is no destructor clean-up: a
  // failing path has to call undo() itself, and a successful one simply lets the struct go.
  fs::path pin;  // empty when the pin was complete before this call
  std::vector<fs::path> fonts;

  void undo() const {
    // Removal errors are swallowed so that the caller still returns the error that caused the
    // undo. Fonts go one by one because their folder may hold the project's own, whereas the pin
    // folder goes whole.
    std::error_code ignored;
    for (const fs::path& font : fonts) fs::remove(font, ignored);
    if (!pin.empty()) fs::remove_all(pin, ignored);
  }
};

}  // namespace

Result<KitApplyResult, ServiceError> kit_apply(EngineService& service, const KitApplyRequest& request,
                                               const CallContext& caller) {
  // Everything below is planned against this one snapshot. Its revision is also what the batch is
  // tied to later, so plan and edit refer to the same project state.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  const KitLibrary library = TRY(KitLibrary::for_request(request.library));
  const std::string id = TRY(library.find(request.kit));
  const KitVersion version = TRY(library.read(id, request.version));
  const std::string digest = version.settings_sha256();
  kits::KitApplyPlan plan = kits::apply_plan(project, version, digest);
  // Only these two members are moved out of the plan. `plan.label` and `plan.kit` are still read
  // further down.
  std::vector<EditCommand> commands = std::move(plan.commands);
  std::vector<std::string> changes = std::move(plan.changes);
  std::vector<std::string> notes;

  if (request.newProject.value_or(false)) {
    if (auto voice = new_project_voice(project, version)) insert_before_last(commands, changes, std::move(*voice));
  }
  const std::string label = request.label.value_or(plan.label);

  // Kept in a local because `intro` and `sound` refer into it.
  const auto sounds = version.sounds();
  if (request.wants_intro()) {
    if (auto intro = sounds.find("intro"); intro != sounds.end()) {
      const KitSound& sound = intro->second;
      // The item is given the path the sound will have under the pin folder, while the probe reads
      // the library's copy. That lets a preview describe the intro before any pin exists.
      const std::string path_text = fmt::format("{}/{}", plan.kit.path, sound.file);
      const auto& jobs = service.session()->jobs();
      // A process without media jobs yields an error value here, not an early return, so it takes
      // the same route as an unreadable sound: a note, with the rest of the kit still applied.
      auto item = jobs ? kits::kit_sound_item(*jobs, service.session()->folder(), version.folder / sound.file,
                                              path_text, "intro")
                       : Result<MediaItem, ServiceError>(unexpected(
                             ServiceError::create(ServiceErrorCode::unavailable, "this process has no media probe")));
      if (!item) {
        notes.push_back(fmt::format("The kit's intro sting ({}) couldn't be read, so it isn't placed: {}",
                                    sound.file_name(), item.error().message));
      } else {
        auto [placing, track] =
            kits::kit_sound_commands(project, *item, "intro", Time{}, std::nullopt, std::nullopt, sound.level);
        insert_before_last(
            commands, changes,
            Inserted{std::move(placing), fmt::format("intro sting: {} at 0:00 on {}, {}", sound.file_name(), track,
                                                     level_words(sound.level))});
      }
    }
  }

  KitApplyResult result;
  result.kit = id;
  result.name = version.manifest.name;
  result.version = version.manifest.version;
  result.label = label;
  result.changes = std::move(changes);
  // Counts commands, not lines, and is taken after the insertions. An intro adds one line but may
  // add several commands.
  result.changed = std::int64_t(commands.size());

  // An empty plan stops here even with `apply` set: no pin, no fonts, no new entry in the uses
  // list and no new revision.
  if (request.apply.value_or(false) && !commands.empty()) {
    const fs::path project_folder = service.session()->folder().folder();
    Placed placed;
    const fs::path pin_folder = project_folder / plan.kit.path;
    // Must be read before pin() runs, since afterwards kit.json would be there either way. It
    // decides whether undo() may delete the folder.
    const bool pinned_before = kits::exists_at(pin_folder / "kit.json");
    const std::string pinned = TRY(kits::pin(version, project_folder));
    if (!pinned_before) placed.pin = pin_folder;
    auto fonts = kits::install_fonts(version, project_folder);
    if (!fonts) {
      placed.undo();
      return unexpected(std::move(fonts.error()));
    }
    const fs::path fonts_folder = text::project_fonts::folder(project_folder);
    // install_fonts returns the names it copied, leaving out fonts the project already had, so
    // undo() can't remove the project's own files.
    for (const std::string& name : *fonts) placed.fonts.push_back(fonts_folder / name);

    ApplyRequest batch;
    batch.commands = commands;
    batch.label = label;
    if (request.author) batch.author = caller.author_field(*request.author);
    // Uses the snapshot's revision and not the request's, which may be absent, so the batch is
    // bound to the state the plan was computed from.
    batch.expectedRevision = snapshot.revision;
    auto applied = apply_ops::apply(service, batch, caller.author);
    if (!applied) {
      placed.undo();
      return unexpected(std::move(applied.error()));
    }
    // Runs after the batch is accepted, so the list gets no entry for a refused edit. A failure
    // here is only a note because the edit already stands.
    auto recorded = library.record_use(id, version.manifest.version, project.name,
                                       project_place(project_folder, service.session()->file_url()));
    if (!recorded) {
      notes.push_back(
          fmt::format("The library's list of projects on this kit wasn't updated: {}", recorded.error().message));
    }
    // With two fonts in the kit and one already in the project, `fonts` holds one name and the
    // note reports 2 - 1 = 1. The size has to be read before `fonts` is moved into the result.
    const std::size_t carried = version.fonts().size();
    if (carried > fonts->size()) {
      notes.push_back(fmt::format("{} of the kit's fonts were in the project already, so the project's copies stay.",
                                  carried - fonts->size()));
    }
    result.pinned = pinned;
    result.fonts = std::move(*fonts);
    result.applied = std::move(*applied);
  }
  result.notes = std::move(notes);
  // Read at the end, so after an apply it is the revision the batch produced and not the
  // snapshot's.
  result.revision = service.coordinator()->revision();
  return result;
}

namespace {

// Constructing this namespace-scope object is what ties the operation to kit_apply; no other code
// here refers to it by name.
const operation_catalogue::Registrar kit_apply_operation(
    ServiceOperation::kitApply,
    operation_catalogue::typed<KitApplyRequest>([](EngineService& service, const KitApplyRequest& request,
                                                   const CallContext& caller) {
      return kit_apply(service, request, caller);
    }));

}  // namespace
}  // namespace kit_apply_ops
}  // namespace corvelin
