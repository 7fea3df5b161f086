/*
 * Gives the kit modules their shared file, naming and random-number helpers. Reading goes from
 * bytes to a Json value, and the typed reader in the header decodes that value further, with both
 * steps reporting failure in the same form. Writing makes a randomly named temporary file beside
 * the target and hands it to the atomic write. The functions share no state and report failure
 * through their return values, as an error, an empty result or none.
 */
#include "api/kits/kits.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "api/session/file_copier.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/unicode_text.h"

namespace corvelin::kits {

namespace fs = std::filesystem;
using project_folder::path_string;

// A missing file is an error like any other unreadable one, so callers with an optional file must
// ask exists_at first.
Result<Json, ServiceError> read_json_value(const fs::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) {
    return unexpected(ServiceError::create(ServiceErrorCode::internalError,
                                           fmt::format("{}: {}", path_string(path), io_text(bytes.error()))));
  }
  auto json = parse_bytes(*bytes);
  if (!json) return unexpected(decode_failure(path, json.error()));
  return std::move(*json);
}

ServiceError decode_failure(const fs::path& path, const DecodeError& error) {
  return ServiceError::create(ServiceErrorCode::internalError,
                              fmt::format("{}: {}", path_string(path), error.to_string()));
}

Result<void, ServiceError> write_json(const fs::path& path, const Json& json) {
  std::error_code error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  // With no parent folder nothing ran and the error is still clear, so the check passes.
  if (error) return unexpected(ServiceError::from(error));
  // A temporary name of its own per write: two threads of one process may write the same file at once,
  // and the last rename wins whole.
  auto suffix = random_hex(4);
  if (!suffix) return unexpected(std::move(suffix.error()));
  // Kept in the target's own folder because a rename can't cross file systems. For kit.json the
  // name looks like ".kit.json.tmp-812-9f03c1aa"; the leading dot makes files_in skip one that was
  // left behind.
  const fs::path temporary =
      path.parent_path() / fmt::format(".{}.tmp-{}-{}", file_name(path), static_cast<long>(::getpid()), *suffix);
  auto written = write_atomically(to_pretty(json), path, temporary);
  if (!written) return unexpected(ServiceError::from(written.error()));
  return {};
}

bool exists_at(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

std::string sha256_hex(std::string_view bytes) { return corvelin::sha256_hex(bytes); }

// Works byte by byte, and a lead byte outside ASCII acts as a separator like a space. "Été 2024 –
// Kit" becomes "t-2024-kit": the first letter adds nothing because no dash may open the slug, and
// the run around the long dash gives a single one.
std::string slug(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      out += c;
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (byte >= 0x80 && (byte & 0xC0) == 0x80) {
      continue;  // a continuation byte: its character already counted once
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  const auto first = out.find_first_not_of('-');
  out = first == std::string::npos ? std::string() : out.substr(first);
  while (!out.empty() && out.back() == '-') out.pop_back();
  // The text is plain ASCII by now, so the cut can't split a character. It can leave a dash at the
  // end, when the 24th character is one, which is why the trimming is repeated after it.
  if (out.size() > 24) out.resize(24);
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? std::string("kit") : out;
}

// A listing that breaks off keeps the files found so far, and an entry whose type can't be read is
// left out; neither is reported to the caller.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return files;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const std::string name = file_name(it->path());
    if (name.empty() || name.front() == '.') continue;
    std::error_code type_error;
    if (!it->is_symlink(type_error) && !type_error && it->is_regular_file(type_error) && !type_error) {
      files.push_back(it->path());
    }
  }
  // Plain byte order, so "10.png" comes before "2.png".
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return files;
}

std::string file_name(const fs::path& path) {
  // Lossy text of the last component, the way every other path text of the system is made.
  const fs::path name = path.filename();
  // A path that ends in a slash, such as "fonts/", has no last component.
  if (name.empty()) return {};
  return path_string(name);
}

bool same_name(std::string_view a, std::string_view b) {
  return case_insensitive_eq(trim_whitespace_and_newlines(a), trim_whitespace_and_newlines(b));
}

std::optional<std::int64_t> version_number(std::string_view name) {
  std::string_view digits = name;
  bool negative = false;
  // The sign is taken off by hand because from_chars doesn't accept a plus. "+3" and "007" give 3
  // and 7; "-3", "0" and 9223372036854775808, one above the largest value, give none.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative || value <= 0) return std::nullopt;
  return value;
}

Result<std::string, ServiceError> random_hex(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // The kernel may hand over fewer bytes than asked, so the loop goes on from where the last
    // call stopped, and a call broken off by a signal is simply repeated.
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes without an error is turned into an I/O error; otherwise the loop could spin
    // forever.
    if (got <= 0)
      return unexpected(ServiceError::from(std::error_code(got < 0 ? errno : EIO, std::generic_category())));
    filled += static_cast<std::size_t>(got);
  }
  return lowercase_hex(bytes);
}

ServiceError bad(std::string message) { return ServiceError::create(ServiceErrorCode::badRequest, std::move(message)); }

ServiceError not_found(std::string message) {
  return ServiceError::create(ServiceErrorCode::notFound, std::move(message));
}

}  // namespace corvelin::kits
