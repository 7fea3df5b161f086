#pragma once
// The graphics cache on disk: one entry folder per key in the project's cache folder "graphic", each holding
// "frames.mov", "entry.json" and maybe "glass.json". Entries are made in a staging folder and renamed into place,
// so no partly written entry is ever seen under a key. The store holds no state of its own: its operations work
// on folder paths and on process-wide tables, and any thread may call them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "media/io/encode/encoder_session.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache {

using graphics::GraphicJob;
using graphics::MakeReport;

// What an entry's key text is made of, in the order it is written.
struct KeyParts {
  std::string renderer;
  graphics::GraphicStage stage = graphics::GraphicStage::source;
  std::string renderer_key_text;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t frame_duration = 0;  // flicks
  std::int64_t phase = 0;           // flicks
  std::int64_t frames = 0;
  std::int64_t duration = 0;  // the clip's, flicks
  std::string codec_word;
  bool glass = false;                   // the renderer gives the graphic a glass description
  std::optional<std::string> layer_id;  // one depth layer of a graphic clip
};

inline constexpr int kKeyTextVersion = 1;

std::string key_text(const KeyParts& parts);
// The SHA-256 of the key text as 64 lower-case hexadecimal digits: the entry's folder name.
std::string key_of(std::string_view key_text);
// The key text without its size segment, shared by graphics that differ only in picture size.
std::string stem(std::string_view key_text);

// CORVELIN_GRAPHIC_CODEC exactly "hevc" asks for HEVC with alpha; anything else is ProRes 4444. Read at every
// call.
av::VideoCodec codec();
std::string_view codec_word(av::VideoCodec codec);

// The major version of an engine version text: "engine 15" for "15.3.1"; a text without digits unchanged.
std::string engine_key(std::string_view version);
// A key text of the web-view renderer whose engine segment is in an older form, moved to the current form.
std::optional<std::string> migrated_key_text(std::string_view key_text);

// An upper-case 8-4-4-4-12 UUID text of two fresh random numbers.
std::string uuid_text();

struct Evicted {
  std::string name;
  std::uint64_t bytes = 0;
  bool over_cap = false;  // removed because the cache was over its cap, not for being unused for 14 days

  friend bool operator==(const Evicted&, const Evicted&) = default;
};

inline constexpr std::uint64_t kCacheCap = 4'294'967'296;

class GraphicStore {
 public:
  // Makes the job's entry. `threads` is how many drawing threads the movie writer may use.
  static Result<MakeReport, std::string> make(const GraphicJob& job, unsigned threads,
                                              const graphics::Cancelled& cancelled, const graphics::Progress& progress);

  static bool is_ready(const std::filesystem::path& folder);
  static void set_ready(const std::filesystem::path& folder, bool ready);
  static void mark_used(const std::filesystem::path& folder);
  static void forget();

  // Removes stale staging folders, then the least recently used entries while the total is over the cap and
  // every entry not used for 14 days, sparing the named keys and the entries whose key text has a spared stem.
  static std::vector<Evicted> evict_sparing(const std::filesystem::path& root, std::uint64_t cap,
                                            const std::set<std::string>& spare_keys,
                                            const std::set<std::string>& spare_stems);
  // The same, with the wall-clock time given.
  static std::vector<Evicted> evict_sparing(const std::filesystem::path& root, std::uint64_t cap,
                                            const std::set<std::string>& spare_keys,
                                            const std::set<std::string>& spare_stems,
                                            std::chrono::system_clock::time_point now);
  // Moves entries whose key text changed form to their new key: (old folder name, new key) pairs.
  static std::vector<std::pair<std::string, std::string>> migrate(const std::filesystem::path& root);
  // `migrate` once per root per process, with one line on standard error per moved entry.
  static void migrate_once(const std::filesystem::path& root);

  static std::uint64_t generation();
  static void bump_generation();
  static std::uint64_t picture_generation();
  static void set_housekeeping(bool on);
  static bool housekeeping();

  // The line printed for a removed entry.
  static std::string eviction_line(const Evicted& evicted);
};

}  // namespace corvelin::graphics_cache
