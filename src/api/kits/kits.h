#pragma once
// The small pieces every kit library module shares: reading and writing the library's JSON files, the two
// refusal makers, folder listings, kit names as slugs and the comparison of kit names.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "core/json/containers.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin::kits {

// The file's bytes parsed as JSON, or "internalError" "{path}: {reason}" (the system's text when the file
// can't be read, the decoder's when it isn't JSON).
Result<Json, ServiceError> read_json_value(const std::filesystem::path& path);

ServiceError decode_failure(const std::filesystem::path& path, const DecodeError& error);

// A value of a JSON-backed type read from the file; a decode failure is "internalError" "{path}: {reason}".
template <class T>
Result<T, ServiceError> read_json(const std::filesystem::path& path) {
  auto json = read_json_value(path);
  if (!json) return unexpected(std::move(json.error()));
  auto value = from_json<T>(*json);
  if (!value) return unexpected(decode_failure(path, value.error()));
  return std::move(*value);
}

// The pretty JSON text over the file, missing parent folders made first. Written through a temporary file
// and a rename, so a crash mid-write never leaves a damaged library file behind.
Result<void, ServiceError> write_json(const std::filesystem::path& path, const Json& json);

// Whether anything is at the path, a dangling link included.
bool exists_at(const std::filesystem::path& path);

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// ASCII letters lower-cased and digits kept, every other run of characters one "-", trimmed of "-", at most
// 24 characters; "kit" when nothing is left.
std::string slug(std::string_view name);

// The folder's regular files (links neither followed nor kept), names beginning with "." left out, sorted by
// path. Nothing when the folder can't be read.
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder);

// The last component as text (bad UTF-8 as U+FFFD); empty when the path has none.
std::string file_name(const std::filesystem::path& path);

// Equal after trimming white space at both ends and full Unicode lower-casing.
bool same_name(std::string_view a, std::string_view b);

// Whether a directory entry's name reads as a version number: an optional sign, then decimal digits only,
// fitting a signed 64-bit integer and greater than 0.
std::optional<std::int64_t> version_number(std::string_view name);

// `count` random bytes from the kernel as lower-case hexadecimal digits (2 per byte).
Result<std::string, ServiceError> random_hex(std::size_t count);

ServiceError bad(std::string message);
ServiceError not_found(std::string message);

}  // namespace corvelin::kits
