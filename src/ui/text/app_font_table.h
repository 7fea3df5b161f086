#pragma once
// The application's font files and their licences, compiled by the build (cmake/app_fonts.cmake) into the
// programs that draw with them, the application and the teleprompter helper: "FunnelDisplay-Light.ttf" ...
// "SometypeMono-Regular.ttf", sorted by name. A build without the font packages has none.

#include <span>

#include "core/embedded_file.h"

namespace corvelin {

// Defined by the generated source.
std::span<const EmbeddedFile> app_font_table();

}  // namespace corvelin
