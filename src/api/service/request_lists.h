#pragma once
// Lists in requests, which agents write either as a JSON array or as one comma-separated text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/decode_error.h"
#include "core/json/obj.h"
#include "core/result.h"

namespace corvelin {

namespace service_types {
// The list under "tracks": an array of texts, or a text cut at "," with each piece trimmed of all white
// space (line breaks too) and empty pieces dropped; absent and null give none.
Result<std::optional<std::vector<std::string>>, DecodeError> decode_list(const Obj& object);
// The error of a required key that is missing: "no value for key \"{key}\"" at [key].
DecodeError missing_key(std::string_view key);
}  // namespace service_types

namespace asset_names {
// The comma-separated names in a text, each trimmed of horizontal white space, empty ones dropped.
std::vector<std::string> split(std::string_view text);
}  // namespace asset_names

namespace asset_types {
// The names under `key`: an array of texts taken as it is, or a text split by asset_names::split; absent
// and null give none.
Result<std::optional<std::vector<std::string>>, DecodeError> decode_list(const Obj& object, std::string_view key);
}  // namespace asset_types

}  // namespace corvelin
