#pragma once
// One element of an edit batch's "commands", as an agent sends it, turned into the core's edit commands: agents'
// shorthand made regular (time text, ranges given by their end, `updateClip` over several clips), then checked
// against the schema, then read.

#include <optional>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/result.h"

namespace corvelin::command_json {

// The commands one element stands for (one per clip for an `updateClip` with "clipIDs"), or a "badRequest"
// whose message starts with `path` ("commands[3]"; may be empty). The element is not changed.
Result<std::vector<EditCommand>, ServiceError> decode_all(const JSONValue& command, std::string_view path);

// A copy with time text read as seconds under time members (and every member of "cuts"), and start-and-end
// ranges given a duration instead of their end; passed-through members are copied untouched. `key` names the
// member that holds `value`.
JSONValue normalize(const JSONValue& value, std::optional<std::string_view> key = std::nullopt);

}  // namespace corvelin::command_json
