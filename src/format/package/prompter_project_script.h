#pragma once
// The copy of a script that a take keeps: "script.json" in the take's recording folder holds the
// script as it stood when the take started, so later edits of the script never change what the take
// was read from. Files are read and written through PrompterProjectCodec (prompter_project.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/time/date.h"
#include "format/script/script.h"
#include "format/values/uuid.h"

namespace corvelin::format {

struct PrompterProjectScriptSnapshot {
  static constexpr std::int64_t current_version = 1;

  std::int64_t version = current_version;
  Uuid id;
  std::string friendly_name{};
  std::vector<std::string> chapters{};
  ScriptSource source = ScriptSource::local;
  std::optional<Date> source_modified_at{};
  Date captured_at{};

  // The snapshot of `script` taken at `captured_at`.
  static PrompterProjectScriptSnapshot create(const Script& script, Date captured_at);

  // "version" first (anything but 1 fails with "Unsupported project script version: {}" before any
  // other key is read), then the fields in file order; dates are millisecond ISO-8601 texts whose
  // errors carry no key path.
  static Result<PrompterProjectScriptSnapshot, DecodeError> from_json(const Json& j);
  // "sourceModifiedAt" only when present.
  Json to_json() const;

  friend bool operator==(const PrompterProjectScriptSnapshot&, const PrompterProjectScriptSnapshot&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct JsonCodec<format::PrompterProjectScriptSnapshot> {
  static Result<format::PrompterProjectScriptSnapshot, DecodeError> read(const Json& j);
  static Json write(const format::PrompterProjectScriptSnapshot& snapshot);
};

}  // namespace corvelin
