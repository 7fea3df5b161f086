#pragma once
// Whether this build can update itself. The rule takes what a build ships (an update framework, a feed
// address and the public key updates are signed with) and says ready, with the feed, or not, with why.
//
// On Linux the system's package manager updates the application: no update framework ships with it, so
// the native reading is never ready and says where updates come from instead.

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace corvelin::app::updater {

struct Readiness {
  std::optional<std::string> feed;  // ready, with the feed address trimmed
  std::string reason;               // why not, when not ready

  bool ready() const { return feed.has_value(); }
  friend bool operator==(const Readiness&, const Readiness&) = default;
};

// The first failing test decides: no framework, no feed (or only white space), then a key that is not 44
// characters of standard Base64 ending in exactly one "=" once trimmed.
Readiness readiness(bool framework_present, const std::optional<std::string>& feed,
                    const std::optional<std::string>& key);

namespace native {

// "Updates come with your system's package manager."
extern const char* const kPackageManagerUpdates;

// The update framework beside the executable: none on this system.
std::optional<std::filesystem::path> framework_path();

// This build's readiness: without a framework, the package manager's sentence.
Readiness read_readiness();

// A started updater. None can be started here (there is no framework to start); the type keeps the calls
// its callers make, each answering as an updater that cannot check would.
class Updater {
 public:
  // Fails with the reason, always, on this system.
  static Result<Updater, std::string> start();

  std::optional<std::string> feed() const { return std::nullopt; }
  bool can_check() const { return false; }
  void check() {}
  void check_in_background() {}
  void set_automatic_checks(bool) {}
  std::optional<double> last_check() const { return std::nullopt; }

 private:
  Updater() = default;
};

}  // namespace native
}  // namespace corvelin::app::updater
