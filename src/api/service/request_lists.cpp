/*
 * Turns a list in a request into optional names, whether it came as a JSON array or as
 * comma-separated text. Both decode_list functions answer an absent or null key with an empty
 * optional, which differs from an empty list, and hand text to one shared splitter that takes the
 * trimming rule as a parameter.
 */
#include "api/service/request_lists.h"

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "core/json/containers.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

using Names = std::optional<std::vector<std::string>>;

template <class Trim>
std::vector<std::string> split_at_commas(std::string_view text, const Trim& trim) {
  std::vector<std::string> pieces;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = trim(text.substr(0, comma));
    // Tested after trimming, so "a, ,b" gives two names and "" gives an empty list.
    if (!piece.empty()) pieces.emplace_back(piece);
    if (comma == std::string_view::npos) return pieces;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

Result<Names, DecodeError> service_types::decode_list(const Obj& object) {
  constexpr std::string_view key = "tracks";
  const Json* value = object.raw(key);
  if (!value || value->is_null()) return Names();
  if (value->is_array()) return Names(TRY(object.req<std::vector<std::string>>(key)));
  const auto* text = value->as_string();
  if (!text) return unexpected(time_text::corrupted(key, "expected a string"));
  return Names(split_at_commas(*text, [](std::string_view piece) { return trim_whitespace_and_newlines(piece); }));
}

DecodeError service_types::missing_key(std::string_view key) {
  return time_text::corrupted(key, fmt::format("no value for key \"{}\"", key));
}

std::vector<std::string> asset_names::split(std::string_view text) {
  return split_at_commas(text, [](std::string_view piece) { return time_text::trim_whitespaces(piece); });
}

Result<Names, DecodeError> asset_types::decode_list(const Obj& object, std::string_view key) {
  const Json* value = object.raw(key);
  if (!value || value->is_null()) return Names();
  // An array that fails to decode isn't reported here: it falls through to the string check, so
  // ["a",1] gives an error at the key itself, while the "tracks" decoder names the element.
  if (auto names = object.req<std::vector<std::string>>(key)) return Names(std::move(*names));
  const auto* text = value->as_string();
  if (!text) return unexpected(time_text::corrupted(key, "expected a string"));
  return Names(asset_names::split(*text));
}

}  // namespace corvelin
