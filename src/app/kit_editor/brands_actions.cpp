/*
 * Turns calls to the kit library and the engine service into changes of one shared BrandsUi, which
 * holds the message, the open row, the sheets and the key of the rows last read. Failures come
 * back as Result values and end as text in that state, mostly through say, which logs them too.
 * Steps that may have altered the library finish with library_changed, so the next refresh_rows
 * meets a different key and reads again. import_files and draw_poster take no BrandsUi and so can
 * run on another thread; imported, exported and drafted clear the busy or drafting flag first and
 * then store what came back.
 */
#include "app/kit_editor/brands_actions.h"

#include <cstdio>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/kits/kit_library.h"
#include "api/kits/kit_manage.h"
#include "api/ops/kit_apply_ops.h"
#include "api/service/call_context.h"
#include "app/kit_editor/brands.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "media/graphics_cache/web_view_graphic.h"

namespace corvelin::app::kit_editor {
namespace {

// One write, so lines of other threads never cut into it.
void say_line(std::string_view text) { std::fputs(fmt::format("corvelin-app: brands: {}\n", text).c_str(), stderr); }

void say(BrandsUi& ui, std::string text) {
  // Logged first, because the next line moves the text away.
  say_line(text);
  ui.message = std::move(text);
}

// The preview and the real apply go through the same operation, so both meet the same checks; only
// a real apply sets the flag and names an author.
Result<KitApplyResult, ServiceError> run_apply(EngineService& service, std::string_view kit, bool apply) {
  KitApplyRequest request;
  request.kit = std::string(kit);
  if (apply) {
    request.apply = true;
    request.author = "user";
  }
  return kit_apply_ops::kit_apply(service, request, CallContext::create("user"));
}

// The text is compared as it stands, without parsing, so any change in it counts. No project and a
// project without a kit entry both give nullopt, so going from one to the other does not by itself
// make the key new.
std::optional<std::string> kit_ref_text(const Project* project) {
  if (!project) return std::nullopt;
  const auto found = project->metadata.find(std::string(kKitMetadataKey));
  if (found == project->metadata.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<KitLibrary> standard_library() {
  // The reason for a failed open is dropped here; callers see only that there is no library.
  auto library = KitLibrary::for_request(std::nullopt);
  if (!library) return std::nullopt;
  return std::move(*library);
}

// Can be called every frame: as long as the key is the same it returns before opening anything.
// With no key stored the comparison is always unequal, which is what makes the first call read.
bool refresh_rows(BrandsUi& ui, const Project* project, const LibraryOpener& open) {
  const RowsKey key{kit_ref_text(project), ui.rows_generation};
  if (ui.rows_key == key) return false;
  // An empty std::function would throw when called, so it is treated like a library that can't be
  // opened.
  const std::optional<KitLibrary> library = open ? open() : std::nullopt;
  ui.rows = library ? rows(*library, project) : std::vector<KitRow>{};
  ui.rows_read = true;
  // Stored after a failed open as well, so an unreachable library is not tried again until the key
  // changes.
  ui.rows_key = key;
  return true;
}

void brands_say(BrandsUi& ui, std::string_view text) { say(ui, std::string(text)); }

void click_row(BrandsUi& ui, std::string_view kit) {
  if (ui.open_row == kit) {
    ui.open_row.reset();
  } else {
    ui.open_row = std::string(kit);
  }
  // Cleared whichever way the row went. A question left standing would let the next delete_step on
  // that kit delete without asking again.
  ui.pending_delete.reset();
  ui.apply_preview.reset();
}

// The outcome holds either a sentence (the refusal) or a list of changes, and the reader tells
// them apart by type. The Brands message is left alone.
void preview_apply(BrandsUi& ui, EngineService& service, std::string_view kit) {
  auto result = run_apply(service, kit, false);
  ApplyPreview preview{std::string(kit), std::string()};
  if (!result) {
    preview.outcome = result.error().message;
  } else if (result->changes.empty()) {
    // Gives the list one line, so a successful preview is never an empty list.
    preview.outcome = std::vector<std::string>{"nothing: the project has all of it already"};
  } else {
    preview.outcome = std::move(result->changes);
  }
  ui.apply_preview = std::move(preview);
}

// A refusal takes the same path as a success: the preview goes, the sentence becomes the message
// and the return value, and the rows are read again.
std::string apply_kit(BrandsUi& ui, EngineService& service, std::string_view kit) {
  auto result = run_apply(service, kit, true);
  std::string outcome = result ? fmt::format("Applied kit {} v{}: \"{}\". Undo takes it back.", result->name,
                                             result->version, result->label)
                               : result.error().message;
  ui.apply_preview.reset();
  say(ui, outcome);
  ui.library_changed();
  return outcome;
}

void duplicate_kit(BrandsUi& ui, const KitLibrary& library, std::string_view kit) {
  const auto manifest = library.manifest(kit);
  // A kit without a manifest is not turned away here; new_kit gets the same id and its error
  // becomes the message. With "Acme" and "Acme 2" in the library, a copy of "Acme" is named "Acme
  // 3".
  const std::string name = library.free_name(manifest ? manifest->name : std::string());
  auto made = kits::new_kit(library, name, std::string(kit), KitEdit{}, false);
  if (!made) {
    say(ui, made.error().message);
  } else {
    say(ui, fmt::format("Duplicated as {} ({}) v1.", made->name, made->kit));
    // Only a copy that was made takes over the open row; after a refusal the row stays where it
    // was.
    ui.open_row = made->kit;
  }
  ui.library_changed();
}

void edit_kit(BrandsUi& ui, const KitLibrary& library, std::string_view kit, const Project* project) {
  auto opened = KitEditor::open(library, kit, project);
  // Returns before the sheet is touched, so an editor that is already open survives a failed open.
  if (!opened) {
    say(ui, opened.error());
    return;
  }
  std::fputs(fmt::format("corvelin-app: kit editor: {}\n", kit).c_str(), stderr);
  ui.sheet = std::move(*opened);
  // The inputs belong to the sheet just replaced; kept, they would carry over to the new one.
  ui.inputs.clear();
}

void toggle_export(BrandsUi& ui, const KitLibrary& library, std::string_view kit) {
  // These two go before the toggle is decided, so closing the sheet clears them as well.
  ui.pending_delete.reset();
  ui.apply_preview.reset();
  // The kit is compared too: a click on another kit's export replaces the sheet instead of closing
  // it.
  if (ui.export_sheet && ui.export_sheet->kit == kit) {
    ui.export_sheet.reset();
    return;
  }
  auto plan = kits::export_plan(library, kit, std::nullopt);
  if (!plan) {
    // A failed plan still opens the sheet, with the error text in the plan's place; the Brands
    // message does not change.
    ui.export_sheet = ExportSheet{std::string(kit), plan.error().message};
    return;
  }
  say_line(fmt::format("export plan {}", one_line(plan->readable_text(), " | ")));
  ui.export_sheet = ExportSheet{std::string(kit), std::move(*plan)};
}

void new_kit(BrandsUi& ui, const KitLibrary* library) {
  if (!library) {
    brands_say(ui, kLibraryUnreachable);
    return;
  }
  // The editor model names the kit and writes its own log line.
  ui.sheet = KitEditor::create(*library);
  ui.inputs.clear();
}

// pending_delete holds the kit being asked about, so calls for a, b, b only move the question from
// a to b and then delete b. The kit argument is still read after pending_delete is reset, so it
// must not be a view into that string.
void delete_step(BrandsUi& ui, const KitLibrary& library, std::string_view kit) {
  if (ui.pending_delete != kit) {
    ui.pending_delete = std::string(kit);
    return;
  }
  // Reset before the attempt, so a refused delete has to be asked for again.
  ui.pending_delete.reset();
  auto deleted = kits::delete_kit(library, kit, true);
  if (deleted) {
    say(ui, one_line(deleted->readable_text(), " "));
    ui.open_row.reset();
  } else {
    say(ui, deleted.error().message);
  }
  ui.library_changed();
}

// Only plans; running the commands is left to the caller. Nullopt covers two cases: a refusal,
// which sets the message, and a plan without commands, which says nothing.
std::optional<kits::GraphicsOverridePlan> graphics_here_plan(BrandsUi& ui, const Project& project, std::string_view key,
                                                             const std::optional<ParamValue>& value) {
  auto plan = kits::graphics_override_plan(project, key, value);
  if (!plan) {
    say(ui, plan.error().message);
    return std::nullopt;
  }
  if (plan->commands.empty()) return std::nullopt;
  say_line(fmt::format("{} in this project", plan->label));
  return std::move(*plan);
}

std::string_view import_outcome_word(KitImportOutcome outcome) {
  switch (outcome) {
    case KitImportOutcome::NewKit: return "newKit";
    case KitImportOutcome::NewVersion: return "newerVersion";
    case KitImportOutcome::AlreadyThere: return "alreadyHere";
    case KitImportOutcome::LibraryNewer: return "older";
    case KitImportOutcome::Diverged: return "differs";
  }
  // Reached only by a value that none of the cases names.
  return "newKit";
}

// Gives one result per path, at the same index; a refused file does not stop the ones after it.
ImportResults import_files(const KitLibrary& library, const std::vector<std::filesystem::path>& paths) {
  ImportResults results;
  results.reserve(paths.size());
  for (const std::filesystem::path& path : paths) results.push_back(kits::import_kit(library, path, false));
  return results;
}

// last_import follows the last result of any kind, while open_row follows the last one that
// succeeded. A good file and then a bad one leave last_import as "refused" and the good kit's row
// open.
void imported(BrandsUi& ui, const ImportResults& results) {
  ui.busy = false;
  std::vector<std::string> said;
  for (const auto& result : results) {
    if (!result) {
      ui.last_import = LastImport{"refused", "-"};
      said.push_back(result.error().message);
      continue;
    }
    const std::string text = result->readable_text();
    const std::string_view word = import_outcome_word(result->outcome);
    say_line(fmt::format("import {} {}", word, one_line(text, " | ")));
    ui.last_import = LastImport{std::string(word), result->kit};
    ui.open_row = result->kit;
    // Only the first line goes into the message. Without a newline find gives npos, and substr
    // then takes the whole text.
    std::string_view first = std::string_view(text).substr(0, text.find('\n'));
    // Lines that end in "\r\n" would otherwise leave the "\r" in the message.
    if (first.ends_with('\r')) first.remove_suffix(1);
    said.emplace_back(first);
  }
  // With no results the earlier message stays.
  if (!results.empty()) say(ui, fmt::format("{}", fmt::join(said, " ")));
  ui.library_changed();
}

// A failure returns before the sheet is reset, so it stays open. Exporting leaves the library as
// it was, so the rows are not made stale.
void exported(BrandsUi& ui, const Result<KitExportResult, ServiceError>& result) {
  ui.busy = false;
  if (!result) {
    say(ui, result.error().message);
    return;
  }
  ui.export_sheet.reset();
  say(ui, fmt::format("Exported {} v{} to {} ({}).", result->name, result->version, result->path.value_or(""),
                      kits::size_words(result->bytes)));
}

std::string draft_name(const KitLibrary& library, const Project& project) {
  const auto title = project.metadata.find("sv.title");
  // Only a view into the project's own text; it is used up before the function returns. "  Launch
  // " becomes "Launch kit", or "Launch kit 2" when that name is taken.
  const std::string_view named = title != project.metadata.end() ? std::string_view(title->second) : project.name;
  return library.free_name(fmt::format("{} kit", trim_whitespace_and_newlines(named)));
}

// A failed draft leaves the earlier open row and the earlier drafted kit in place.
void drafted(BrandsUi& ui, const Result<KitDraftResult, ServiceError>& result) {
  ui.drafting = false;
  if (!result) {
    say(ui, result.error().message);
  } else {
    say_line(one_line(result->readable_text(), " | "));
    ui.open_row = result->kit;
    ui.drafted = Drafted{result->kit, result->name};
    say(ui, fmt::format("Drafted {} v1 from this project: colours from {} frames and a measured direction. Nothing "
                        "was applied.",
                        result->name, result->frames));
  }
  ui.library_changed();
}

// A returned string means failure and nullopt means the poster was drawn. The style is lent as a
// raw pointer, which the drawing's shared_ptr keeps alive for the whole call.
std::optional<std::string> draw_poster(const PosterDrawing& drawing) {
  auto drawn = graphics_cache::still_png(drawing.composition, "{}", drawing.style.get(), 480, 270, drawing.seconds,
                                         drawing.scratch, drawing.poster);
  if (!drawn) return std::move(drawn.error());
  return std::nullopt;
}

}  // namespace corvelin::app::kit_editor
