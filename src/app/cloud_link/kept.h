#pragma once
// Kept masters: the movie rendered for a link, kept beside a small record so that a link that failed before
// its upload existed can be made again without rendering, as long as the edit has not changed since. Plain
// files and no state of its own; records are written atomically under a hidden name the listings skip.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/cloud_link/client.h"
#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/result.h"

namespace corvelin {
struct Project;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::app::cloud_link::kept {

struct Facts {
  std::string requested;  // "1080p" or "2160p"
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t duration_ms = 0;
  std::int64_t frame_rate_numerator = 0;
  std::int64_t frame_rate_denominator = 0;
  friend bool operator==(const Facts&, const Facts&) = default;
};

// What a master was made from.
struct Source {
  std::string project_id;
  std::string project_path;
  std::string fingerprint;  // 64 lower-case hex digits
  friend bool operator==(const Source&, const Source&) = default;
};

struct Kept {
  std::string id;    // the movie's stem and the record's name
  std::string file;  // the movie's name inside the masters folder
  std::string project_id;
  std::string project_path;
  std::string fingerprint;
  std::string title;
  Facts facts;
  std::optional<std::string> project_title;
  std::optional<std::string> error;  // the last failed attempt's message
  std::uint64_t size_bytes = 0;
  double made_at = 0;  // seconds since 1970

  // The movie is a regular file (links followed) of exactly size_bytes.
  bool file_is_there(const std::filesystem::path& masters) const;
  std::string row_words() const;

  Json to_json() const;
  // Ids and file names must be plain names inside the folder: "..", "/" and the like fail the record.
  static Result<Kept, DecodeError> from_json(const Json& j);
  friend bool operator==(const Kept&, const Kept&) = default;
};

// The SHA-256 of the edit as it renders: the project's JSON, its folder, each media file's and asset file's
// size and modification time (metadata only), and the export options (compact JSON) of the master.
Source fingerprint(const Project& project, const project_folder::ProjectFolder& folder, std::string_view options_json,
                   bool uhd);
// "{size} {mtime in ns}", or "missing"; links followed.
std::string stamp(const std::filesystem::path& path);

// The first intact record of this source; this project's other records are removed with their movies.
std::optional<Kept> take_matching(const std::filesystem::path& masters, const Source& source);
Result<void, std::error_code> write(const std::filesystem::path& masters, const Kept& kept);
// Movie and record; errors ignored.
void remove(const std::filesystem::path& masters, const Kept& kept);
// The record only; errors ignored.
void remove_record(const std::filesystem::path& masters, std::string_view id);
// The records whose movie is there, oldest first.
std::vector<Kept> load_all(const std::filesystem::path& masters);

struct Age {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};
inline constexpr Age kSweepAge{900, 0};
// Removes records without a movie and files no record or checkpoint names, once at least `minimum` old
// (hidden files a day); how many went.
std::size_t sweep(const std::filesystem::path& root, Age minimum);

// Whether a failed create leaves the master kept for Try again.
bool keeps_master(const CloudError& error);
// A message fit for the middle of a sentence: trimmed, without its final full stops, the first letter
// lowered when the second is lower-case.
std::string trim_stop(std::string_view text);
std::string kept_words(std::string_view message, std::uint64_t size_bytes);

}  // namespace corvelin::app::cloud_link::kept
