/*
 * Finds, reads and writes a small JSON settings file. Loading turns each failure along the way,
 * from reading to parsing to the type of the value, into the default settings, while saving
 * reports its errors to the caller. Both use the same key constant, so what is saved is what is
 * loaded.
 */
#include "media/analysis/engine_settings.h"

#include <unistd.h>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/path_parts.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDelayKey = "cameraPictureDelay";
// The file holds one number; anything far larger is not it.
constexpr std::size_t kMaxFileBytes = 1 << 20;

}  // namespace

fs::path EngineSettings::url() {
  // The variable is looked at first, so it also overrides the test file in a test process.
  if (const std::optional<std::string_view> set = environment_value("SV_ENGINE_SETTINGS"); set && !set->empty())
    return project_folder::path_of_text(project_folder::expanding_tilde(*set));
  // The process id keeps test processes running side by side out of each other's file.
  if (suite_names::is_test_process())
    return fs::temp_directory_path() / fmt::format("nimbrello-test-engine-settings-{}.json", ::getpid());
  return SuiteNames::support("") / "settings.json";
}

EngineSettings EngineSettings::load(const fs::path& path) {
  EngineSettings settings;
  // Asking for one byte beyond the limit shows whether the file is longer: 1,048,576 bytes are
  // accepted, 1,048,577 give the defaults.
  const auto bytes = read_file_up_to(path, kMaxFileBytes + 1);
  if (!bytes || bytes->size() > kMaxFileBytes) return settings;
  const auto json = parse_bytes(*bytes);
  if (!json) return settings;
  const Object* object = json->as_object();
  if (!object) return settings;
  // A missing key, null or a string such as "0.12" counts as 0.
  settings.camera_picture_delay = Obj(*object).lenient<double>(kDelayKey).value_or(0);
  return settings;
}

EngineSettings EngineSettings::load_default() { return load(url()); }

Result<void, IoError> EngineSettings::save(const fs::path& path) const {
  const fs::path folder = parent_or_dot(path);
  std::error_code error;
  if (!folder.empty()) make_package_folders(folder, error);
  if (error) return unexpected(IoError::from(error));
  const Json json = Json::from(ObjOut().put(kDelayKey, camera_picture_delay));
  auto written = write_atomically(to_string_escaping_slashes(json, true), path);
  if (!written) return unexpected(IoError::from(written.error()));
  return {};
}

}  // namespace corvelin
