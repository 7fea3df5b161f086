/*
 * Turns one JSON command into core commands in a fixed sequence: normalise a copy, validate it
 * against the schema, expand a multi-clip update, then read each result with the core's codec.
 * Each stage relies on the one before, since the schema wants numbers where agents may write time
 * text. A failure at any stage becomes a badRequest that names the place in the batch, and no
 * partial list is returned.
 */
#include "api/schema/command_json.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/errors/decoding_error_text.h"
#include "api/schema/schema_validator.h"

namespace corvelin::command_json {
namespace {

// The check for these names comes before any other, so nothing beneath them changes:
// "metadata":{"start":"1:00"} keeps its text although "start" is a time member.
constexpr std::array<std::string_view, 7> kPassedThrough = {"tags",   "props",    "values",   "params",
                                                            "fields", "metadata", "propsJSON"};
// Membership depends on the member's name alone, whichever command it appears in, so a new time
// field that should accept text such as "1:02.5" must be listed here.
constexpr std::array<std::string_view, 13> kTimeMembers = {"at",
                                                           "to",
                                                           "end",
                                                           "time",
                                                           "start",
                                                           "delta",
                                                           "offset",
                                                           "fadeIn",
                                                           "fadeOut",
                                                           "duration",
                                                           "takeOffset",
                                                           "sourceStart",
                                                           "animationDuration"};
constexpr std::size_t kReportedProblems = 3;

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::optional<std::string_view> key) {
  // A value without a key, such as the root command, matches no list.
  return key && std::find(names.begin(), names.end(), *key) != names.end();
}

ServiceError bad_request(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// A range given by start and end gets a duration in place of its end.
void give_duration(JSONObject& range) {
  // A duration already given wins, and the end is then left where it is.
  if (range.find("duration") != nullptr) return;
  const JSONValue* start = range.find("start");
  const JSONValue* end = range.find("end");
  if (start == nullptr || end == nullptr || !start->is_number() || !end->is_number()) return;
  // The length is computed before the object changes, because start and end point into it. With
  // 12.4 and 13.2 the result is 0.7999999999999989, as the subtraction is not rounded.
  const double length = *end->as_number() - *start->as_number();
  range.set("duration", JSONValue(length));
  range.erase("end");
}

// The JSON commands an element stands for: `updateClip` over "clipIDs" becomes one per clip.
Result<std::vector<JSONValue>, ServiceError> expanded(JSONValue value, std::string_view path) {
  // These pointers look into value, so it is moved away only on branches that no longer read
  // through them.
  const JSONObject* command = value.as_object();
  const JSONValue* update = command ? command->find("updateClip") : nullptr;
  const JSONObject* body = update ? update->as_object() : nullptr;
  std::vector<JSONValue> one;
  // Other commands go through as a list of one.
  if (body == nullptr) {
    one.push_back(std::move(value));
    return one;
  }

  const std::string prefix = path.empty() ? std::string("updateClip") : fmt::format("{}.updateClip", path);
  const JSONValue* ids = body->find("clipIDs");
  if (ids == nullptr) {
    if (body->find("clipID") != nullptr) {
      one.push_back(std::move(value));
      return one;
    }
    return unexpected(bad_request(fmt::format("{}: missing \"clipID\" (or \"clipIDs\")", prefix)));
  }
  if (body->find("clipID") != nullptr)
    return unexpected(bad_request(fmt::format("{}: give clipID or clipIDs, not both", prefix)));
  const JSONArray* list = ids->as_array();
  if (list == nullptr || list->empty())
    return unexpected(bad_request(fmt::format("{}.clipIDs: list at least one clip", prefix)));

  // Each command gets the same members apart from its clipID. The list's order is kept, and a clip
  // listed twice gives two commands.
  JSONObject shared = *body;
  shared.erase("clipIDs");
  std::vector<JSONValue> commands;
  commands.reserve(list->size());
  for (const JSONValue& id : *list) {
    JSONObject one = shared;
    one.set("clipID", id);
    JSONObject wrapper;
    wrapper.set("updateClip", JSONValue(std::move(one)));
    commands.emplace_back(std::move(wrapper));
  }
  return commands;
}

// Normalises a copy where it stands: only strings under time members and ranges change, so the copy's own
// allocations are all it costs.
void normalize_in_place(JSONValue& value, std::optional<std::string_view> key) {
  if (is_one_of(kPassedThrough, key)) return;
  if (const std::string* text = value.as_string()) {
    // Text that does not parse as a time stays a string, so the schema check can quote it:
    // blade.at: expected a number, got "soon".
    if (is_one_of(kTimeMembers, key))
      if (const auto time = time_text::parse(*text)) value = JSONValue(time->seconds());
    return;
  }
  if (JSONArray* elements = value.as_array()) {
    // Elements inherit the array's key, which turns "at":["1:00",2] into [60,2] and lets each
    // object in "ranges" be treated as a range.
    for (JSONValue& element : *elements) normalize_in_place(element, key);
    return;
  }
  if (JSONObject* object = value.as_object()) {
    // The members of "cuts" are named by marker, not by field, so each is handled under the key
    // "time" and "mk_1":"0:41" becomes 41.
    const bool cuts = key == "cuts";
    for (JSONMember& m : *object)
      normalize_in_place(m.value, cuts ? std::string_view("time") : std::string_view(m.key));
    // This has to follow the loop above, because give_duration acts only on numbers and the ends
    // may have arrived as text.
    if (key == "range" || key == "ranges") give_duration(*object);
  }
}

}  // namespace

JSONValue normalize(const JSONValue& value, std::optional<std::string_view> key) {
  JSONValue copy = value;
  normalize_in_place(copy, key);
  return copy;
}

Result<std::vector<EditCommand>, ServiceError> decode_all(const JSONValue& command, std::string_view path) {
  JSONValue value = command;
  normalize_in_place(value, std::nullopt);
  // Validation runs before expansion, so the problems refer to the command as it was sent and are
  // not repeated for each clip.
  const std::vector<std::string> problems = command_schema::validate_command(value, path);
  if (!problems.empty()) {
    const std::size_t shown = std::min(problems.size(), kReportedProblems);
    return unexpected(bad_request(fmt::format("{}", fmt::join(problems.begin(), problems.begin() + shown, "; "))));
  }
  const std::vector<JSONValue> commands = TRY(expanded(std::move(value), path));
  std::vector<EditCommand> decoded;
  decoded.reserve(commands.size());
  for (const JSONValue& json : commands) {
    // The schema can accept what the codec refuses, such as an index of 1e300, so a failed read is
    // still an expected outcome.
    auto read = JsonCodec<EditCommand>::read(json.to_json());
    if (!read) {
      // The core's reader counts paths from inside the command; the sentence names the command too
      // ("commands[2].blade.at: ...").
      const std::string& name = json.as_object()->members().front().key;
      const std::string sentence = decoding_error_text::describe(std::move(read).error().at(name));
      // An empty path is left out together with its dot, giving "moveTrack.index: ..." without a
      // leading dot.
      return unexpected(bad_request(path.empty() ? sentence : fmt::format("{}.{}", path, sentence)));
    }
    decoded.push_back(std::move(*read));
  }
  return decoded;
}

}  // namespace corvelin::command_json
