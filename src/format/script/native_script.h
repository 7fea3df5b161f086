#pragma once
// The script-library document: one JSON file per script, shared with the earlier teleprompter
// product. Beside the script it keeps what only the library knows (dates, tags, notes, the folder it
// is filed in, the file it was imported from, the Revazi Zav script it copies) and a revision that
// changes on every write. Its dates are ISO-8601 UTC text in whole seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/obj.h"
#include "core/time/date.h"
#include "format/script/script.h"
#include "format/values/uuid.h"

namespace corvelin::format {

struct NativeScript {
  Uuid id;
  std::string friendly_name{};
  std::vector<std::string> chapters{};
  std::int64_t index = 0;
  Date created_at{};
  Date modified_at{};
  std::optional<std::string> source_file{};
  std::vector<std::string> tags{};
  std::string notes{};
  std::optional<Uuid> storage_revision{};
  std::optional<std::string> folder{};
  std::optional<std::string> camera_hub_guid{};

  // The document to store for `script`. With an `existing` document its creation date, tags, notes
  // and folder are kept, and so are its source file and Revazi Zav GUID unless new ones are passed.
  // Either way the modification date is `now` and the revision a new random UUID. The script's own
  // dates, folder and link are not read.
  static NativeScript from(const Script& script, std::optional<std::string> source_file,
                           const std::optional<NativeScript>& existing, std::optional<std::string> camera_hub_guid,
                           Date now);

  // A local script with the document's dates, folder and Revazi Zav link.
  Script to_script() const;

  static Result<NativeScript, DecodeError> from_json(const Json& j);
  Json to_json() const;

  // Pretty JSON with "/" written as "\/".
  std::string encode() const;
  // None when the bytes are not a JSON document of this shape; the reason is dropped.
  static std::optional<NativeScript> decode(std::string_view bytes);

  friend bool operator==(const NativeScript&, const NativeScript&) = default;
};

// A required whole-second ISO-8601 date: missing or null fails with "no value for key \"{key}\""
// (empty path); other values fail as the date reader does.
Result<Date, DecodeError> date(const Obj& o, std::string_view key);

}  // namespace corvelin::format

namespace corvelin {

template <>
struct JsonCodec<format::NativeScript> {
  static Result<format::NativeScript, DecodeError> read(const Json& j);
  static Json write(const format::NativeScript& document);
};

}  // namespace corvelin
