/*
 * Decides which brand kit the recording room is on and turns it into what the room draws, says and
 * sends. RoomKit::follow drives it: it builds a key from the project, the pick and the library
 * root, drains the folder watch and, only on a change, gets the state from shown_for and the look
 * from RoomLook::of. The texts, the teleprompter colours and the kit to roll on are read from that
 * stored state, so they are as fresh as the last follow. RoomKit::roll copies the shown kit, so
 * later re-reads leave the take's kit alone, and landing_request turns such a copy into an apply
 * request.
 */
#include "app/record/kit.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_edit_files.h"
#include "api/kits/kit_library.h"
#include "api/kits/kit_pin.h"
#include "api/kits/kit_status.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/kit/kit_tokens.h"
#include "core/log/log.h"
#include "core/look/canvas_style.h"
#include "core/model/project.h"
#include "core/overloaded.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::record {
namespace {

namespace fs = std::filesystem;

std::string path_text(const fs::path& path) { return utf8::lossy(path.native()); }

bool is_folder(const fs::path& path) {
  // The error code overload makes a missing or unreadable path answer false instead of throwing;
  // is_file does the same.
  std::error_code error;
  return fs::is_directory(path, error);
}

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The value held to [0, bound]; a value that is no number is 0.
double held(double value, double bound) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, bound); }

std::optional<std::pair<std::string, double>> aspect_of(const std::optional<CanvasAspect>& aspect) {
  // An unset aspect and the original one both come out as none, so callers have one case for
  // keeping the shape.
  if (!aspect) return std::nullopt;
  switch (*aspect) {
    case CanvasAspect::original: return std::nullopt;
    case CanvasAspect::ratio16x9: return std::pair{std::string("16:9"), 16.0 / 9.0};
    // The number is width over height: 9 / 16 = 0.5625.
    case CanvasAspect::ratio9x16: return std::pair{std::string("9:16"), 0.5625};
    case CanvasAspect::ratio1x1: return std::pair{std::string("1:1"), 1.0};
    case CanvasAspect::ratio4x5: return std::pair{std::string("4:5"), 0.8};
  }
  return std::nullopt;
}

Backdrop backdrop_of(const CanvasBackdrop& backdrop, const KitVersion& version) {
  // Stands in for a preset or picture that can't be found: the kit's background token as a solid
  // colour.
  const auto fallback = [&] { return Backdrop{backdrop::Solid{token(version.tokens, "brand.background")}}; };
  return std::visit(Overloaded{
                        [](const CanvasBackdrop::None&) { return Backdrop{backdrop::None{}}; },
                        [](const CanvasBackdrop::Solid& s) { return Backdrop{backdrop::Solid{s.color.hex()}}; },
                        [&](const CanvasBackdrop::Gradient& g) {
                          const BackdropGradient* preset = BackdropGradient::preset(g.preset);
                          if (!preset) return fallback();
                          return Backdrop{backdrop::Gradient{preset->start.hex(), preset->end.hex(), 0}};
                        },
                        [](const CanvasBackdrop::GradientCustom& g) {
                          return Backdrop{backdrop::Gradient{g.start.hex(), g.end.hex(), g.angle}};
                        },
                        [&](const CanvasBackdrop::Image& i) {
                          const fs::path written(i.path);
                          // Only the file name is kept, so a path written elsewhere still finds
                          // the kit's own copy: /old/place/bg.png is looked up first as
                          // images/bg.png in the version's folder.
                          const fs::path inside = version.folder / "images" / written.filename();
                          if (written.has_filename() && is_file(inside)) return Backdrop{backdrop::Image{inside}};
                          // The path as written is tried second and only when absolute, as a
                          // relative one would depend on the working directory.
                          if (written.is_absolute() && is_file(written)) return Backdrop{backdrop::Image{written}};
                          return fallback();
                        },
                    },
                    backdrop.value);
}

// Strips hashes at both ends and leaves inner ones: "##a1b2c3#" gives "a1b2c3", and a text of
// hashes alone gives "".
std::string trimmed_hashes(std::string_view text) {
  while (text.starts_with('#')) text.remove_prefix(1);
  while (text.ends_with('#')) text.remove_suffix(1);
  return std::string(text);
}

// The first part of the inputs key: the open project's kit link as stored, or "new" for a new project.
std::string project_part(const std::optional<KitProject>& project) {
  if (!project || !project->project) return "new";
  const auto& metadata = project->project->metadata;
  const auto it = metadata.find(std::string(kKitMetadataKey));
  // A project without a kit entry gives "", which differs from "new", so going from a new project
  // to a kitless one still changes the key.
  return it == metadata.end() ? std::string() : it->second;
}

// Every folder below `root`, links not followed; none when it can't be read.
std::vector<fs::path> folders_below(const fs::path& root) {
  std::vector<fs::path> out;
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  // A failed step ends the walk, and the folders found up to then are returned.
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    // Kept apart from the walk's own error, so one entry that can't be examined is skipped without
    // ending the loop.
    std::error_code kind;
    // is_directory follows links, so the second test is what keeps linked folders out.
    if (it->is_directory(kind) && !it->is_symlink(kind)) out.push_back(it->path());
  }
  return out;
}

}  // namespace

std::string_view Shown::kind() const {
  return std::visit(Overloaded{
                        [](const shown::Plain&) { return std::string_view("plain"); },
                        [](const shown::Chosen&) { return std::string_view("chosen"); },
                        [](const shown::Missing&) { return std::string_view("missing"); },
                        [](const shown::Project&) { return std::string_view("project"); },
                        [](const shown::ProjectPlain&) { return std::string_view("project-plain"); },
                    },
                    value);
}

std::string Shown::line() const {
  return std::visit(
      Overloaded{
          [](const shown::Plain&) { return std::string("No kit: the new project starts with the defaults."); },
          [](const shown::Chosen& c) {
            return fmt::format(
                "The new project starts on {} v{}: its look, captions, presets and voice chain, set as the take "
                "lands.",
                c.version.manifest.name, c.version.manifest.version);
          },
          [](const shown::Missing& m) {
            return fmt::format("The kit chosen ({}) isn't in the library: the take starts plain.", m.pick);
          },
          [](const shown::Project& p) {
            std::string line = fmt::format("This project's kit: {}. Change it in Brands.", p.kit.title());
            // The project's version stays in force when a newer one exists: on v2 with v3 in the
            // library, the line offers v3 and says the preview shows v2.
            if (p.newer) {
              line += fmt::format(" v{} available: the preview shows v{} until the project is updated.", *p.newer,
                                  p.kit.version);
            }
            return line;
          },
          [](const shown::ProjectPlain&) {
            return std::string("This project has no kit: the take goes in plain. Apply one in Brands.");
          },
      },
      value);
}

std::string Shown::title() const {
  if (const auto* chosen = std::get_if<shown::Chosen>(&value)) {
    return fmt::format("{} v{}", chosen->version.manifest.name, chosen->version.manifest.version);
  }
  if (const auto* project = std::get_if<shown::Project>(&value)) return project->kit.title();
  return "Plain";
}

// A missing pick gives none, just like a plain one, which matches the line saying that the take
// starts plain. The last field tells a project's own kit from one picked for a new project.
std::optional<RolledKit> Shown::rolled() const {
  if (const auto* chosen = std::get_if<shown::Chosen>(&value)) {
    const KitManifest& m = chosen->version.manifest;
    return RolledKit{m.id, m.name, m.version, false};
  }
  if (const auto* project = std::get_if<shown::Project>(&value)) {
    return RolledKit{project->kit.id, project->kit.name, project->kit.version, true};
  }
  return std::nullopt;
}

RoomLook RoomLook::of(const KitVersion& version) {
  RoomLook look;
  const std::optional<KitLook>& kit_look = version.settings.look;
  // Tokens, logo and fonts are filled in whether or not the kit has look settings; only the aspect
  // needs them in this first part.
  if (kit_look) look.aspect = aspect_of(kit_look->aspect);
  look.accent = token(version.tokens, "brand.accent");
  look.background = token(version.tokens, "brand.background");
  look.surface = token(version.tokens, "brand.surface");
  look.text = token(version.tokens, "brand.text");
  look.heading_font = token(version.tokens, "type.heading");
  look.body_font = token(version.tokens, "type.body");
  const std::vector<fs::path> logos = kits::logos_main_first(version);
  if (!logos.empty()) look.logo = logos.front();
  look.font_files = version.fonts();
  look.backdrop = backdrop::None{};
  // A kit without look settings stops here and keeps the defaults for backdrop, bubble, padding,
  // radii and screen placement.
  if (!kit_look) return look;
  if (const std::optional<CanvasStyle>& canvas = kit_look->canvas) {
    look.backdrop = backdrop_of(canvas->backdrop, version);
    // Out of range values are pulled to the nearest bound: a padding of 0.35 becomes 0.2 and -0.1
    // becomes 0.
    look.padding = held(canvas->padding, 0.2);
    look.camera_radius = held(canvas->camera.cornerRadius, 0.5);
    look.screen_radius = held(canvas->screen.cornerRadius, 0.5);
  }
  if (kit_look->camera) look.bubble = *kit_look->camera;
  if (kit_look->screen) {
    look.screen_centre = kit_look->screen->center;
    look.screen_scale = kit_look->screen->scale;
  }
  return look;
}

void LibraryWatch::watch(const fs::path& path) {
  const bool itself = is_folder(path);
  const fs::path target = itself ? path : path.parent_path();
  // With neither the folder nor its parent there, nothing is touched and an earlier watch goes on.
  if (!itself && (target.empty() || !is_folder(target))) return;
  // Makes repeated calls cheap: a target already watched or already refused changes nothing. A
  // library folder that appears later is a different target from its parent, so it gets past this
  // test.
  if (folder == target || refused == target) return;
  // The old watch is dropped before the new one is tried, so a failure below leaves folder empty,
  // which follow reads as not watching.
  watcher.reset();
  receiver.reset();
  folder.reset();
  watched.clear();
  whole = itself;
  auto [sender, signals] = make_unbounded_channel<std::monostate>();
  auto shared = std::make_shared<ChannelSender<std::monostate>>(std::move(sender));
  // The callback shares ownership of the sender, so the sender lives as long as the callback does.
  // The changed path is dropped, since a signal only means that something should be read again.
  auto made = scripts::FolderWatcher::create([shared](const fs::path&) { shared->send(std::monostate{}); });
  if (!made) {
    log::diagnostic(fmt::format("room kit: no folder events ({})", made.error()));
    refused = target;
    return;
  }
  if (auto watching = (*made)->watch(target); !watching) {
    log::diagnostic(fmt::format("room kit: can't watch {}: {}", path_text(target), watching.error()));
    refused = target;
    return;
  }
  // The members are set only after both steps worked, so a set folder goes with a live watcher and
  // receiver.
  watcher = std::move(*made);
  receiver = std::move(signals);
  folder = target;
  watched.insert(target);
  // When the parent is watched in the folder's place, its other sub-folders are of no interest.
  if (whole) watch_below();
}

bool LibraryWatch::drain() {
  const bool signalled = receiver && !receiver->drain().empty();
  // A signal may mean a new sub-folder, whose own changes would go unseen until it is watched as
  // well.
  if (signalled && whole) watch_below();
  return signalled;
}

void LibraryWatch::watch_below() {
  if (!watcher || !folder) return;
  // A folder the watcher refuses stays in the set all the same, so it is not tried again on every change.
  for (const fs::path& below : folders_below(*folder)) {
    // The insert succeeds only for a folder not yet in the set, so the ones known already are not
    // handed to the watcher again.
    if (watched.insert(below).second) (void)watcher->watch(below);
  }
}

bool RoomKit::follow(const std::optional<KitProject>& project, const std::optional<std::string>& project_kit_id,
                     const KitLibrary* library) {
  // The pick is resolved before the key is built, so a change of choice or of the project's kit id
  // shows up in the key. With no project, no pick and a library at /kits the key is
  // "new|plain|/kits".
  const std::optional<std::string> pick = pick_with(project_kit_id);
  const std::string inputs = fmt::format("{}|{}|{}", project_part(project), pick.value_or("plain"),
                                         library ? path_text(library->root()) : std::string());
  bool changed = !key || *key != inputs;
  if (library) {
    const fs::path& folder = library->root();
    if (!watch) {
      watch.emplace();
      watch->watch(folder);
    }
    // Drained even when the key has changed already, so the waiting signals are used up by this
    // re-read and don't cause another on the next call.
    if (watch->drain()) changed = true;
    const bool watching_it = watch->folder && *watch->folder == folder;
    // The watch may still be on the parent from when the library folder didn't exist. Once it
    // does, the watch moves there and a re-read is forced, as files may have arrived before it.
    // The refused test stops a failing folder from forcing a re-read on every call.
    if (!watching_it && is_folder(folder) && watch->refused != folder) {
      watch->watch(folder);
      changed = true;
    }
  }
  if (!changed) return false;
  key = inputs;
  ++reads;
  kits = library ? kit_editor::rows(*library, project ? project->project : nullptr) : std::vector<kit_editor::KitRow>{};
  Shown now = shown_for(project, pick, library);
  // Compared here because the old state is replaced at the end, and the look below is still built
  // from the new one before it is moved away.
  const bool different = !shown || *shown != now;
  if (const auto* chosen = std::get_if<shown::Chosen>(&now.value)) {
    look = RoomLook::of(chosen->version);
  } else if (const auto* own = std::get_if<shown::Project>(&now.value); own && own->pinned) {
    look = RoomLook::of(*own->pinned);
  } else {
    look.reset();
  }
  shown = std::move(now);
  // Speaks for shown alone: the list of kits may have changed even when this is false.
  return different;
}

std::optional<std::string> RoomKit::pick_with(const std::optional<std::string>& project_kit_id) const {
  switch (choice.kind) {
    case KitChoice::Kind::none: return default_pick(std::nullopt, project_kit_id);
    // Passed on as text so that it overrides the project's kit id, which an unset choice lets
    // through.
    case KitChoice::Kind::plain: return default_pick("plain", project_kit_id);
    case KitChoice::Kind::named: return default_pick(choice.name, project_kit_id);
  }
  return std::nullopt;
}

std::optional<RolledKit> RoomKit::roll() {
  // Kept as well as returned, so describe can report the take's kit after the shown one moves on.
  // Before the first follow it is none.
  rolled = shown ? shown->rolled() : std::nullopt;
  return rolled;
}

std::string RoomKit::describe() const {
  const std::string pick = choice.kind == KitChoice::Kind::none    ? std::string("-")
                           : choice.kind == KitChoice::Kind::plain ? std::string("plain")
                                                                   : choice.name;
  std::string newest = "-";
  std::string id = "-";
  if (shown) {
    if (const auto* chosen = std::get_if<shown::Chosen>(&shown->value)) {
      newest = fmt::format("v{}", chosen->version.manifest.version);
    } else if (const auto* own = std::get_if<shown::Project>(&shown->value); own && own->newer) {
      newest = fmt::format("v{}", *own->newer);
    }
    // This is the kit a take would roll on now, while the rolled part further down is the one
    // fixed by the last roll.
    if (const auto would = shown->rolled()) id = would->id;
  }
  const std::optional<PrompterColours> colours = prompter_colours(*this);
  const std::string prompter = colours ? fmt::format("[{}]", PrompterColours::describe(*colours)) : "off";
  const std::string took =
      rolled ? fmt::format("\"{} v{}\"{}", rolled->name, rolled->version, rolled->from_project ? "(project)" : "")
             : std::string("-");
  std::string listed;
  for (const kit_editor::KitRow& row : kits) {
    if (!listed.empty()) listed += ", ";
    listed += fmt::format("{} v{}", row.name, row.version);
  }
  return fmt::format(
      "roomkit pick {} shown \"{}\" {} newest {} id {} live reads {} watching {} overlays {} drawn [{}] "
      "prompter-colours {} rolled {} landed {} kits [{}]",
      pick, shown ? shown->title() : std::string("Plain"), shown ? shown->kind() : std::string_view("plain"), newest,
      id, reads, watch && watch->folder ? "true" : "false", overlays ? "true" : "false", drawn.value_or("-"), prompter,
      took, debug_quoted(landed.value_or("-")), listed);
}

std::optional<std::string> default_pick(const std::optional<std::string>& choice,
                                        const std::optional<std::string>& project_kit_id) {
  if (choice) {
    // With a project kit id of "k1", "  plain " gives none, "   " gives "k1" and " Demo " gives
    // "Demo".
    const std::string_view text = trim_whitespace_and_newlines(*choice);
    if (text == "plain") return std::nullopt;
    if (!text.empty()) return std::string(text);
  }
  if (project_kit_id && !project_kit_id->empty()) return project_kit_id;
  return std::nullopt;
}

Shown shown_for(const std::optional<KitProject>& project, const std::optional<std::string>& pick,
                const KitLibrary* library) {
  // An open project decides alone: the pick is not looked at, even when the project has no kit.
  if (project && project->project) {
    const Project& open = *project->project;
    std::optional<KitRef> kit = KitRef::of(open.metadata);
    if (!kit) return Shown{shown::ProjectPlain{}};
    shown::Project own{std::move(*kit), std::nullopt, std::nullopt};
    // When the pinned copy can't be read the state is still the project's kit, so its name and
    // version show without a look.
    if (auto pinned = kits::pinned(open, project->folder)) own.pinned = std::move(pinned->second);
    if (library) {
      if (auto newer = kits::newer_version(open, *library)) own.newer = newer->second;
    }
    return Shown{std::move(own)};
  }
  if (!pick) return Shown{shown::Plain{}};
  if (library) {
    if (auto version = library->read(*pick, std::nullopt)) return Shown{shown::Chosen{std::move(*version)}};
  }
  // Reached both without a library and when the read fails; the pick is kept so the line can name
  // it.
  return Shown{shown::Missing{*pick}};
}

std::string token(const std::map<std::string, ParamValue>& tokens, std::string_view name) {
  const std::string key(name);
  const auto text_of = [](const ParamValue& value) -> std::string {
    if (const double* number = value.as_number()) return message_number_text(*number);
    if (const std::string* text = value.as_string()) return *text;
    if (const RGBA* colour = value.as_color()) return colour->hex();
    return {};
  };
  // A token the kit sets wins even when its kind has no text: it gives "" and the default is not
  // tried.
  if (const auto it = tokens.find(key); it != tokens.end()) return text_of(it->second);
  // Held in a local because the pointer returned by value is read on the next line.
  const Tokens defaults = default_tokens();
  if (const ParamValue* value = defaults.value(name)) return text_of(*value);
  return {};
}

std::optional<PrompterColours> prompter_colours(const RoomKit& kit) {
  if (!kit.look) return std::nullopt;
  const RoomLook& look = *kit.look;
  PrompterColours colours;
  colours.background = trimmed_hashes(look.background);
  colours.text = trimmed_hashes(look.text);
  colours.accent = trimmed_hashes(look.accent);
  for (const fs::path& file : look.font_files) colours.fontFiles.push_back(path_text(file));
  const std::string_view family = trim_whitespace_and_newlines(look.body_font);
  if (!family.empty()) colours.font = std::string(family);
  // Checked once the colours are filled in: if they don't parse, the whole set is dropped, fonts
  // included, and not passed on in part.
  if (!PrompterColours::rgb(colours)) return std::nullopt;
  return colours;
}

KitApplyRequest landing_request(const RolledKit& rolled, const KitLibrary& library) {
  const fs::path& folder = library.root();
  KitApplyRequest request;
  request.kit = rolled.id;
  // The version is named outright, so a newer one added during the recording doesn't replace the
  // one the take was rolled on.
  request.version = rolled.version;
  request.apply = true;
  request.author = "user";
  // The request takes the folder that holds the library root: /data/kits gives /data. A bare
  // relative name such as kits has no parent and is passed as it is.
  request.library = path_text(folder.has_parent_path() ? folder.parent_path() : folder);
  request.newProject = true;
  return request;
}

}  // namespace corvelin::app::record
