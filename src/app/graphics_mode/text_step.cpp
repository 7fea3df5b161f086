/*
 * Turns words typed over a graphic's field into an edit batch by asking the inspector's own change
 * function: its refusal comes back as the error, its label and commands as the batch.
 */
#include "app/graphics_mode/text_step.h"

#include "app/inspector/edit/edit_change.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::graphics_mode {

std::optional<Result<EditBatch, std::string>> text_step(const Project& project, std::string_view clip,
                                                        const TextTarget& target, std::string_view before,
                                                        const std::optional<std::string>& after) {
  // Trimming serves the comparison alone: clearing "Plan" to an empty string still differs, so it
  // goes on to the inspector to decide.
  if (!after || trim_whitespace_and_newlines(*after) == trim_whitespace_and_newlines(before)) return std::nullopt;
  const inspector::TemplateControl control =
      std::visit([](const auto& place) { return inspector::TemplateControl{place}; }, target.value);
  auto changed =
      inspector::edit::change(project, inspector::Targets::clip(std::string(clip)),
                              inspector::Field::template_control(control), inspector::FieldInput::text(*after));
  if (!changed) return Result<EditBatch, std::string>(unexpected(std::move(changed.error())));
  auto* apply = std::get_if<inspector::Change::Apply>(&changed->value);
  // Any other kind of change gives no batch, so the caller treats it like unchanged words.
  if (!apply) return std::nullopt;
  return Result<EditBatch, std::string>(
      EditBatch::create(std::move(apply->edit.label), std::move(apply->edit.commands)));
}

}  // namespace corvelin::app::graphics_mode
