#pragma once
// The files under src/core/kit/assets/, compiled into the program by the build (a generated source of
// byte arrays), so that the built-in content packs need nothing from disk.

#include <optional>
#include <span>
#include <string_view>

#include "core/embedded_file.h"

namespace corvelin {

// Every asset file, sorted by path (byte order). Defined by the generated source.
std::span<const EmbeddedFile> kit_asset_table();

// The file at that path, or none.
std::optional<EmbeddedFile> kit_asset(std::string_view path);

}  // namespace corvelin
