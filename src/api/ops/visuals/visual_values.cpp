/*
 * Checks the variable values a request gives against what the composition declares, and compares
 * the composition's shape with the canvas. read_variables only unpacks the JSON object;
 * checked_values then matches each entry to its declaration and splits the entries into values to
 * set and IDs to clear. The first bad entry refuses the whole set. A shape mismatch is no refusal,
 * only a warning text.
 */
#include "api/ops/visuals/visual_values.h"

#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/visuals/visual_store.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/model/project.h"

namespace corvelin::visuals {

Result<std::optional<GivenValues>, DecodeError> read_variables(const Obj& request) {
  const Json* raw = request.raw("variables");
  // An absent or null member gives an empty optional, whereas {} gives a present but empty map, so
  // callers can tell the two apart.
  if (!raw || raw->is_null()) return std::optional<GivenValues>{};
  const Object* object = raw->as_object();
  if (!object)
    return unexpected(DecodeError::create(fmt::format("{}: expected an object of variable values", "variables")));
  GivenValues values;
  // emplace keeps the first value if a key occurs twice.
  for (const auto& member : *object) values.emplace(member.key, member.value);
  return std::optional<GivenValues>(std::move(values));
}

Result<std::map<std::string, ParamValue>, ServiceError> checked_values(
    const std::vector<composition::VariableDecl>& declarations, const GivenValues& given,
    std::vector<std::string>& cleared) {
  std::map<std::string, ParamValue> checked;
  if (declarations.empty()) {
    if (given.empty()) return checked;
    return unexpected(bad(
        fmt::format("The composition declares no variables, so {} can't be set (data-composition-variables on <html>).",
                    given.begin()->first)));
  }
  // The map is sorted, so with several bad entries the one with the lowest ID is reported. IDs may
  // already have been added to cleared by then, so use that list only after success.
  for (const auto& [id, value] : given) {
    const auto declaration = std::find_if(declarations.begin(), declarations.end(),
                                          [&](const composition::VariableDecl& d) { return d.id == id; });
    if (declaration == declarations.end()) {
      std::vector<std::string_view> ids;
      for (const composition::VariableDecl& d : declarations) ids.push_back(d.id);
      return unexpected(
          bad(fmt::format("The composition has no variable {}. It declares: {}.", id, fmt::join(ids, ", "))));
    }
    // Comes after the declaration lookup, so clearing an undeclared variable is refused as well.
    if (value.is_null()) {
      cleared.push_back(id);
      continue;
    }
    // Stays empty for arrays, objects and numbers that have no double form, which all end in the
    // one refusal below.
    std::optional<ParamValue> candidate;
    if (const auto* text = value.as_string()) {
      candidate = ParamValue::string(*text);
    } else if (const bool* flag = value.as_bool()) {
      candidate = ParamValue::boolean(*flag);
    } else if (const Num* number = value.as_num()) {
      if (const std::optional<double> d = number->as_f64()) candidate = ParamValue::number(*d);
    }
    if (!candidate) return unexpected(bad(fmt::format("{}: a value is text, a number or true/false.", id)));
    auto accepted = declaration->check(*candidate);
    if (!accepted) return unexpected(bad(std::move(accepted.error())));
    // Stores what the declaration's check returned, not the raw candidate.
    checked.insert_or_assign(id, std::move(*accepted));
  }
  return checked;
}

std::vector<std::string> canvas_warnings(const composition::CompositionInfo& info, const Project& project) {
  const auto width = static_cast<double>(project.settings.width);
  const auto height = static_cast<double>(project.settings.height);
  // One missing side is enough. Returning here also keeps the division below from reading an empty
  // optional.
  if (!info.width || !info.height) {
    return {
        fmt::format("The composition's root has no data-width and data-height: it's taken as 1920x1080. The canvas "
                    "is {}x{}.",
                    shortest_double_text(width), shortest_double_text(height))};
  }
  // Compares proportions, not sizes: 1920x1080 on a 1280x720 canvas differs by 0 and passes, while
  // 1080x1920 gives |0.5625 - 1.7778| = 1.2153 and warns. The tolerance lets near matches through,
  // such as 1366x768, which is off by about 0.001.
  if (std::abs(*info.width / *info.height - width / height) > 0.01) {
    return {fmt::format(
        "The composition is {}x{} and the canvas {}x{}: it's fitted inside, with clear bars. Author it at the canvas's "
        "shape.",
        shortest_double_text(*info.width), shortest_double_text(*info.height), shortest_double_text(width),
        shortest_double_text(height))};
  }
  return {};
}

}  // namespace corvelin::visuals
