/*
 * Tells from a folder's name alone whether a media search should stay out of it.
 */
#include "api/media_intake/package_folders.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/text/ascii_text.h"

namespace corvelin::package_folders {

bool is_package(std::string_view name) {
  static constexpr std::array<std::string_view, 15> kExtensions = {
      "app",       "key",       "rtfd",      "kext",       "pages",       "bundle",        "plugin",  "numbers",
      "framework", "fcpbundle", "xcodeproj", "playground", "xcworkspace", "photoslibrary", "scrivala"};
  // Only the last dot counts: "Deck.KeY" gives "key", a package, while "v1.2" gives "2", which is
  // none.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = ascii_lowered(name.substr(dot + 1));
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

// Unlike the extensions, "node_modules" must match in exact case.
bool is_passed_over(std::string_view name) { return name == "node_modules" || is_package(name); }

}  // namespace corvelin::package_folders
