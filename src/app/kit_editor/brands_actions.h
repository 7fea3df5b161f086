#pragma once
// What the Brands tab's buttons do, apart from any window: each takes the tab's state and the kit library
// (or the open project's engine service), does its one thing synchronously, and leaves its outcome in the
// state, the Brands message included; every change to the library makes the rows stale. The slow steps
// (import, export, draft) are split into the work done off the UI thread and the step that takes its result
// back. Log lines go to standard error as "corvelin-app: brands: {}".

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_apply_plan.h"
#include "api/kits/kit_export.h"
#include "api/kits/kit_import.h"
#include "api/ops/kit_draft_ops.h"
#include "app/kit_editor/brands_ui.h"
#include "core/result.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin {
class EngineService;
class KitLibrary;
struct Project;
}  // namespace corvelin

namespace corvelin::app::kit_editor {

// Opens the kit library the Brands tab works on; none when it can't be opened.
using LibraryOpener = std::function<std::optional<KitLibrary>()>;
// The standard library, as a request without a library of its own names it.
std::optional<KitLibrary> standard_library();

// Reads the rows when the open project's kit reference or the generation changed since the last read (an
// unreachable library gives no rows); true when it read.
bool refresh_rows(BrandsUi& ui, const Project* project, const LibraryOpener& open);

// Logs the text and makes it the Brands message.
void brands_say(BrandsUi& ui, std::string_view text);

// A row click: opens the kit's row, or closes it when it is the open one; the confirmation and the preview go.
void click_row(BrandsUi& ui, std::string_view kit);

// The Apply preview and the real apply, through the open project's engine service as the person; the
// outcome sentence of a real apply is returned for the timeline's status line.
void preview_apply(BrandsUi& ui, EngineService& service, std::string_view kit);
std::string apply_kit(BrandsUi& ui, EngineService& service, std::string_view kit);

void duplicate_kit(BrandsUi& ui, const KitLibrary& library, std::string_view kit);
void edit_kit(BrandsUi& ui, const KitLibrary& library, std::string_view kit, const Project* project);
void toggle_export(BrandsUi& ui, const KitLibrary& library, std::string_view kit);
// New kit: the sheet on an unsaved kit; the message says so when there is no library.
void new_kit(BrandsUi& ui, const KitLibrary* library);
// The two-step delete: the first call asks, the second moves the kit to the Trash.
void delete_step(BrandsUi& ui, const KitLibrary& library, std::string_view kit);

// The plan of one "Graphics here" chip (a value, or none to follow the kit again); none when it has
// nothing to apply (the refusal is the message).
std::optional<kits::GraphicsOverridePlan> graphics_here_plan(BrandsUi& ui, const Project& project, std::string_view key,
                                                             const std::optional<ParamValue>& value);

// "newKit", "newerVersion", "alreadyHere", "older", "differs".
std::string_view import_outcome_word(KitImportOutcome outcome);

using ImportResults = std::vector<Result<KitImportResult, ServiceError>>;
// Off the UI thread: every file in order, compared with the library's kit of the same id.
ImportResults import_files(const KitLibrary& library, const std::vector<std::filesystem::path>& paths);
// Back on it: each result in order, then one message of them all.
void imported(BrandsUi& ui, const ImportResults& results);

// The sentence an export ends with; a success closes the sheet.
void exported(BrandsUi& ui, const Result<KitExportResult, ServiceError>& result);

// The drafted kit's name: "{title} kit" for the project's title (its name without one), trimmed, as the
// library frees it.
std::string draft_name(const KitLibrary& library, const Project& project);
void drafted(BrandsUi& ui, const Result<KitDraftResult, ServiceError>& result);

// A graphic template's poster drawn in the kit's style, off the UI thread: the still at 480 × 270 with every
// field at its template default, written as a PNG at `poster`; the renderer's sentence when it fails.
struct PosterDrawing {
  std::string composition;  // the template's HTML
  std::filesystem::path poster;
  std::filesystem::path scratch;  // the renderer's work files
  std::shared_ptr<const kit_style::KitStyle> style;
  double seconds = 0;  // the template's length
};
std::optional<std::string> draw_poster(const PosterDrawing& drawing);

}  // namespace corvelin::app::kit_editor
