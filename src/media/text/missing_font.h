#pragma once
// A font that text clips use and this machine lacks: the family, the clips drawn in the fallback face instead,
// and what installs it. The render warnings and the engine's checks both tell of it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvelin::render {

struct MissingFont {
  std::string family;
  std::vector<std::string> clip_ids;
  std::string install_id;             // what the asset installer takes ("fontsource:inter")
  std::optional<std::string> preset;  // the title preset the font comes from
  friend bool operator==(const MissingFont&, const MissingFont&) = default;
};

namespace missing_font {
// The sentence for a missing font used by `clips` text clips, naming the family text falls back to
// (`project_fonts::fallback_family`).
std::string warning_count(const MissingFont& font, std::size_t clips);
}  // namespace missing_font

}  // namespace corvelin::render
