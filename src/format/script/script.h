#pragma once
// A teleprompter script as the script library holds it in memory: identity, name, chapter texts in
// reading order, the library's ordering index and where it comes from. Library scripts are stored as
// NativeScript documents (native_script.h); Revazi Zav keeps its texts in the shape read here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/time/date.h"
#include "format/values/uuid.h"

namespace corvelin::format {

// Where a script lives: this application's library, or Revazi Zav's texts folder (read only).
enum class ScriptSource { local, cameraHub };

struct Script {
  Uuid id;
  std::string friendly_name{};
  std::vector<std::string> chapters{};
  std::int64_t index = 0;
  // Only library scripts carry these.
  std::optional<Date> created{};
  std::optional<Date> modified{};
  std::optional<std::string> folder{};
  // The GUID of the Revazi Zav script this library script was copied from.
  std::optional<std::string> camera_hub_guid{};
  ScriptSource source = ScriptSource::local;

  // A new local script with a random id, index 0 and nothing else.
  static Script create(std::string name, std::vector<std::string> chapters);

  // The Revazi Zav shape: "GUID", "friendlyName", "chapters", "index", all required, other keys
  // ignored. The result is local; the Revazi Zav reader marks its scripts afterwards.
  static Result<Script, DecodeError> from_json(const Json& j);

  // The name with every "_" shown as a space.
  std::string display_name() const;
  // Runs of characters other than white space, over all chapters; cues count like other text.
  std::uint64_t total_words() const;

  friend bool operator==(const Script&, const Script&) = default;
};

// Runs of characters other than Unicode White_Space.
std::uint64_t word_count(std::string_view text);

}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::ScriptSource> {
  static constexpr std::string_view type_name = "ScriptSource";
  static constexpr std::array words = {
      EnumWord<format::ScriptSource>{format::ScriptSource::local, "local"},
      EnumWord<format::ScriptSource>{format::ScriptSource::cameraHub, "cameraHub"},
  };
};

}  // namespace corvelin
