#pragma once
// The one text form of cached analysis documents (and of the other files written like them): the JSON
// layer's pretty text with sorted keys, every '/' escaped as "\/", and numbers that are not finite written
// as the strings "nan", "inf" and "-inf". Reading is forgiving: anything missing or damaged is none, and the
// caller recomputes.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin::media_io {

// `to_pretty` of the value with every '/' escaped; non-finite numbers are left as they are.
std::string pretty_sorted(const Json& value);

// The value with every double that is NaN or infinite, at any depth, replaced by "nan", "inf" or "-inf".
Json non_conforming_as_strings(const Json& value);

// The document text of a JSON value, as `CacheJSON::encode` writes it.
std::string encode_document(const Json& value);
// The JSON value of a document file; none when it can't be read or isn't one JSON value.
std::optional<Json> read_document(const std::filesystem::path& path);
// Replaces the file at `path` with `text` whole (a reader never sees a torn document).
Result<void, std::error_code> write_document(std::string_view text, const std::filesystem::path& path);

// Whole cached documents of a result type with a JSON codec.
template <class T>
struct CacheJSON {
  static std::optional<T> read(const std::filesystem::path& path)
    requires JsonReadable<T>
  {
    auto json = read_document(path);
    if (!json) return std::nullopt;
    auto value = from_json<T>(*json);
    if (!value) return std::nullopt;
    return std::move(*value);
  }

  static std::string encode(const T& value)
    requires JsonWritable<T>
  {
    return encode_document(to_json(value));
  }

  static Result<void, std::error_code> write(const T& value, const std::filesystem::path& path)
    requires JsonWritable<T>
  {
    return write_document(encode(value), path);
  }
};

}  // namespace corvelin::media_io
