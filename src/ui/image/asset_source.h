#pragma once
// Where the toolkit reads the application's own files, such as the SVG icons views name by path
// ("icons/plus.svg"). The application installs its source once at start; until then there is none and
// every icon draws nothing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::ui {

class AssetSource {
 public:
  virtual ~AssetSource() = default;

  // The file's bytes; nothing when there is no such file.
  virtual std::optional<std::string> load(std::string_view path) const = 0;
  // The paths that begin with `prefix`.
  virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

// Replaces the source; none removes it.
void set_asset_source(std::shared_ptr<const AssetSource> source);
std::shared_ptr<const AssetSource> asset_source();

}  // namespace corvelin::ui
