// The kit sheet's text controls: the single-line fields, which keep what is typed and commit it on Enter
// or on leaving; the direction texts, which set their section on every edit; and the font picker's Enter
// and rows. The fields live in the Brands state by key, so their text and caret outlive each frame.

#include <memory>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/controls/press_guard.h"
#include "app/controls/switches.h"
#include "app/inspector/fonts.h"
#include "app/kit_editor/kit_section_reads.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "media/text/font_families.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

// The field of the key, made on its first draw; an idle field takes the value it is drawn with, a focused
// one keeps what is being typed. A direction text is only taken again when it differs beyond the blanks
// around it, which the kit does not keep.
std::shared_ptr<ui::TextField> kit_field_for(std::map<std::string, std::shared_ptr<ui::TextField>>& fields,
                                             const std::string& key, const std::string& value, bool multi_line) {
  std::shared_ptr<ui::TextField>& field = fields[key];
  if (!field) {
    field = std::make_shared<ui::TextField>(multi_line, value);
  } else if (multi_line ? kit_editor::area_refreshes(field->focused, field->buffer.text(), value)
                        : !field->focused && field->buffer.text() != value) {
    field->preedit = {};
    field->buffer.set_text(value);
  }
  return field;
}

// The field drawn in the shared sunken frame, its presses kept from the sheet behind it.
ui::AnyElement kit_framed(KitEditorHost& host, const std::string& mark, ui::TextFieldElement element) {
  return ui::AnyElement(controls::stops_left_presses(
      ui::div()
          .relative()
          .flex_1()
          .min_w(0)
          .text_size(12)
          .child(controls::named_mark(mark, host.marks()))
          .child(controls::sunken(std::move(element).border(1).padding_x(8).padding_y(6)))));
}

}  // namespace

ui::AnyElement KitEditorView::kit_input(const std::string& key, const std::string& value,
                                        const std::string& placeholder, ui::Window&, KitEditorHost& host) {
  const std::shared_ptr<ui::TextField> input = kit_field_for(brands.inputs, key, value, false);
  input->placeholder = placeholder;
  const KitReach reach = host.reach();
  ui::TextFieldElement element(input, [reach, input, key](const ui::FieldStep& step, ui::Window& window) {
    (void)reach.update([&](KitEditorView& v, KitEditorHost& h) {
      for (const ui::FieldEvent& event : step(*input, window)) {
        // Enter (with or without Control) and leaving commit; typing alone commits nothing.
        if (std::holds_alternative<ui::text_input::PressEnter>(event) ||
            std::holds_alternative<ui::text_input::Blur>(event)) {
          v.kit_commit(key, input->buffer.text(), h);
        }
      }
      h.notify();
    });
  });
  return kit_framed(host, fmt::format("kit-field-{}", key), std::move(element).h(30));
}

void KitEditorView::kit_commit(std::string_view field, std::string_view text, KitEditorHost& host) {
  if (!brands.sheet) return;
  kit_editor::commit_field(*brands.sheet, field, text);
  host.notify();
}

ui::AnyElement KitEditorView::kit_area(const std::string& heading, const std::string& value, ui::Window&,
                                       KitEditorHost& host) {
  const std::shared_ptr<ui::TextField> area = kit_field_for(brands.areas, heading, value, true);
  area->placeholder = std::string(kit_editor::direction_hint(heading));
  area->min_rows = 2;
  area->max_rows = 8;
  const KitReach reach = host.reach();
  ui::TextFieldElement element(area, [reach, area, heading](const ui::FieldStep& step, ui::Window& window) {
    (void)reach.update([&](KitEditorView& v, KitEditorHost& h) {
      for (const ui::FieldEvent& event : step(*area, window)) {
        if (std::holds_alternative<ui::text_input::Change>(event) ||
            std::holds_alternative<ui::text_input::Blur>(event)) {
          v.kit_direction_text(heading, area->buffer.text(), h);
        }
      }
      h.notify();
    });
  });
  return kit_framed(host, fmt::format("kit-field-direction:{}", heading), std::move(element));
}

void KitEditorView::kit_direction_text(std::string_view heading, std::string_view text, KitEditorHost& host) {
  if (!brands.sheet) return;
  const KitDraft draft = brands.sheet->current();
  const std::string current = draft.direction ? draft.direction->get(heading) : std::string();
  if (!kit_editor::direction_sets(current, text)) return;
  brands.sheet->set_direction(heading, text);
  host.notify();
}

void KitEditorView::kit_font_pick(std::string_view text, KitEditorHost& host) {
  if (!brands.font_pick || !brands.font_pick->families) return;
  const std::optional<std::string> best = inspector::fonts::best(*brands.font_pick->families, text);
  if (!best) return;
  const std::string role = brands.font_pick->role;
  brands.font_pick.reset();
  if (brands.sheet) brands.sheet->set_font(role, *best);
  host.notify();
}

void KitEditorView::kit_font_list(std::string_view role, std::string_view value, KitEditorHost& host) {
  const std::string picked_role(role);
  brands.font_pick.reset();
  if (brands.sheet) brands.sheet->set_font(picked_role, value);
  host.notify();
}

}  // namespace corvelin::app::kit_editor_view
