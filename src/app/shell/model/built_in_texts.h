#pragma once
// The texts of src/app/shell/Resources, compiled into the program by the build: the copies used when the
// files beside the executable are missing or unusable, so a build that was never installed still has them.

#include <span>
#include <string_view>

#include "core/embedded_file.h"

namespace corvelin {

// Every file of the folder, sorted by name. Defined by the generated source.
std::span<const EmbeddedFile> built_in_text_table();

}  // namespace corvelin

namespace corvelin::app {

// The built-in copy of the named file ("WelcomeScript.md", "Changelog.md"); empty for a name not built in.
std::string_view built_in_text(std::string_view name);

}  // namespace corvelin::app
