#pragma once
// The add-on manifest the program carries (resources/renderer-addon-manifest.json), compiled in by the build
// as a generated source of byte arrays.

#include <span>

#include "core/embedded_file.h"

namespace corvelin {

// The embedded files, sorted by path; defined by the generated source.
std::span<const EmbeddedFile> renderer_addon_files();

}  // namespace corvelin
