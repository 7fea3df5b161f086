#pragma once
// The font files registered for this process (a project's own fonts), each with the version of the file that
// was registered, so a file is registered again only when it changes on disk.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvelin::text {

struct FontRegistryStamp {
  std::uint64_t size = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const FontRegistryStamp&) const = default;
};

// The file's size and nanosecond modification time (links followed); nothing when it cannot be read.
std::optional<FontRegistryStamp> stamp_of(const std::filesystem::path& path);

class FontRegistry {
 public:
  // The process's registry.
  static FontRegistry& shared();

  // Registers the files that are new or changed since their last registration (withdrawing the old one and
  // forgetting the kept bytes), in path order; returns those that registered. A file refused is remembered
  // too, and tried again only once it changes.
  std::vector<std::filesystem::path> register_files(std::vector<std::filesystem::path> paths);
  // Withdraws the registrations whose files are gone (forgetting their kept bytes), so their faces are no longer
  // matched; returns those files as registered. A file put back registers again.
  std::vector<std::filesystem::path> withdraw_missing();
  // The registered files' keys, in key order.
  std::vector<std::filesystem::path> files() const;

  // The key of a path: made lexical ("." dropped, ".." removing an ordinary name before it and dropped
  // otherwise), as "/"-separated text with invalid UTF-8 replaced.
  static std::string key_of(const std::filesystem::path& path);

 private:
  struct Entry {
    FontRegistryStamp stamp;
    std::filesystem::path registered_as;  // the spelling the file was registered under
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry> stamps_;
};

}  // namespace corvelin::text
