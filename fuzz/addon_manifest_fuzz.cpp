// A renderer add-on manifest of any bytes reads or fails with one sentence; one that reads keeps the promises
// the installer relies on: Node first, a Chrome archive only last (a manifest without one draws with the
// system's shell), https or loopback addresses, lower-case SHA-256 digests, sizes, and package paths inside
// node_modules.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "media/graphics_cache/addon/archive.h"
#include "media/graphics_cache/addon/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::graphics_cache::addon;
  auto manifest = Manifest::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!manifest) {
    if (manifest.error().empty()) std::abort();
    return 0;
  }
  const auto& parts = manifest->parts;
  if (parts.empty() || !std::holds_alternative<NodeKind>(parts.front().kind)) std::abort();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    if (std::holds_alternative<ChromeKind>(part.kind) && i + 1 != parts.size()) std::abort();
    if (manifest->offered && (part.size == 0 || part.sha256.size() != 64)) std::abort();
    if (const auto* package = std::get_if<PackageKind>(&part.kind)) {
      if (!package->path.starts_with("node_modules/") || !safe_relative(package->path)) std::abort();
      if (manifest->offered && (!part.integrity || !part.integrity->starts_with("sha512-"))) std::abort();
    }
  }
  (void)manifest->about_mb();
  return 0;
}
