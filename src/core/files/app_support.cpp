/*
 * Finds the folder for the program's own data and carries an older folder over to the newer name.
 * At launch the older folder is renamed; if that fails, its settings file is copied, and the
 * outcome comes back as a value that log_line turns into text. Until the newer folder exists,
 * resolve gives the older one, so a path taken before the migration can be out of date after it.
 */
#include "core/files/app_support.h"

#include <system_error>

#include <sys/stat.h>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"
#include "core/overloaded.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

// Something is there when its metadata can be read.
bool exists_at(const fs::path& p) {
  struct stat st {};
  // stat follows links, so a link to nothing counts as absent, as does a path that can't be
  // reached.
  return ::stat(p.c_str(), &st) == 0;
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  // The error code keeps this from throwing; a path that can't be examined counts as no folder.
  return fs::is_directory(p, ec);
}

// The settings file is far smaller; a larger one is not the settings.
constexpr std::size_t kSettingsCap = std::size_t{16} << 20;

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::optional<std::string> Migration::log_line() const {
  // Each outcome has its own handler, so adding one to the variant without a handler here doesn't
  // compile.
  return std::visit(Overloaded{
                        [](const Moved& m) -> std::optional<std::string> {
                          return fmt::format("moved {} to {}", m.from.string(), m.to.string());
                        },
                        [](const SettingsCopied& m) -> std::optional<std::string> {
                          return fmt::format("couldn't move {} to {} ({}); copied its settings.json and left the rest",
                                             m.from.string(), m.to.string(), m.reason);
                        },
                        [](const Failed& m) -> std::optional<std::string> {
                          return fmt::format("couldn't move {} to {} or copy its settings ({}); starting fresh",
                                             m.from.string(), m.to.string(), m.message);
                        },
                        [](const BothPresent& m) -> std::optional<std::string> {
                          return fmt::format("using {}; {} is there too and left as it is", m.to.string(),
                                             m.from.string());
                        },
                        [](const Nothing&) -> std::optional<std::string> { return std::nullopt; },
                    },
                    outcome);
}

namespace app_support {

fs::path resolve(std::optional<std::string_view> override_text, const fs::path& base) {
  // An override is taken as it is, whether or not it exists; an empty one counts as unset.
  if (override_text && !override_text->empty()) return fs::path(*override_text);
  fs::path newer = base / "Nimbrello";
  fs::path older = base / "Corvelin";
  // Anything at the newer path wins, even a plain file.
  if (!exists_at(newer) && is_folder(older)) return older;
  return newer;
}

fs::path folder() { return resolve(environment_value("CORVELIN_APP_SUPPORT"), suite_names::application_support()); }

Migration migrate(const fs::path& older, const fs::path& newer) {
  const bool older_is_folder = is_folder(older);
  // What writes killed in an earlier run left in the folder goes before anything reads it.
  if (is_folder(newer)) remove_stale_temporaries_in(newer);
  // Checked before the rename, which on POSIX systems could replace an empty folder at the newer
  // path.
  if (exists_at(newer)) {
    if (older_is_folder) return {Migration::BothPresent{older, newer}};
    return {};
  }
  if (!older_is_folder) return {};

  std::error_code ec;
  if (newer.has_parent_path()) fs::create_directories(newer.parent_path(), ec);  // a failure shows in the rename
  ec.clear();
  fs::rename(older, newer, ec);
  if (!ec) return {Migration::Moved{older, newer}};

  // Kept as text now, since the fallback may fail for a reason of its own and Failed reports both.
  const std::string reason = ec.message();
  std::error_code second;
  // Once this folder exists, the next launch finds both and leaves the older one alone, so the
  // move isn't tried again.
  fs::create_directories(newer, second);
  if (!second) {
    const fs::path settings = older / "settings.json";
    // Copied whole or not at all: a copy cut short by a kill would pass for the settings.
    if (is_file(settings)) {
      // The cap bounds what is read into memory, and a settings.json that is a link is read
      // through to its target.
      Result<std::string, std::error_code> bytes = read_file_within(settings, kSettingsCap, LinkAtName::follow);
      if (bytes) {
        if (auto written = write_atomically(*bytes, newer / "settings.json"); !written) second = written.error();
      } else {
        second = bytes.error();
      }
    }
  }
  if (second) return {Migration::Failed{older, newer, fmt::format("{}; {}", reason, second.message())}};
  return {Migration::SettingsCopied{older, newer, reason}};
}

Migration migrate_at_launch() {
  // With an override in use the standard folders stay untouched, and the same goes for a test
  // process.
  if (const auto v = environment_value("CORVELIN_APP_SUPPORT"); v && !v->empty()) return {};
  if (suite_names::detect_test_process()) return {};
  const fs::path base = suite_names::application_support();
  return migrate(base / "Corvelin", base / "Nimbrello");
}

}  // namespace app_support

}  // namespace corvelin
