/*
 * Turns an inspector control into an edit by filling in an UpdateGraphicRequest and passing it to
 * graphics::update_commands for the label and commands. For template_change, the placed template
 * is found first, then RequestFiller reads the value or rewrites a list and says whether there is
 * anything to ask for. template_kit_follow skips that lookup and fills in what stands for the kit.
 * Refusals travel up to the caller as sentences, and the project is only read.
 */
#include "app/inspector/template_change.h"

#include <utility>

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

// The pointer returned points into `t`, so it is good only while the template lives.
Result<const TemplateField*, std::string> field_at(const GraphicTemplate& t, std::uint8_t index) {
  if (index >= t.fields.size()) return unexpected(fmt::format("The {} has no field there.", to_lower(t.name)));
  return &t.fields[index];
}

// A list field's entries as the clip shows them, with the field they belong to.
struct ListField {
  const TemplateField* field = nullptr;
  std::vector<std::string> entries;
};

// The clip must hold a GraphicContent, or std::get throws; template_change passes the one
// placed_template found. The entries are copied, so callers can change them without touching the
// clip.
Result<ListField, std::string> list_of(const GraphicTemplate& t, const Clip& clip, std::uint8_t index) {
  const TemplateField* field = TRY(field_at(t, index));
  const auto& props = std::get<GraphicContent>(clip.content.value).props;
  const auto value = t.field_value(field->id, props);
  const std::vector<std::string>* entries = value ? value->as_list() : nullptr;
  if (!entries || field->kind != FieldKind::list) return unexpected(fmt::format("{} isn't a list.", field->label));
  return ListField{field, *entries};
}

Object one_field(const std::string& key, Json value) {
  std::vector<Member> members;
  members.push_back(Member{key, std::move(value)});
  return Object::from_members(std::move(members));
}

// The whole list written back under its field's key.
Object list_fields(const ListField& list) {
  Array out;
  out.reserve(list.entries.size());
  for (const std::string& entry : list.entries) out.emplace_back(entry);
  return one_field(list.field->id, Json(std::move(out)));
}

Result<timeline::Edit, std::string> built(const Project& project, const UpdateGraphicRequest& request) {
  auto change = graphics::update_commands(project, request);
  if (!change) return unexpected(std::move(change.error().message));
  return timeline::Edit{std::move(change->label), std::move(change->commands)};
}

// Fills in the one part of the request the control changes; an empty edit when there is nothing to do.
struct RequestFiller {
  const GraphicTemplate& t;
  const Clip& clip;
  const FieldInput& value;
  UpdateGraphicRequest& request;

  using Filled = Result<bool, std::string>;  // false: nothing to do

  Filled operator()(const TemplateControl::Field& c) const {
    const TemplateField* field = TRY(field_at(t, c.field));
    request.fields = one_field(field->id, Json(TRY(text(value))));
    return true;
  }
  // Refusals come in order: not a list, not text, no such item. The last must stay ahead of
  // `list.entries[c.item]`, which checks no bounds itself.
  Filled operator()(const TemplateControl::Item& c) const {
    ListField list = TRY(list_of(t, clip, c.field));
    const std::string words = TRY(text(value));
    if (c.item >= list.entries.size()) return unexpected(std::string("That item isn't there any more."));
    list.entries[c.item] = std::string(trim_whitespace_and_newlines(words));
    request.fields = list_fields(list);
    return true;
  }
  // The value isn't read and no count is checked: a sixth step joins a list of five here, and the
  // service refuses it.
  Filled operator()(const TemplateControl::AddItem& c) const {
    ListField list = TRY(list_of(t, clip, c.field));
    list.entries.push_back(new_item_words(list.field->label));
    request.fields = list_fields(list);
    return true;
  }
  // An index past the end erases nothing but still returns true, so the unchanged list goes to the
  // service, which names the edit.
  Filled operator()(const TemplateControl::RemoveItem& c) const {
    ListField list = TRY(list_of(t, clip, c.field));
    if (c.item < list.entries.size()) list.entries.erase(list.entries.begin() + c.item);
    request.fields = list_fields(list);
    return true;
  }
  Filled operator()(const TemplateControl::MoveItem& c) const {
    ListField list = TRY(list_of(t, clip, c.field));
    const std::size_t from = c.item;
    if (from >= list.entries.size() || (c.up && from == 0)) return false;
    // With four entries, item 3 down makes `to` 4, which the next check stops; item 1 up makes it
    // 0 and swaps the first two. Item 0 up has already returned, so the unsigned subtraction can't
    // wrap.
    const std::size_t to = c.up ? from - 1 : from + 1;
    if (to >= list.entries.size()) return false;
    std::swap(list.entries[from], list.entries[to]);
    request.fields = list_fields(list);
    return true;
  }
  Filled operator()(const TemplateControl::Style& c) const {
    std::string words = TRY(text(value));
    // A blank slot follows the kit again; anything else is kept as typed.
    Json slot = trim_whitespace_and_newlines(words).empty() ? Json(nullptr) : Json(std::move(words));
    request.style = one_field(std::string(word_of(c.slot)), std::move(slot));
    return true;
  }
  Filled operator()(const TemplateControl::MotionIn&) const {
    request.motionIn = TRY(text(value));
    return true;
  }
  Filled operator()(const TemplateControl::MotionOut&) const {
    request.motionOut = TRY(text(value));
    return true;
  }
  // Only finiteness is checked here. The range is the service's to refuse, so 1e300 gets as far as
  // `built`.
  Filled operator()(const TemplateControl::Speed&) const {
    request.speed = Json(TRY(finite_number(value)));
    return true;
  }
  Filled operator()(const TemplateControl::Length&) const {
    request.length = Time::from_seconds(TRY(finite_number(value)));
    return true;
  }
};

}  // namespace

Result<timeline::Edit, std::string> template_change(const Project& project, const std::vector<std::string>& clips,
                                                    const TemplateControl& control, const FieldInput& value) {
  if (clips.empty()) return timeline::Edit{};
  const auto placed = graphics::placed_template(project, clips.front());
  if (!placed) return unexpected(std::string("That isn't a graphic from a template."));

  UpdateGraphicRequest request;
  request.clip = clips.front();
  request.author = "user";
  // The filler holds `request` by reference, so the visit writes into the local above. `placed`
  // has the clip first and the template second, the reverse of the filler's order.
  const bool filled = TRY(std::visit(RequestFiller{*placed->second, *placed->first, value, request}, control.value));
  if (!filled) return timeline::Edit{};
  return built(project, request);
}

// No template is looked up here, so the service refuses a clip without one in its own words. Null
// puts a slot or the speed back, while the moves take the word "kit"; both moves share one request
// and so make one edit.
Result<timeline::Edit, std::string> template_kit_follow(const Project& project, const std::vector<std::string>& clips,
                                                        const KitProp& prop) {
  if (clips.empty()) return timeline::Edit{};
  UpdateGraphicRequest request;
  request.clip = clips.front();
  switch (prop.word) {
    case KitProp::Template: request.style = one_field(std::string(word_of(prop.slot)), Json(nullptr)); break;
    case KitProp::TemplateMotion:
      request.motionIn = "kit";
      request.motionOut = "kit";
      break;
    case KitProp::TemplateSpeed: request.speed = Json(nullptr); break;
    default: return timeline::Edit{};
  }
  timeline::Edit edit = TRY(built(project, request));
  // The service names the step by what it changed; with nothing changed, or for the speed, the step is
  // named for the property put back on the kit.
  if (prop.word == KitProp::TemplateSpeed || edit.commands.empty()) edit.label = std::string(prop.step());
  return edit;
}

// One final s comes off, and only when something is left before it. Lower-casing runs first, so a
// capital S at the end goes too.
std::string new_item_words(std::string_view label) {
  std::string word = to_lower(trim_whitespace_and_newlines(label));
  if (word.size() > 1 && word.ends_with('s')) word.pop_back();
  return fmt::format("New {}", word);
}

}  // namespace corvelin::app::inspector::edit
