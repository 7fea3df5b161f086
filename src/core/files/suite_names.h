#pragma once
// Where the application finds the folders it shares with the engine of the earlier product, and how a
// test run is told from a real one. The shared folders sit in the XDG data and cache folders; the
// folder names inside them are the product's own.
//
//   data folder           $XDG_DATA_HOME, else home/.local/share
//   caches root           CORVELIN_CACHES; in a test process <temp>/nimbrello-test-caches;
//                         else $XDG_CACHE_HOME, else home/.cache
//   shared support        data folder/Scrivala/Engine/<name>
//   shared caches         caches root/Scrivala/Engine/<name>
//
// home is HOME, else USERPROFILE, else the empty path (folders relative to the working folder). Nothing
// here creates a folder or fails.

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvelin {

namespace suite_names {

// HOME, else USERPROFILE, else empty.
std::filesystem::path home();
std::filesystem::path application_support();
// An override that is present and not empty wins; then the test-process folder; then the user's.
std::filesystem::path caches_root(std::optional<std::string_view> override_text, bool test_process);
// True when the executable lies in a folder named "deps" or CORVELIN_TESTING is set. Worked out on the
// first call and kept for the life of the process.
bool is_test_process();
// The same test made afresh, for callers that must not rely on the remembered answer.
bool detect_test_process();

}  // namespace suite_names

struct SuiteNames {
  // A relative name, possibly of several parts; the empty name gives the shared folder itself.
  static std::filesystem::path support(std::string_view name);
  static std::filesystem::path caches(std::string_view name);
};

// The value of an environment variable, or none when it is not set.
std::optional<std::string_view> environment_value(const char* name);

}  // namespace corvelin
