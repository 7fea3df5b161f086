#pragma once
// For tests: the graphics renderer add-on as a person gets it, installed by the store's real install from a
// loopback copy of the pinned parts that the set-up script keeps (checkout::renderer_addon_parts()). The
// addresses a test run refuses stay refused: the manifest's parts are pointed at the loopback server instead.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/graphics_cache/addon/addon_store.h"
#include "media/web/prepared.h"

namespace corvelin::net {
class ScriptedHttpServer;
}

namespace corvelin::graphics_cache::testing {

// The name `npm pack` gives a registry tarball, as the set-up script keeps it: "{scope}-" before the address's
// file name for a scoped package.
std::string packed_name(const addon::Part& part);

// Why the real add-on can't be installed here (a part missing from the cache, or not whole, or no headless
// shell), or none.
std::optional<std::string> real_addon_missing();

// Serves the pinned parts from the cache on loopback; `changed` serves the named part's bytes edited first.
class AddonParts {
 public:
  explicit AddonParts(std::function<void(const std::string& name, std::string& bytes)> changed = {});
  ~AddonParts();
  AddonParts(const AddonParts&) = delete;
  AddonParts& operator=(const AddonParts&) = delete;

  // The pinned manifest with every part's address on this server.
  addon::Manifest manifest() const;
  // A store that installs into `folder` from this server, as after the person's yes.
  addon::AddonStore store(const std::filesystem::path& folder) const;
  std::size_t requests() const;

 private:
  std::function<void(const std::string&, std::string&)> changed_;
  std::unique_ptr<net::ScriptedHttpServer> server_;
};

// The real add-on installed into `folder` (the application-support folder's "Renderer").
Result<addon::Installed, std::string> install_real_addon(const std::filesystem::path& folder);

// The system's headless shell's own screenshot (`--screenshot`) of the prepared page at its declared size, its
// animations paused `seconds` in once its fonts are ready, over transparency: RGB bytes over black (the
// screenshot premultiplied), scaled with a Lanczos filter to `width` x `height`. Why there is none otherwise.
// The page's index gains the script that pauses it.
Result<std::string, std::string> shell_screenshot(const web::Prepared& page, double seconds, int width, int height);

// The peak signal-to-noise ratio of two RGB pictures of the same size, in dB (99 when they are the same).
double psnr(std::string_view a, std::string_view b);

}  // namespace corvelin::graphics_cache::testing
