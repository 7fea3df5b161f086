/*
 * Finds the text that a template graphic currently shows in one field, or in one item of a list
 * field, with the character limit for editing it. The clip leads to its template, the target to a
 * field of that template, and the kind of value decides how it is written. Whatever can't be
 * edited as text gives none.
 */
#include "app/graphics_mode/field_text.h"

#include <fmt/format.h>

#include "api/ops/graphics/graphic_updates.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/model/project.h"

namespace corvelin::app::graphics_mode {
namespace {

constexpr std::uint64_t kTextLimit = 200;
constexpr std::uint64_t kNumberLimit = 12;
// More places than this cannot be written; such a field is left to the inspector.
constexpr std::uint64_t kMostDecimals = 65'535;

}  // namespace

std::optional<FieldText> field_text(const Project& project, std::string_view clip, const TextTarget& target) {
  const auto placed = graphics::placed_template(project, std::string(clip));
  if (!placed) return std::nullopt;
  const auto& t = *placed->second;
  const std::uint8_t index = target.field_index();
  if (index >= t.fields.size()) return std::nullopt;
  const auto& field = t.fields[index];
  // `std::get` throws for any other content, so this relies on `placed_template` having found a
  // graphic clip.
  const auto value = t.field_value(field.id, std::get<GraphicContent>(placed->first->content.value).props);
  if (!value) return std::nullopt;
  const std::uint64_t text_limit = field.max_length.value_or(kTextLimit);
  // Items are settled first: an item target on a text or number field ends here with none and
  // never falls through to the field's own value.
  if (const auto* item = std::get_if<TextTarget::Item>(&target.value)) {
    const auto* entries = value->as_list();
    if (!entries || item->item >= entries->size()) return std::nullopt;
    return FieldText{(*entries)[item->item], text_limit};
  }
  if (const auto* words = value->as_text()) return FieldText{*words, text_limit};
  if (const auto* number = value->as_number()) {
    if (field.decimals > kMostDecimals) return std::nullopt;
    // With one decimal 3 is written "3.0", with none "3". The check above keeps the cast to `int`
    // within range.
    return FieldText{fmt::format("{:.{}f}", *number, static_cast<int>(field.decimals)), kNumberLimit};
  }
  return std::nullopt;
}

}  // namespace corvelin::app::graphics_mode
