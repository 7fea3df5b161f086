#include "api/schema/schema_validator.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "api/schema/closest_name.h"
#include "api/schema/command_case.h"
#include "api/schema/command_schema.h"
#include "api/schema/schema_builder.h"

namespace corvelin::command_schema {
namespace {

std::string prefix(std::string_view path) { return path.empty() ? std::string() : fmt::format("{}: ", path); }

std::string member_path(std::string_view path, std::string_view name) {
  return path.empty() ? std::string(name) : fmt::format("{}.{}", path, name);
}

const JSONValue* member(const JSONObject& object, std::string_view key) { return object.find(key); }

// A definition, else a patch model, by name.
const JSONValue* definition(std::string_view name) {
  if (const JSONValue* found = definitions().find(name)) return found;
  return patch_models().find(name);
}

std::string without_defs_prefix(std::string_view ref) {
  constexpr std::string_view kDefs = "#/$defs/";
  std::string out;
  out.reserve(ref.size());
  for (std::size_t i = 0; i < ref.size();) {
    if (ref.substr(i).starts_with(kDefs)) {
      i += kDefs.size();
    } else {
      out += ref[i++];
    }
  }
  return out;
}

// The value's kind as the wrong-type message names it.
std::string kind_text(const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Kind::Null: return "null";
    case JSONValue::Kind::Bool: return "true/false";
    case JSONValue::Kind::Number: return render(value);
    case JSONValue::Kind::String: return fmt::format("\"{}\"", *value.as_string());
    case JSONValue::Kind::Array: return "an array";
    case JSONValue::Kind::Object: return "an object";
  }
  return "a value";
}

// The single string of an alternative's "required", when it has exactly one.
const std::string* only_required(const JSONValue& alternative) {
  const JSONObject* object = alternative.as_object();
  if (object == nullptr) return nullptr;
  const JSONValue* required = member(*object, "required");
  const JSONArray* names = required ? required->as_array() : nullptr;
  if (names == nullptr || names->size() != 1) return nullptr;
  return names->front().as_string();
}

// The form an alternative stands for in the no-match message; none leaves it out.
std::optional<std::string> form_of(const JSONValue& alternative) {
  if (const std::string* name = only_required(alternative)) return fmt::format("{{\"{}\": ...}}", *name);
  if (const JSONObject* object = alternative.as_object())
    if (const JSONValue* type = member(*object, "type")) return describe(*type);
  return std::nullopt;
}

// "oneOf" or "anyOf": the value must match one alternative. A one-member object is held to the alternative that
// requires that member, so its own problems are reported.
void validate_alternatives(bool patch, const JSONValue& value, const JSONArray& alternatives, const std::string& path,
                           std::vector<std::string>& errors) {
  std::vector<std::vector<std::string>> problems(alternatives.size());
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    validate(patch, value, alternatives[i], path, problems[i]);
    if (problems[i].empty()) return;
  }
  if (const JSONObject* object = value.as_object(); object && object->size() == 1) {
    const std::string& key = object->members().front().key;
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
      const std::string* name = only_required(alternatives[i]);
      if (name != nullptr && *name == key) {
        errors.insert(errors.end(), problems[i].begin(), problems[i].end());
        return;
      }
    }
  }
  std::vector<std::string> forms;
  for (const JSONValue& alternative : alternatives)
    if (auto form = form_of(alternative)) forms.push_back(std::move(*form));
  errors.push_back(
      fmt::format("{}{} doesn't match any allowed form ({})", prefix(path), render(value), fmt::join(forms, ", ")));
}

bool matches_type(const JSONValue& value, const JSONValue& type) {
  if (const std::string* name = type.as_string()) return matches_name(value, *name);
  if (const JSONArray* names = type.as_array()) {
    return std::any_of(names->begin(), names->end(), [&](const JSONValue& n) {
      const std::string* name = n.as_string();
      return name != nullptr && matches_name(value, *name);
    });
  }
  return true;  // a "type" of another kind is ignored
}

void validate_number(double x, const JSONObject& schema, const std::string& path, std::vector<std::string>& errors) {
  const JSONValue* minimum = member(schema, "minimum");
  if (const double* bound = minimum ? minimum->as_number() : nullptr; bound && x < *bound)
    errors.push_back(fmt::format("{}{} is below the minimum {}", prefix(path), command_schema_number::text(x),
                                 command_schema_number::text(*bound)));
  const JSONValue* maximum = member(schema, "maximum");
  if (const double* bound = maximum ? maximum->as_number() : nullptr; bound && x > *bound)
    errors.push_back(fmt::format("{}{} is above the maximum {}", prefix(path), command_schema_number::text(x),
                                 command_schema_number::text(*bound)));
}

void validate_object(bool patch, const JSONObject& value, const JSONObject& schema, const std::string& path,
                     std::vector<std::string>& errors) {
  static const JSONObject kNoProperties;
  const JSONValue* properties_value = member(schema, "properties");
  const JSONObject* properties = properties_value ? properties_value->as_object() : nullptr;
  if (properties == nullptr) properties = &kNoProperties;
  // Members are held in byte order, so the known names are sorted already.
  std::vector<std::string_view> known;
  known.reserve(properties->size());
  for (const JSONMember& m : *properties) known.push_back(m.key);

  const JSONValue* additional = member(schema, "additionalProperties");
  const bool closed = additional != nullptr && additional->as_bool() != nullptr && !*additional->as_bool();

  // A misspelt name is suggested once, as unknown, and not also reported missing.
  std::vector<std::optional<std::string>> suggestions(value.size());
  std::set<std::string, std::less<>> suggested;
  if (closed) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string& name = value.members()[i].key;
      if (properties->find(name) != nullptr) continue;
      suggestions[i] = closest(name, known);
      if (suggestions[i]) suggested.insert(*suggestions[i]);
    }
  }

  if (!patch) {
    const JSONValue* required_value = member(schema, "required");
    if (const JSONArray* required = required_value ? required_value->as_array() : nullptr) {
      for (const JSONValue& r : *required) {
        const std::string* name = r.as_string();
        if (name == nullptr || value.find(*name) != nullptr || suggested.contains(*name)) continue;
        errors.push_back(fmt::format("{}missing \"{}\"", prefix(path), *name));
      }
    }
  }

  for (std::size_t i = 0; i < value.size(); ++i) {
    const JSONMember& m = value.members()[i];
    if (const JSONValue* property = properties->find(m.key)) {
      validate(patch, m.value, *property, member_path(path, m.key), errors);
    } else if (additional != nullptr && additional->is_object()) {
      validate(patch, m.value, *additional, member_path(path, m.key), errors);
    } else if (closed) {
      const std::string suggestion =
          suggestions[i] ? fmt::format(" (did you mean \"{}\"?)", *suggestions[i]) : std::string();
      errors.push_back(fmt::format("{}unknown field \"{}\"{}. Allowed: {}", prefix(path), m.key, suggestion,
                                   fmt::join(known, ", ")));
    }
  }
}

}  // namespace

std::vector<std::string> validate_command(const JSONValue& command, std::string_view path) {
  const JSONObject* object = command.as_object();
  if (object == nullptr)
    return {
        fmt::format("{}an edit command is an object with one key, the command name, like {{\"blade\": {{\"at\": "
                    "12.5}}}}",
                    prefix(path))};
  if (object->size() != 1) {
    std::vector<std::string_view> names;
    for (const JSONMember& m : *object) names.push_back(m.key);
    return {fmt::format("{}an edit command has exactly one key, the command name, but this one has {}: {}",
                        prefix(path), object->size(), fmt::join(names, ", "))};
  }
  const JSONMember& only = object->members().front();
  const auto c = command_case_from_raw(only.key);
  const auto& catalogue = entries();
  const auto entry = c ? std::find_if(catalogue.begin(), catalogue.end(), [&](const Entry& e) { return e.case_ == *c; })
                       : catalogue.end();
  if (entry == catalogue.end()) {
    static const std::vector<std::string_view> kNames = [] {
      std::vector<std::string_view> names;
      for (const CommandCase each : all_command_cases()) names.push_back(raw(each));
      return names;
    }();
    const auto suggestion = closest(only.key, kNames);
    return {fmt::format("{}unknown command \"{}\".{}", prefix(path), only.key,
                        suggestion ? fmt::format(" Did you mean \"{}\"?", *suggestion) : std::string())};
  }
  std::vector<std::string> errors;
  validate(false, only.value, entry->schema, member_path(path, only.key), errors);
  return errors;
}

void validate(bool patch, const JSONValue& value, const JSONValue& schema_value, const std::string& path,
              std::vector<std::string>& errors) {
  const JSONObject* schema = schema_value.as_object();
  if (schema == nullptr) return;
  if (patch && value.is_null()) return;

  if (const JSONValue* ref = member(*schema, "$ref"); ref && ref->is_string()) {
    if (const JSONValue* target = definition(without_defs_prefix(*ref->as_string())))
      validate(patch, value, *target, path, errors);
    return;
  }
  if (const JSONValue* marker = member(*schema, "x-vantle-patch"); marker && marker->is_string()) {
    if (!value.is_object()) {
      errors.push_back(fmt::format("{}a patch must be a JSON object", prefix(path)));
      return;
    }
    if (const JSONValue* target = definition(*marker->as_string())) validate(true, value, *target, path, errors);
    return;
  }
  const JSONValue* alternatives = member(*schema, "oneOf");
  if (alternatives == nullptr) alternatives = member(*schema, "anyOf");
  if (alternatives != nullptr && alternatives->is_array()) {
    validate_alternatives(patch, value, *alternatives->as_array(), path, errors);
    return;
  }
  if (const JSONValue* type = member(*schema, "type"); type && !matches_type(value, *type)) {
    errors.push_back(fmt::format("{}expected {}, got {}", prefix(path), describe(*type), kind_text(value)));
    return;
  }
  if (const JSONValue* allowed = member(*schema, "enum"); allowed && allowed->is_array()) {
    const JSONArray& members = *allowed->as_array();
    if (std::find(members.begin(), members.end(), value) == members.end()) {
      errors.push_back(fmt::format("{}{} isn't allowed; use one of {}", prefix(path), render(value),
                                   fmt::join(string_items(*allowed), ", ")));
      return;
    }
  }
  if (const double* x = value.as_number()) {
    validate_number(*x, *schema, path, errors);
  } else if (const JSONArray* elements = value.as_array()) {
    if (const JSONValue* items = member(*schema, "items")) {
      for (std::size_t i = 0; i < elements->size(); ++i)
        validate(patch, (*elements)[i], *items, fmt::format("{}[{}]", path, i), errors);
    }
  } else if (const JSONObject* object = value.as_object()) {
    validate_object(patch, *object, *schema, path, errors);
  }
}

bool matches_name(const JSONValue& value, std::string_view type) {
  if (type == "null") return value.is_null();
  if (type == "boolean") return value.is_bool();
  if (type == "number") return value.is_number();
  if (type == "integer") return value.is_number() && *value.as_number() == std::round(*value.as_number());
  if (type == "string") return value.is_string();
  if (type == "array") return value.is_array();
  if (type == "object") return value.is_object();
  return false;
}

std::string describe(const JSONValue& type) {
  if (const std::string* name = type.as_string()) return article(*name);
  if (const JSONArray* names = type.as_array()) {
    std::vector<std::string> words;
    for (const JSONValue& n : *names)
      if (const std::string* name = n.as_string()) words.push_back(article(*name));
    return fmt::format("{}", fmt::join(words, " or "));
  }
  return "a value";
}

std::string article(std::string_view type) {
  if (type == "null") return "null";
  if (type == "array") return "an array";
  if (type == "object") return "an object";
  if (type == "integer") return "a whole number";
  if (type == "boolean") return "true or false";
  return fmt::format("a {}", type);
}

std::string render(const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Kind::Null: return "null";
    case JSONValue::Kind::Bool: return *value.as_bool() ? "true" : "false";
    case JSONValue::Kind::Number: return command_schema_number::text(*value.as_number());
    case JSONValue::Kind::String: return fmt::format("\"{}\"", *value.as_string());
    case JSONValue::Kind::Array: return "this array";
    case JSONValue::Kind::Object: return "this object";
  }
  return "this value";
}

}  // namespace corvelin::command_schema
