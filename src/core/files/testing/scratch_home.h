#pragma once
// For tests: a fresh folder under the system's temporary folder that stands in for the user's home.
// HOME and the XDG folders point into it and the application's overrides are cleared, so nothing a
// test does can reach the real home folder; everything is put back and the folder removed at the end.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

namespace corvelin {

class ScratchHome {
 public:
  explicit ScratchHome(const std::string& label) {
    static int counter = 0;
    std::error_code ec;
    root_ = std::filesystem::temp_directory_path(ec);
    if (ec) root_ = "/tmp";
    root_ /= "corvelin-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::filesystem::remove_all(root_, ec);
    std::filesystem::create_directories(root_ / "home");
    set("HOME", (root_ / "home").string());
    set("XDG_DATA_HOME", (root_ / "home/.local/share").string());
    set("XDG_CACHE_HOME", (root_ / "home/.cache").string());
    set("USERPROFILE", std::nullopt);
    set("CORVELIN_APP_SUPPORT", std::nullopt);
    set("CORVELIN_CACHES", std::nullopt);
  }
  ~ScratchHome() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  // Sets (or, with none, removes) a variable for the life of this object.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path data() const { return root_ / "home/.local/share"; }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace corvelin
