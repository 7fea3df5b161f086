/*
 * Checks one edit command against the schema registered for its name and turns each mismatch into
 * a sentence with a path. The entry function settles the command's name first, then hands the
 * inner value to a recursive walk in which a schema, its alternatives and its object members call
 * back into the same check. Three things travel down that recursion: the patch flag, a chain of
 * path links on the stack, and a problem sink. The sink either collects sentences or, while an
 * alternative is being tried, records only that something failed, which lets the walk end early.
 */
#include "api/schema/schema_validator.h"

#include <algorithm>
#include <array>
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

// Joins with a dot only when there is something before it: "commands[0]" and "blade" give
// "commands[0].blade", while an empty path gives just "blade".
std::string member_path(std::string_view path, std::string_view name) {
  std::string out;
  out.reserve(path.size() + 1 + name.size());
  out.append(path);
  if (!out.empty()) out += '.';
  out.append(name);
  return out;
}

// The path of the value under check, written out only when a problem names it: most values have none, and a
// walk that formatted every member's path would spend most of its time there.
struct Path {
  // Links point at the caller's Path and the views at text owned elsewhere, so a Path is valid
  // only while the calls above it are still running. Null marks the top link, the one case in
  // which root is read.
  const Path* parent = nullptr;
  std::string_view root;  // the caller's path, at the top
  std::string_view name;  // a member's name, or
  std::size_t index = 0;  // an element's position
  bool element = false;

  // The new link keeps the address of this one, so it must not outlive it. Passing the result
  // straight into a call is fine, because the temporary lives until that call returns.
  Path member(std::string_view key) const { return Path{this, {}, key, 0, false}; }
  Path at(std::size_t i) const { return Path{this, {}, {}, i, true}; }

  void append_to(std::string& out) const {
    if (parent == nullptr) {
      out.append(root);
      return;
    }
    // Writing the parent first makes the text come out from root to leaf, although the links run
    // from leaf to root. Root "p", member "ids" and element 1 give "p.ids[1]".
    parent->append_to(out);
    if (element) {
      fmt::format_to(std::back_inserter(out), "[{}]", index);
    } else {
      // With an empty root the first member gets no leading dot, so a message can start "blade.at:
      // ".
      if (!out.empty()) out += '.';
      out.append(name);
    }
  }
  std::string text() const {
    std::string out;
    append_to(out);
    return out;
  }
  // "{path}: ", or nothing for an empty path.
  std::string prefix() const {
    std::string out = text();
    if (!out.empty()) out += ": ";
    return out;
  }
};

std::string prefix(std::string_view path) { return path.empty() ? std::string() : fmt::format("{}: ", path); }

// The keywords of one schema, found in one pass over its members.
struct Keywords {
  // Each pointer refers into the schema passed to the constructor, which must outlive this struct.
  // Null means the keyword is absent; a keyword with a value of the wrong kind is still recorded,
  // so users test the kind before reading it.
  const JSONValue* ref = nullptr;
  const JSONValue* patch = nullptr;
  const JSONValue* one_of = nullptr;
  const JSONValue* any_of = nullptr;
  const JSONValue* type = nullptr;
  const JSONValue* allowed = nullptr;  // "enum"
  const JSONValue* minimum = nullptr;
  const JSONValue* maximum = nullptr;
  const JSONValue* items = nullptr;
  const JSONValue* properties = nullptr;
  const JSONValue* additional = nullptr;
  const JSONValue* required = nullptr;

  explicit Keywords(const JSONObject& schema) {
    // Schemas carry descriptions and the like beside their keywords: the first byte sorts most names out.
    for (const JSONMember& m : schema) {
      const std::string_view k = m.key;
      if (k.empty()) continue;
      switch (k.front()) {
        case '$': pick(k, "$ref", ref, m); break;
        case 'x': pick(k, "x-vantle-patch", patch, m); break;
        case 'o': pick(k, "oneOf", one_of, m); break;
        case 'a':
          pick(k, "anyOf", any_of, m);
          pick(k, "additionalProperties", additional, m);
          break;
        case 't': pick(k, "type", type, m); break;
        case 'e': pick(k, "enum", allowed, m); break;
        case 'm':
          pick(k, "minimum", minimum, m);
          pick(k, "maximum", maximum, m);
          break;
        case 'i': pick(k, "items", items, m); break;
        case 'p': pick(k, "properties", properties, m); break;
        case 'r': pick(k, "required", required, m); break;
        default: break;
      }
    }
  }

 private:
  // The slot is a reference to the pointer member, so a match fills that field, and a key that
  // merely shares the first letter, such as "title" beside "type", changes nothing.
  static void pick(std::string_view key, std::string_view keyword, const JSONValue*& slot, const JSONMember& m) {
    if (key == keyword) slot = &m.value;
  }
};

// Where problems go. Trying an alternative only asks whether there is one: then no sentence is written (nor a
// suggestion looked for) and the walk stops at the first.
struct Problems {
  // Null selects probing, in which only the flag below is kept. Otherwise sentences are appended
  // to the caller's list, after whatever it already holds.
  std::vector<std::string>* out = nullptr;
  bool any = false;

  // True only while probing. When a list is being filled this stays false, so the early exits
  // throughout the walk don't cut a report short.
  bool settled() const { return out == nullptr && any; }
  // Takes a callable instead of a string so that a probe pays for no formatting. It is called
  // before add returns or not at all, which is why callers may capture their locals by reference.
  template <class Sentence>
  void add(Sentence&& sentence) {
    any = true;
    if (out != nullptr) out->push_back(sentence());
  }
};

// Declared ahead because check_alternatives and check_object call it, and it calls them.
void check(bool patch, const JSONValue& value, const JSONValue& schema, const Path& path, Problems& problems);

const JSONValue* member(const JSONObject& object, std::string_view key) { return object.find(key); }

// A definition, else a patch model, by name.
const JSONValue* definition(std::string_view name) {
  // The shared definitions win when a name is in both tables. A name in neither yields null, which
  // callers treat as no constraint.
  if (const JSONValue* found = definitions().find(name)) return found;
  return patch_models().find(name);
}

// The definition a "$ref" names, with every "#/$defs/" taken out of it.
const JSONValue* referenced(std::string_view ref) {
  constexpr std::string_view kDefs = "#/$defs/";
  // The usual "#/$defs/Name" needs no copy.
  if (ref.starts_with(kDefs) && ref.find(kDefs, kDefs.size()) == std::string_view::npos)
    return definition(ref.substr(kDefs.size()));
  // Reached when the marker is absent at the start or occurs again later. "#/$defs/A#/$defs/B"
  // becomes "AB", and a reference without the marker is looked up whole.
  std::string name;
  name.reserve(ref.size());
  for (std::size_t i = 0; i < ref.size();) {
    if (ref.substr(i).starts_with(kDefs)) {
      i += kDefs.size();
    } else {
      name += ref[i++];
    }
  }
  return definition(name);
}

// The value's kind as the wrong-type message names it.
std::string kind_text(const JSONValue& value) {
  // Differs from render in that it names the kind for booleans, arrays and objects, but still
  // shows numbers and strings themselves: "got true/false", yet "got 3.5".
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
  // Every shape other than an object with a one-string "required" array ends in null, so callers
  // need just one test.
  const JSONObject* object = alternative.as_object();
  if (object == nullptr) return nullptr;
  const JSONValue* required = member(*object, "required");
  const JSONArray* names = required ? required->as_array() : nullptr;
  if (names == nullptr || names->size() != 1) return nullptr;
  return names->front().as_string();
}

// The form an alternative stands for in the no-match message; none leaves it out.
std::optional<std::string> form_of(const JSONValue& alternative) {
  // The required member is tried before the type, so an object alternative reads as {"near": ...}
  // and not merely as "an object". The doubled braces are how fmt writes a literal brace.
  if (const std::string* name = only_required(alternative)) return fmt::format("{{\"{}\": ...}}", *name);
  if (const JSONObject* object = alternative.as_object())
    if (const JSONValue* type = member(*object, "type")) return describe(*type);
  return std::nullopt;
}

// The one member each alternative asks for, when every alternative is {"required": [name]} and nothing else: an
// object that must have one of several members.
std::optional<std::vector<std::string_view>> required_names_only(const JSONArray& alternatives) {
  std::vector<std::string_view> names;
  for (const JSONValue& alternative : alternatives) {
    const JSONObject* object = alternative.as_object();
    const std::string* name = only_required(alternative);
    // A size of one together with a found name proves that "required" is the alternative's sole
    // member. One alternative with anything more rejects the whole list, since "missing ..." would
    // then not tell the full story.
    if (object == nullptr || object->size() != 1 || name == nullptr) return std::nullopt;
    names.push_back(*name);
  }
  // An empty list has no name to report; callers rely on a returned vector having a front element.
  if (names.empty()) return std::nullopt;
  return names;
}

// "oneOf" or "anyOf": the value must match one alternative. A one-member object is held to the alternative that
// requires that member, so its own problems are reported.
void check_alternatives(bool patch, const JSONValue& value, const JSONArray& alternatives, const Path& path,
                        Problems& problems) {
  for (const JSONValue& alternative : alternatives) {
    // A fresh sink without a list for each alternative, so the failures of one neither reach the
    // caller nor count against the next. The first alternative without a problem accepts the
    // value.
    Problems probe;
    check(patch, value, alternative, path, probe);
    if (!probe.any) return;
  }
  // With {"far": 2} and one alternative requiring "far", the reader learns that "p.far" should be
  // a string, which says more than a list of allowed forms.
  if (const JSONObject* object = value.as_object(); object && object->size() == 1) {
    const std::string& key = object->members().front().key;
    for (const JSONValue& alternative : alternatives) {
      const std::string* name = only_required(alternative);
      if (name != nullptr && *name == key) {
        // The probe above has already failed this alternative, so this second run is made to write
        // its problems into the caller's sink.
        check(patch, value, alternative, path, problems);
        return;
      }
    }
  }
  // Alternatives of this shape constrain objects alone, so any other value has matched by now and
  // what remains is an object with none of the names. For "clipID" and "clipIDs" the sentence is:
  // missing "clipID" (or "clipIDs").
  if (const std::optional<std::vector<std::string_view>> names = required_names_only(alternatives)) {
    problems.add([&] {
      std::string sentence = fmt::format("{}missing \"{}\"", path.prefix(), names->front());
      if (names->size() > 1) {
        std::vector<std::string> others;
        for (std::size_t i = 1; i < names->size(); ++i) others.push_back(fmt::format("\"{}\"", (*names)[i]));
        sentence += fmt::format(" (or {})", fmt::join(others, " or "));
      }
      return sentence;
    });
    return;
  }
  problems.add([&] {
    // Alternatives with neither a single required name nor a type, such as a bare enum, are left
    // out of the listed forms though they were tried.
    std::vector<std::string> forms;
    for (const JSONValue& alternative : alternatives)
      if (auto form = form_of(alternative)) forms.push_back(std::move(*form));
    return fmt::format("{}{} doesn't match any allowed form ({})", path.prefix(), render(value),
                       fmt::join(forms, ", "));
  });
}

// A list accepts the value when one of its names fits. Entries that aren't strings are skipped, so
// an empty list accepts nothing.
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

void check_number(double x, const Keywords& schema, const Path& path, Problems& problems) {
  // Both bounds are inclusive: 1 passes a maximum of 1. A bound that isn't a number gives a null
  // pointer and is ignored.
  if (const double* bound = schema.minimum ? schema.minimum->as_number() : nullptr; bound && x < *bound)
    problems.add([&] {
      return fmt::format("{}{} is below the minimum {}", path.prefix(), command_schema_number::text(x),
                         command_schema_number::text(*bound));
    });
  // Tested independently of the minimum, so a value can be reported twice when the bounds cross: 5
  // is both below 10 and above 2.
  if (const double* bound = schema.maximum ? schema.maximum->as_number() : nullptr; bound && x > *bound)
    problems.add([&] {
      return fmt::format("{}{} is above the maximum {}", path.prefix(), command_schema_number::text(x),
                         command_schema_number::text(*bound));
    });
}

// Up to this many members an object's property lookups stay on the stack.
constexpr std::size_t kSmallObject = 24;

void check_object(bool patch, const JSONObject& value, const Keywords& schema, const Path& path, Problems& problems) {
  // Stands in for absent or malformed "properties", so the walk below needs no null case and finds
  // every member unknown.
  static const JSONObject kNoProperties;
  const JSONObject* properties = schema.properties ? schema.properties->as_object() : nullptr;
  if (properties == nullptr) properties = &kNoProperties;
  const JSONValue* additional = schema.additional;
  // Only a literal false closes the object. Absent or true lets unknown members pass unchecked,
  // and an object value is used further down as the schema for them.
  const bool closed = additional != nullptr && additional->as_bool() != nullptr && !*additional->as_bool();

  // Members and properties are both held in byte order: one merge-like walk finds each member's property.
  std::array<const JSONValue*, kSmallObject> small{};
  // Filled only beyond kSmallObject members. property_of then points into this vector instead of
  // the array, and must be indexed by the member's position in value.
  std::vector<const JSONValue*> large;
  const JSONValue** property_of = small.data();
  if (value.size() > kSmallObject) {
    large.assign(value.size(), nullptr);
    property_of = large.data();
  }
  bool unknown = false;
  {
    // The iterator never moves back, which is correct only while both sides are sorted by the same
    // comparison. With properties "name" and "size", the member "sise" stops at "size", doesn't
    // equal it, and is marked unknown with a null entry.
    auto p = properties->begin();
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string& key = value.members()[i].key;
      while (p != properties->end() && p->key < key) ++p;
      property_of[i] = p != properties->end() && p->key == key ? &p->value : nullptr;
      unknown = unknown || property_of[i] == nullptr;
    }
  }
  // One unknown member already fails a closed object, so a probe stops before the costly search
  // for similar names.
  if (closed && unknown && problems.out == nullptr) {
    problems.any = true;
    return;
  }

  // A misspelt name is suggested once, as unknown, and not also reported missing.
  std::vector<std::string_view> known;
  // Sized only when the object is closed and has an unknown member. The reporting branch below
  // runs under exactly those conditions, so its indexing by member position holds.
  std::vector<std::optional<std::string>> suggestions;
  std::set<std::string, std::less<>> suggested;
  if (closed && unknown) {
    known.reserve(properties->size());
    for (const JSONMember& m : *properties) known.push_back(m.key);
    suggestions.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (property_of[i] != nullptr) continue;
      suggestions[i] = closest(value.members()[i].key, known);
      // Remembered so that the required check can skip the name: with "cilpID" given for "clipID",
      // one sentence about the misspelling covers both.
      if (suggestions[i]) suggested.insert(*suggestions[i]);
    }
  }

  // A patch states just the members to change, so absence is no problem. Missing members are
  // reported before problems inside present ones, in the order of the schema's "required" list.
  if (!patch) {
    if (const JSONArray* required = schema.required ? schema.required->as_array() : nullptr) {
      for (const JSONValue& r : *required) {
        const std::string* name = r.as_string();
        if (name == nullptr || value.find(*name) != nullptr || suggested.contains(*name)) continue;
        problems.add([&] { return fmt::format("{}missing \"{}\"", path.prefix(), *name); });
        if (problems.settled()) return;
      }
    }
  }

  for (std::size_t i = 0; i < value.size(); ++i) {
    const JSONMember& m = value.members()[i];
    if (property_of[i] != nullptr) {
      // The path link is a temporary that lives through this call and everything nested in it. The
      // patch flag goes down unchanged, so nested objects in a patch need no required members
      // either.
      check(patch, m.value, *property_of[i], path.member(m.key), problems);
    } else if (additional != nullptr && additional->is_object()) {
      check(patch, m.value, *additional, path.member(m.key), problems);
    } else if (closed) {
      problems.add([&] {
        const std::string suggestion =
            suggestions[i] ? fmt::format(" (did you mean \"{}\"?)", *suggestions[i]) : std::string();
        return fmt::format("{}unknown field \"{}\"{}. Allowed: {}", path.prefix(), m.key, suggestion,
                           fmt::join(known, ", "));
      });
    }
    if (problems.settled()) return;
  }
}

void check(bool patch, const JSONValue& value, const JSONValue& schema_value, const Path& path, Problems& problems) {
  const JSONObject* object_schema = schema_value.as_object();
  // Anything but an object carries no keywords, so it accepts every value.
  if (object_schema == nullptr) return;
  // Comes before all keywords, so in a patch null passes even where a type or an enum would refuse
  // it.
  if (patch && value.is_null()) return;
  const Keywords schema(*object_schema);

  // When both are present "oneOf" is used and "anyOf" ignored. Either is satisfied by the first
  // alternative that fits.
  const JSONValue* alternatives = schema.one_of != nullptr ? schema.one_of : schema.any_of;
  // Dropping a value that isn't an array here is what allows the later calls to dereference
  // as_array() without a test.
  if (alternatives != nullptr && !alternatives->is_array()) alternatives = nullptr;
  // Keywords beside "$ref" or beside the alternatives apply as well, as in JSON Schema: a reference that also
  // requires a member, an object that also needs one of several members.
  const bool beside = alternatives != nullptr && (schema.ref != nullptr || schema.type != nullptr);
  // A reference that resolves to nothing adds no problem. Without alternatives the reference
  // stands for the whole schema and the walk ends here; with them, the keywords below are applied
  // to the same value too.
  if (schema.ref != nullptr && schema.ref->is_string()) {
    if (const JSONValue* target = referenced(*schema.ref->as_string())) check(patch, value, *target, path, problems);
    if (!beside || problems.settled()) return;
  }
  // Switches the walk to patch mode for everything beneath, and nothing switches it back. The
  // marker holds a bare model name, so it goes to definition directly, without the reference
  // prefix being removed.
  if (schema.patch != nullptr && schema.patch->is_string()) {
    if (!value.is_object()) {
      problems.add([&] { return fmt::format("{}a patch must be a JSON object", path.prefix()); });
      return;
    }
    if (const JSONValue* target = definition(*schema.patch->as_string())) check(true, value, *target, path, problems);
    return;
  }
  // Alternatives with no reference or type beside them replace the rest of this schema: its enum,
  // bounds and members aren't looked at.
  if (alternatives != nullptr && !beside) {
    check_alternatives(patch, value, *alternatives->as_array(), path, problems);
    return;
  }
  // A value of the wrong type gets this one sentence. Going on would add enum or alternative
  // complaints that follow from the same mistake.
  if (schema.type != nullptr && !matches_type(value, *schema.type)) {
    problems.add(
        [&] { return fmt::format("{}expected {}, got {}", path.prefix(), describe(*schema.type), kind_text(value)); });
    return;
  }
  if (schema.allowed != nullptr && schema.allowed->is_array()) {
    const JSONArray& members = *schema.allowed->as_array();
    if (std::find(members.begin(), members.end(), value) == members.end()) {
      problems.add([&] {
        return fmt::format("{}{} isn't allowed; use one of {}", path.prefix(), render(value),
                           fmt::join(string_items(*schema.allowed), ", "));
      });
      return;
    }
  }
  // Branches on the value's kind, not on the schema's type, so bounds don't touch a string and
  // "items" doesn't touch an object, even when "type" is absent.
  if (const double* x = value.as_number()) {
    check_number(*x, schema, path, problems);
  } else if (const JSONArray* elements = value.as_array()) {
    if (schema.items != nullptr) {
      for (std::size_t i = 0; i < elements->size() && !problems.settled(); ++i)
        check(patch, (*elements)[i], *schema.items, path.at(i), problems);
    }
  } else if (const JSONObject* object = value.as_object()) {
    check_object(patch, *object, schema, path, problems);
  }
  // Runs last so that the schema's own problems come first: an empty "updateClip" reports the
  // missing "patch", then the missing "clipID" or "clipIDs".
  if (beside && !problems.settled()) check_alternatives(patch, value, *alternatives->as_array(), path, problems);
}

}  // namespace

std::vector<std::string> validate_command(const JSONValue& command, std::string_view path) {
  const JSONObject* object = command.as_object();
  if (object == nullptr)
    return {
        fmt::format("{}an edit command is an object with one key, the command name, like {{\"blade\": {{\"at\": "
                    "12.5}}}}",
                    prefix(path))};
  // Zero keys lands here too, and then the list after the colon is empty.
  if (object->size() != 1) {
    std::vector<std::string_view> names;
    for (const JSONMember& m : *object) names.push_back(m.key);
    return {fmt::format("{}an edit command has exactly one key, the command name, but this one has {}: {}",
                        prefix(path), object->size(), fmt::join(names, ", "))};
  }
  const JSONMember& only = object->members().front();
  const auto c = command_case_from_raw(only.key);
  const auto& catalogue = entries();
  // An unrecognised name and a recognised one without a catalogue entry both end up at end(), so
  // one branch reports them.
  const auto entry = c ? std::find_if(catalogue.begin(), catalogue.end(), [&](const Entry& e) { return e.case_ == *c; })
                       : catalogue.end();
  if (entry == catalogue.end()) {
    // Built on the first unknown command and reused afterwards, since the list of names doesn't
    // depend on the input.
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
  // Starts outside patch mode; a patch marker within the command's schema turns it on. The path
  // passed already includes the command's name, as in "commands[0].blade".
  validate(false, only.value, entry->schema, member_path(path, only.key), errors);
  return errors;
}

void validate(bool patch, const JSONValue& value, const JSONValue& schema, const std::string& path,
              std::vector<std::string>& errors) {
  // Giving the sink a list makes the walk collect everything instead of stopping at the first
  // problem. Existing entries in errors stay.
  Problems problems{&errors};
  // The root link views the caller's string without copying it, which is enough because no Path
  // survives this call.
  check(patch, value, schema, Path{nullptr, path, {}, 0, false}, problems);
}

bool matches_name(const JSONValue& value, std::string_view type) {
  switch (value.kind()) {
    case JSONValue::Kind::Null: return type == "null";
    case JSONValue::Kind::Bool: return type == "boolean";
    case JSONValue::Kind::Number:
      // A number counts as whole when rounding leaves it unchanged, so 3.0 and 1e300 pass and 3.5
      // doesn't. Such a value satisfies "number" as well.
      return type == "number" || (type == "integer" && *value.as_number() == std::round(*value.as_number()));
    case JSONValue::Kind::String: return type == "string";
    case JSONValue::Kind::Array: return type == "array";
    case JSONValue::Kind::Object: return type == "object";
  }
  return false;
}

std::string describe(const JSONValue& type) {
  if (const std::string* name = type.as_string()) return article(*name);
  // Entries that aren't strings are skipped, so ["number", 3, "null"] reads "a number or null" and
  // an empty list reads as empty text.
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
  // Suits names that take a plain "a", such as "string" and "number"; an unfamiliar name is put in
  // the sentence as it is.
  return fmt::format("a {}", type);
}

std::string render(const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Kind::Null: return "null";
    case JSONValue::Kind::Bool: return *value.as_bool() ? "true" : "false";
    case JSONValue::Kind::Number: return command_schema_number::text(*value.as_number());
    case JSONValue::Kind::String: return fmt::format("\"{}\"", *value.as_string());
    // Containers are named rather than written out, which keeps a message short however large the
    // value is.
    case JSONValue::Kind::Array: return "this array";
    case JSONValue::Kind::Object: return "this object";
  }
  return "this value";
}

}  // namespace corvelin::command_schema
