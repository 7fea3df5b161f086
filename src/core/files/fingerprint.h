#pragma once
// A media file recognised across renames, moves and copies: its size, its modification time and a SHA-256
// of its content, where a file above 2 MiB is sampled at both ends so that a long recording costs one
// seek and 2 MiB of reading. Stored as "{size}-{modified}-{hash}"; "{size}-{hash}" is its content id.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/result.h"

namespace corvelin::fingerprint {

struct FileStat {
  std::int64_t size = 0;      // bytes
  std::int64_t modified = 0;  // whole milliseconds since 1970-01-01 UTC, rounded down (negative before)

  // The metadata of the path, symbolic links followed, or the system's error.
  static Result<FileStat, std::error_code> of(const std::filesystem::path& path);

  friend bool operator==(const FileStat&, const FileStat&) = default;
};

struct Fingerprint {
  // Files up to this size are hashed whole; larger ones by their first and last block.
  static constexpr std::int64_t whole_file_limit = 2 * 1024 * 1024;
  static constexpr std::int64_t block_size = 1024 * 1024;

  std::string hash;  // 64 lower-case hexadecimal digits (as read from a text: anything not empty)
  std::int64_t size = 0;
  std::int64_t modified = 0;

  // FileStat::of, then content_hash with the stat's size.
  static Result<Fingerprint, std::error_code> compute(const std::filesystem::path& path);
  // The SHA-256 text of the whole file when `size` is at most 2 MiB, else of its first block followed by
  // the block that starts 1 MiB before `size`. The size is taken as given, not measured again: a file
  // that has shrunk gives a shorter last block.
  static Result<std::string, std::error_code> content_hash(const std::filesystem::path& path, std::int64_t size);
  // The stored text read back: split at "-" into three pieces from the left, passing over a "-" that
  // would end an empty piece; the third piece is the rest, "-" included. Both numbers must read as
  // signed 64-bit decimals ("+" allowed) and the hash must not be empty; otherwise none.
  static std::optional<Fingerprint> parse(std::string_view text);

  // "{size}-{modified}-{hash}"
  std::string text() const;
  // "{size}-{hash}": equal content ids are taken to be the same content.
  std::string content_id() const;
  // Whether the file at the path still has this size and modification time; the hash is not recomputed.
  bool matches_stat(const std::filesystem::path& path) const;

  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// Up to one block (1 MiB) read from the descriptor's current position: fewer bytes only at the end of
// the file. Interrupted and short reads are continued.
Result<std::string, std::error_code> read_up_to(int fd);

}  // namespace corvelin::fingerprint

template <>
struct fmt::formatter<corvelin::fingerprint::Fingerprint> : fmt::formatter<std::string_view> {
  auto format(const corvelin::fingerprint::Fingerprint& f, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(f.text(), ctx);
  }
};
