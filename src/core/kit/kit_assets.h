#pragma once
// The files under src/core/kit/assets/, compiled into the program by the build (a generated source of
// byte arrays), so that the built-in content packs need nothing from disk.

#include <optional>
#include <span>
#include <string_view>

namespace corvelin {

struct EmbeddedFile {
  std::string_view path;  // relative to the assets folder, "/" between folders: "scrivala/base.css"
  std::span<const unsigned char> bytes;

  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// Every asset file, sorted by path (byte order). Defined by the generated source.
std::span<const EmbeddedFile> kit_asset_table();

// The file at that path, or none.
std::optional<EmbeddedFile> kit_asset(std::string_view path);

}  // namespace corvelin
