#pragma once
// The application's own files for the toolkit: the 80 icons views name by path, "icons/{name}.svg",
// each a 24 by 24 outline drawn with round-capped 1.7-unit strokes in black (the toolkit tints it). The
// table is compiled in; loading an icon builds only its small SVG document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/image/asset_source.h"

namespace corvelin::app {

class Assets final : public ui::AssetSource {
 public:
  // The SVG document of the icon whose path is exactly `path`; nothing for any other path.
  std::optional<std::string> load(std::string_view path) const override;
  // Every icon path that begins with `prefix`, in table order ("" and "icons/" list all 80).
  std::vector<std::string> list(std::string_view prefix) const override;
};

}  // namespace corvelin::app
