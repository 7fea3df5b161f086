/*
 * Turns JSON values into document text and back. Encoding replaces non-finite numbers before
 * printing; reading folds a failed read and a failed parse into the same empty result, while
 * writing hands the system error on.
 */
#include "core/files/media_io.h"

#include <cmath>

#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::media_io {

std::string pretty_sorted(const Json& value) { return to_string_escaping_slashes(value, /*pretty=*/true); }

Json non_conforming_as_strings(const Json& value) {
  if (const Array* array = value.as_array()) {
    Array out;
    out.reserve(array->size());
    for (const Json& element : *array) out.push_back(non_conforming_as_strings(element));
    return out;
  }
  if (const Object* object = value.as_object()) {
    // Copying the whole object first keeps its keys as they are; the loop then replaces values
    // alone.
    Object out = *object;
    for (Member& member : out) member.value = non_conforming_as_strings(member.value);
    return out;
  }
  if (const Num* num = value.as_num()) {
    if (const auto d = num->as_double_form(); d && !std::isfinite(*d)) {
      // NaN has to be tested before the sign: NaN > 0 is false, so it would otherwise come out as
      // "-inf".
      if (std::isnan(*d)) return Json("nan");
      return Json(*d > 0 ? "inf" : "-inf");
    }
  }
  return value;
}

std::string encode_document(const Json& value) { return pretty_sorted(non_conforming_as_strings(value)); }

std::optional<Json> read_document(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  auto json = parse_bytes(*bytes);
  if (!json) return std::nullopt;
  return std::move(*json);
}

Result<void, std::error_code> write_document(std::string_view text, const std::filesystem::path& path) {
  return write_atomically(text, path);
}

}  // namespace corvelin::media_io
