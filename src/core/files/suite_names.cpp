/*
 * Works out shared data and cache folders from environment variables and from whether the process
 * is a test. SuiteNames joins these roots with a fixed subfolder and the caller's name. The
 * variables are read again on each call, but is_test_process keeps its first answer, so setting
 * CORVELIN_TESTING later doesn't change it.
 */
#include "core/files/suite_names.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "core/files/xdg_data_home.h"

namespace corvelin {

namespace fs = std::filesystem;

// The view points into the environment's own storage, so copy it before the variable can be
// changed.
std::optional<std::string_view> environment_value(const char* name) {
  if (const char* v = std::getenv(name)) return std::string_view(v);
  return std::nullopt;
}

namespace {

bool present(const std::optional<std::string_view>& v) { return v && !v->empty(); }

// An XDG base folder counts only when it is an absolute path, as the base-directory rules ask.
std::optional<fs::path> xdg_folder(const char* variable) {
  const auto v = environment_value(variable);
  // present comes first because front() needs a view that isn't empty.
  if (!present(v) || v->front() != '/') return std::nullopt;
  return fs::path(*v);
}

// Joining an empty name would leave a trailing separator on the path.
fs::path under(const fs::path& base, std::string_view name) { return name.empty() ? base : base / name; }

}  // namespace

namespace suite_names {

fs::path home() {
  if (auto h = environment_value("HOME")) return fs::path(*h);
  if (auto h = environment_value("USERPROFILE")) return fs::path(*h);
  return {};
}

fs::path application_support() { return xdg_data_home(home()); }

fs::path caches_root(std::optional<std::string_view> override_text, bool test_process) {
  if (present(override_text)) return fs::path(*override_text);
  if (test_process) {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / "nimbrello-test-caches";
  }
  if (auto xdg = xdg_folder("XDG_CACHE_HOME")) return *xdg;
  return home() / ".cache";
}

bool detect_test_process() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // An executable at /x/deps/run matches, while /x/deps/sub/run doesn't: only the immediate folder
  // counts.
  if (!ec && exe.parent_path().filename() == "deps") return true;
  return environment_value("CORVELIN_TESTING").has_value();
}

bool is_test_process() {
  // 0: not yet known, 1: no, 2: yes. Two threads asking first both work out the same answer.
  static std::atomic<std::uint8_t> known{0};
  // Relaxed order is enough, as no other data is published through this value.
  std::uint8_t v = known.load(std::memory_order_relaxed);
  if (v == 0) {
    v = detect_test_process() ? 2 : 1;
    known.store(v, std::memory_order_relaxed);
  }
  return v == 2;
}

}  // namespace suite_names

fs::path SuiteNames::support(std::string_view name) {
  return under(suite_names::application_support() / "Scrivala/Engine", name);
}

fs::path SuiteNames::caches(std::string_view name) {
  return under(suite_names::caches_root(environment_value("CORVELIN_CACHES"), suite_names::is_test_process()) /
                   "Scrivala/Engine",
               name);
}

}  // namespace corvelin
