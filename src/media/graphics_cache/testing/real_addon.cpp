/*
 * Installs the renderer add-on for tests from a local HTTP server, and gives them a reference
 * picture to compare renderings with. `real_addon_missing` tells whether the cached parts and the
 * headless shell are there, and `install_real_addon` runs the store's install against an
 * `AddonParts` server. `shell_screenshot` pauses a page's animations, has the shell photograph it
 * and ffmpeg turn that into raw RGB, which `psnr` can score against another picture.
 */
#include "media/graphics_cache/testing/real_addon.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <system_error>

#include "core/files/read_whole_file.h"
#include "core/testing/checkout.h"
#include "media/graphics_cache/addon/addon_install.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/io/testing/scripted_http_server.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::graphics_cache::testing {

namespace fs = std::filesystem;
using addon::Manifest;
using addon::Part;

std::string packed_name(const Part& part) {
  // "https://registry.npmjs.org/@scope/name/-/name-1.0.0.tgz": the registry name sits before "/-/".
  const std::string_view url = part.url;
  // The search starts past "://", so it finds the slash that ends the host. In the example above
  // the name is "@scope/name", the scope becomes "scope-" and the result is
  // "scope-name-1.0.0.tgz".
  const std::size_t path = url.find('/', url.find("://") + 3);
  const std::string_view name = url.substr(path + 1, url.find("/-/") - path - 1);
  const std::string scope = name.starts_with('@') ? std::string(name.substr(1, name.find('/') - 1)) + "-" : "";
  return scope + part.file_name();
}

std::optional<std::string> real_addon_missing() {
  const fs::path cache = checkout::renderer_addon_parts();
  for (const Part& part : Manifest::pinned().parts) {
    const fs::path file = cache / packed_name(part);
    // A part that can't be read and one whose digest differs are reported alike.
    auto digested = addon::digests(file);
    if (!digested || digested->sha256 != part.sha256)
      return fmt::format("{} isn't in {} whole (run scripts/setup.sh)", packed_name(part), cache.string());
  }
  if (!hyperframes_graphic::headless_shell())
    return fmt::format("no headless shell at {} (apt-get install chromium-headless-shell)",
                       hyperframes_graphic::kSystemShell);
  return std::nullopt;
}

// `changed_` is declared before `server_`, so it is set before a request can arrive and outlives
// the server that calls it.
AddonParts::AddonParts(std::function<void(const std::string&, std::string&)> changed)
    : changed_(std::move(changed)),
      server_(std::make_unique<net::ScriptedHttpServer>([this](const auto& request, auto& connection) {
        const std::string name = request.target.substr(1);
        auto bytes = read_whole_file(checkout::renderer_addon_parts() / name);
        if (name.find('/') != std::string::npos || !bytes) return (void)connection.reply(404, "not here");
        std::string body(bytes->begin(), bytes->end());
        // The edit is made to a copy of the bytes, so the cached file stays as it was for later
        // tests.
        if (changed_) changed_(name, body);
        connection.reply(200, body);
      })) {}

// Defined here because the header only declares the server's class, and `unique_ptr` needs the
// whole type to delete it.
AddonParts::~AddonParts() = default;

Manifest AddonParts::manifest() const {
  Manifest manifest = Manifest::pinned();
  for (Part& part : manifest.parts) part.url = server_->url("/" + packed_name(part));
  return manifest;
}

// The store's addresses lead to this object's server, so the `AddonParts` must outlive any install
// from it.
addon::AddonStore AddonParts::store(const fs::path& folder) const {
  addon::AddonStore store = addon::AddonStore::standard();
  store.folder = folder;
  store.manifest = manifest();
  return store.after_yes();
}

std::size_t AddonParts::requests() const { return server_->requests().size(); }

Result<addon::Installed, std::string> install_real_addon(const fs::path& folder) {
  const AddonParts parts;
  const addon::AddonStore store = parts.store(folder);
  addon::InstallWatch watch(store.manifest.download_bytes());
  return store.install(watch);
}

// The time goes into the script in whole milliseconds: 1.5 seconds becomes 1500. Each call appends
// another script to the page's index.
Result<std::string, std::string> shell_screenshot(const web::Prepared& page, double seconds, int width, int height) {
  std::ofstream(page.index, std::ios::app)
      << "<script>addEventListener('load', () => (document.fonts ? document.fonts.ready : Promise.resolve())"
         ".then(() => document.getAnimations().forEach((a) => { a.pause(); a.currentTime = "
      << std::lround(seconds * 1000) << "; })));</script>\n";
  const fs::path shot = page.index.parent_path() / "shell-screenshot.png";
  std::error_code ignored;
  // An earlier screenshot is removed, since the check after the command takes the file's presence
  // as its sign of success.
  fs::remove(shot, ignored);
  av::mux::command_output(
      fmt::format("'{}' --no-sandbox --disable-gpu --hide-scrollbars --window-size={},{} "
                  "--default-background-color=00000000 --virtual-time-budget=2000 "
                  "--screenshot='{}' 'file://{}' 2>/dev/null",
                  hyperframes_graphic::kSystemShell, std::lround(page.width), std::lround(page.height), shot.string(),
                  page.index.string()));
  if (!fs::exists(shot)) return unexpected(fmt::format("{} made no screenshot", hyperframes_graphic::kSystemShell));
  std::string still = av::mux::command_output(fmt::format(
      "ffmpeg -v error -i '{}' -filter_complex \"[0:v]scale={}:{}:flags=lanczos,format=rgba,premultiply=inplace=1,"
      "format=rgb24\" -f rawvideo - 2>/dev/null",
      shot.string(), width, height));
  // Three bytes a pixel: 64 x 36 must give exactly 6,912. A failed ffmpeg run, whose messages are
  // dropped, shows up here as a wrong size.
  if (still.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
    return unexpected(fmt::format("ffmpeg read {} bytes of the screenshot", still.size()));
  return still;
}

// The loop runs over `a`, so `b` must be at least as long, and `a` must not be empty.
double psnr(std::string_view a, std::string_view b) {
  double squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<unsigned char>(a[i]) - static_cast<double>(static_cast<unsigned char>(b[i]));
    squares += d * d;
  }
  const double mean = squares / static_cast<double>(a.size());
  // Equal pictures have no error to divide by, hence the fixed 99. If every byte is off by one,
  // the mean is 1 and the result about 48.1 dB.
  return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace corvelin::graphics_cache::testing
