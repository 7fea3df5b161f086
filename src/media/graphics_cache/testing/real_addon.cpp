#include "media/graphics_cache/testing/real_addon.h"

#include <fmt/format.h>

#include <system_error>

#include "core/files/read_whole_file.h"
#include "core/testing/checkout.h"
#include "media/graphics_cache/addon/addon_install.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::graphics_cache::testing {

namespace fs = std::filesystem;
using addon::Manifest;
using addon::Part;

std::string packed_name(const Part& part) {
  // "https://registry.npmjs.org/@scope/name/-/name-1.0.0.tgz": the registry name sits before "/-/".
  const std::string_view url = part.url;
  const std::size_t path = url.find('/', url.find("://") + 3);
  const std::string_view name = url.substr(path + 1, url.find("/-/") - path - 1);
  const std::string scope = name.starts_with('@') ? std::string(name.substr(1, name.find('/') - 1)) + "-" : "";
  return scope + part.file_name();
}

std::optional<std::string> real_addon_missing() {
  const fs::path cache = checkout::renderer_addon_parts();
  for (const Part& part : Manifest::pinned().parts) {
    const fs::path file = cache / packed_name(part);
    auto digested = addon::digests(file);
    if (!digested || digested->sha256 != part.sha256)
      return fmt::format("{} isn't in {} whole (run scripts/setup.sh)", packed_name(part), cache.string());
  }
  if (!hyperframes_graphic::headless_shell())
    return fmt::format("no headless shell at {} (apt-get install chromium-headless-shell)",
                       hyperframes_graphic::kSystemShell);
  return std::nullopt;
}

AddonParts::AddonParts(std::function<void(const std::string&, std::string&)> changed)
    : changed_(std::move(changed)),
      server_(std::make_unique<net::ScriptedHttpServer>([this](const auto& request, auto& connection) {
        const std::string name = request.target.substr(1);
        auto bytes = read_whole_file(checkout::renderer_addon_parts() / name);
        if (name.find('/') != std::string::npos || !bytes) return (void)connection.reply(404, "not here");
        std::string body(bytes->begin(), bytes->end());
        if (changed_) changed_(name, body);
        connection.reply(200, body);
      })) {}

AddonParts::~AddonParts() = default;

Manifest AddonParts::manifest() const {
  Manifest manifest = Manifest::pinned();
  for (Part& part : manifest.parts) part.url = server_->url("/" + packed_name(part));
  return manifest;
}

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

}  // namespace corvelin::graphics_cache::testing
