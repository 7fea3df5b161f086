#pragma once
// The privacy switches: the application reaches an outside service only while the user leaves its
// switch on. The choice lives in "privacy.json" in the application-support folder; the application
// follows that file, and every outside request calls `check` just before it is sent, which re-reads the
// file whenever its modification time or size changed (edits by hand or by another process count).
//
// A missing file means every service is on. A file that exists but cannot be read or parsed keeps the
// switches last read from it (every service off when none ever were) and logs one line: a half-written
// or damaged file must never switch on a service the user turned off.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/io_error.h"
#include "core/json/enum_words.h"
#include "core/result.h"

namespace corvelin::online {

// The outside services, in the order in which lists of them are kept and described.
enum class Online {
  update_checks,
  account,
  feedback,
  asset_search,
  fal,
  auphonic,
  models,
  renderer,
  page_capture,
  cloud_link,
  epidemic,
};

inline constexpr std::array kAllServices = {
    Online::update_checks, Online::account,    Online::feedback, Online::asset_search,
    Online::fal,           Online::auphonic,   Online::models,   Online::renderer,
    Online::page_capture,  Online::cloud_link, Online::epidemic,
};

// How a service reaches a host.
enum class HostKind { direct, downloads_passed_on, named_in_answers, any_site_named };

struct Host {
  std::string_view name;
  HostKind kind;
};

// The fixed description of one service, as the privacy page shows it.
struct Entry {
  std::string_view key;
  std::string_view title;
  std::string_view sent;
  std::span<const Host> hosts;
  std::string_view when;
  std::string_view when_off;  // what still works while it is off; may be empty
  std::string_view off_note;  // the message of a refusal
  Online service;
  bool only_when_asked;
  bool in_this_version;
  bool on_by_default;
};

// Words of the privacy page.
inline constexpr std::string_view kOnItsOwn = "On its own";
inline constexpr std::string_view kOnlyWhenYouAsk = "Only when you ask";
inline constexpr std::string_view kNotInThisVersion = "Not in this version.";
inline constexpr std::string_view kNoHostsYet = "No hosts yet.";

std::string_view key(Online service);
// Exact, case-sensitive.
std::optional<Online> from_key(std::string_view key);
const Entry& entry(Online service);
std::string_view off_line(Online service);

// The services that are off, in the order of `Online`, each once. Empty: everything on.
struct Switches {
  std::vector<Online> off;

  static Switches defaults() { return {}; }
  static Switches all_off();

  Switches with(Online service, bool on) const;
  bool is_on(Online service) const;
  // "updateChecks:on,account:on,feedback:off,..." over every service.
  std::string describe() const;

  friend bool operator==(const Switches&, const Switches&) = default;
};

// A request refused because its service is switched off.
struct Refused {
  Online service;
  std::string_view message() const { return off_line(service); }
  friend bool operator==(const Refused&, const Refused&) = default;
};

// "privacy.json" in the folder.
std::filesystem::path file_in(const std::filesystem::path& folder);
// The switches in the file. A missing file gives the defaults; none when the file is there but cannot
// be read or is not JSON (`problem`, when given, receives why).
std::optional<Switches> read_file(const std::filesystem::path& path, std::string* problem = nullptr);
// Creates the folder with its parents and writes "privacy.json" in it atomically.
Result<void, IoError> write_file(const std::filesystem::path& folder, const Switches& switches);

// The followed file and the switches last read from it. The process has one (`held()`); tests make
// their own.
class Held {
 public:
  using Log = std::function<void(std::string_view line)>;
  // Lines go to standard error unless another log is given.
  explicit Held(Log log = {});

  // Follows that file from now on: the switches are the defaults until the next question reads it.
  void follow_file(const std::filesystem::path& path);
  std::optional<std::filesystem::path> followed_file() const;

  // The switches in force now; reads the file again when its modification time or size changed.
  Switches current();
  bool is_on(Online service) { return current().is_on(service); }
  Result<void, Refused> check(Online service);

  // Reads the file afresh, changes one switch and writes it back. Calls are taken one at a time, so two
  // pages flipping different switches at once both take effect.
  Result<Switches, IoError> set(Online service, bool on);

 private:
  struct Stamp {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint64_t size = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };

  Switches after_bad_read_locked(const std::string& problem);

  mutable std::mutex mutex_;
  std::mutex set_mutex_;  // taken before mutex_, never inside it
  std::optional<std::filesystem::path> path_;
  Switches switches_;
  std::optional<Stamp> stamp_;
  std::optional<Switches> last_read_;
  Log log_;
};

// The process-wide switches that every outside request consults.
Held& held();
void follow_file(const std::filesystem::path& path);
std::optional<std::filesystem::path> followed_file();
Switches current();
bool is_on(Online service);
Result<void, Refused> check(Online service);
Result<Switches, IoError> set(Online service, bool on);

}  // namespace corvelin::online

namespace corvelin {

template <>
struct EnumWords<online::Online> {
  static constexpr std::string_view type_name = "Online";
  static constexpr std::array words = {
      EnumWord<online::Online>{online::Online::update_checks, "updateChecks"},
      EnumWord<online::Online>{online::Online::account, "account"},
      EnumWord<online::Online>{online::Online::feedback, "feedback"},
      EnumWord<online::Online>{online::Online::asset_search, "assetSearch"},
      EnumWord<online::Online>{online::Online::fal, "fal"},
      EnumWord<online::Online>{online::Online::auphonic, "auphonic"},
      EnumWord<online::Online>{online::Online::models, "models"},
      EnumWord<online::Online>{online::Online::renderer, "renderer"},
      EnumWord<online::Online>{online::Online::page_capture, "pageCapture"},
      EnumWord<online::Online>{online::Online::cloud_link, "cloudLink"},
      EnumWord<online::Online>{online::Online::epidemic, "epidemic"},
  };
};

// The file form: {"switches": {key: on, ...every service}, "version": 1}. Reading never fails: without a
// "switches" object every service is on, and a key that is missing or not a boolean leaves it on.
template <>
struct JsonCodec<online::Switches> {
  static Result<online::Switches, DecodeError> read(const Json& j);
  static Json write(const online::Switches& switches);
};

}  // namespace corvelin
