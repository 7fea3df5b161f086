#include "app/inspector/template_change.h"

#include <fmt/format.h>

#include "api/ops/graphics/graphic_updates.h"
#include "app/inspector/value_readers.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/json/json.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::inspector::edit {
namespace {

using graphic_templates::FieldKind;
using graphic_templates::GraphicTemplate;
using graphic_templates::TemplateField;

Result<const TemplateField*, std::string> field_at(const GraphicTemplate& t, std::uint8_t index) {
  if (index >= t.fields.size()) return unexpected(fmt::format("The {} has no field there.", to_lower(t.name)));
  return &t.fields[index];
}

// The entries of a list field as the clip shows them.
Result<std::vector<std::string>, std::string> list_of(const GraphicTemplate& t, const Clip& clip, std::uint8_t index) {
  const TemplateField* field = TRY(field_at(t, index));
  const auto& props = std::get<GraphicContent>(clip.content.value).props;
  const auto value = t.field_value(field->id, props);
  const std::vector<std::string>* entries = value ? value->as_list() : nullptr;
  if (!entries || field->kind != FieldKind::list) return unexpected(fmt::format("{} isn't a list.", field->label));
  return *entries;
}

Object one_field(const std::string& key, Json value) {
  std::vector<Member> members;
  members.push_back(Member{key, std::move(value)});
  return Object::from_members(std::move(members));
}

Json list_json(const std::vector<std::string>& entries) {
  Array out;
  out.reserve(entries.size());
  for (const std::string& entry : entries) out.emplace_back(entry);
  return Json(std::move(out));
}

}  // namespace

Result<timeline::Edit, std::string> template_change(const Project& project, const std::vector<std::string>& clips,
                                                    const TemplateControl& control, const FieldInput& value) {
  if (clips.empty()) return timeline::Edit{};
  const auto placed = graphics::placed_template(project, clips.front());
  if (!placed) return unexpected(std::string("That isn't a graphic from a template."));
  const Clip& clip = *placed->first;
  const GraphicTemplate& t = *placed->second;

  UpdateGraphicRequest request;
  request.clip = clips.front();
  request.author = "user";
  if (const auto* field = std::get_if<TemplateControl::Field>(&control.value)) {
    const TemplateField* f = TRY(field_at(t, field->field));
    std::string words = TRY(text(value));
    request.fields = one_field(f->id, Json(std::move(words)));
  } else {
    const auto& item = std::get<TemplateControl::Item>(control.value);
    std::vector<std::string> entries = TRY(list_of(t, clip, item.field));
    const std::string words = TRY(text(value));
    if (item.item >= entries.size()) return unexpected(std::string("That item isn't there any more."));
    entries[item.item] = std::string(trim_whitespace_and_newlines(words));
    request.fields = one_field(t.fields[item.field].id, list_json(entries));
  }

  auto built = graphics::update_commands(project, request);
  if (!built) return unexpected(std::move(built.error().message));
  return timeline::Edit{std::move(built->label), std::move(built->commands)};
}

}  // namespace corvelin::app::inspector::edit
