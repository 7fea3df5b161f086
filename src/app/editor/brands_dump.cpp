/*
 * Turns the state of the brands panel into one line of labelled text, in a fixed order. The
 * preview and export helpers each render one optional part, and describe_brands joins them with
 * the remaining fields.
 */
#include "app/editor/brands_dump.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/kit_editor/brands.h"
#include "app/kit_editor/brands_ui.h"
#include "app/timeline/quoted.h"
#include "core/kit/kit_tokens.h"

namespace corvelin::app::editor {
namespace {

using kit_editor::BrandsUi;

std::string preview_part(const BrandsUi& ui) {
  if (!ui.apply_preview) return "";
  // The outcome is either a list of lines or an error text: kit K with lines a and b gives "K [a;
  // b]", a failure "K error" and the reason.
  if (const auto* lines = std::get_if<std::vector<std::string>>(&ui.apply_preview->outcome))
    return fmt::format("{} [{}]", ui.apply_preview->kit, fmt::join(*lines, "; "));
  return fmt::format("{} error {}", ui.apply_preview->kit, std::get<std::string>(ui.apply_preview->outcome));
}

std::string export_part(const BrandsUi& ui) {
  if (!ui.export_sheet) return "";
  if (const auto* plan = std::get_if<KitExportResult>(&ui.export_sheet->plan))
    return fmt::format("{} v{} [{}]", ui.export_sheet->kit, plan->version, fmt::join(plan->font_lines(), "; "));
  return fmt::format("{} error {}", ui.export_sheet->kit, std::get<std::string>(ui.export_sheet->plan));
}

}  // namespace

std::string describe_brands(const BrandsUi& ui, const Tokens& overrides) {
  const std::string imported =
      ui.last_import ? fmt::format("{} {}", ui.last_import->outcome, ui.last_import->kit) : std::string();
  // A missing pick, deletion or draft prints "-", but a missing preview, export or import prints
  // nothing after its label. The set values come from the overrides, not from the panel.
  return fmt::format(
      "{} picked {} confirm-delete {} apply-preview {} export-plan {} imported {} note {} drafted {} graphics-here "
      "{} set [{}]",
      ui.rows_read ? kit_editor::describe_rows(ui.rows) : std::string("brands not read yet"), ui.open_row.value_or("-"),
      ui.pending_delete.value_or("-"), preview_part(ui), export_part(ui), imported,
      timeline::quoted(ui.message.value_or("")), ui.drafted ? ui.drafted->kit : std::string("-"),
      ui.graphics_here ? "open" : "closed", fmt::join(kit_editor::graphics_values(overrides), " "));
}

}  // namespace corvelin::app::editor
