#pragma once
// What a font file itself says about its licence and embedding permissions, read from its name and OS/2
// tables, and the one line a person sees before sharing it. Trouble reading the font never fails the caller:
// it becomes the `problem`.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvelin::text {

struct FontLicence {
  std::string name;  // as the caller shows the file, such as "fonts/Inter-Regular.ttf"
  std::optional<std::string> family;
  std::optional<std::string> licence;
  std::optional<std::string> licence_url;
  std::optional<std::string> notice;
  std::optional<std::string> embedding;
  std::optional<std::string> problem;

  static FontLicence read(const std::filesystem::path& path, std::string name);
  // Fills the optional fields from the font's bytes; the problem text when it can't.
  std::optional<std::string> fill(std::span<const std::uint8_t> bytes);
  std::string line() const;

  friend bool operator==(const FontLicence&, const FontLicence&) = default;
};

// Name ID to text, the best-ranked record for each (Windows English US, other Windows, Unicode, Macintosh).
std::map<std::uint16_t, std::string> name_strings(std::span<const std::uint8_t> table);
// The OS/2 fsType in words, such as "installable, no subsetting".
std::string embedding_words(std::uint16_t fs_type);
// White space collapsed, then at most `most` characters, cut ones ending in "…".
std::string shortened(std::string_view text, std::size_t most);

}  // namespace corvelin::text
