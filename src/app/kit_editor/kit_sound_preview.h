#pragma once
// A kit sound made ready to hear as a project would play it: probed as a sound effect, put alone on the SFX
// track of a standard project beside its file, and assembled the way the viewer assembles a project. Runs
// off the UI thread; it reads the file and builds values of its own.

#include <filesystem>
#include <string>

#include "core/result.h"
#include "media/composition/built_composition.h"

namespace corvelin::app::kit_editor {

// The composition, or the one sentence why it can't play: the probe's, "{path} has no length." or the
// assembler's.
Result<render::BuiltComposition, std::string> sound_preview(const std::filesystem::path& path);

}  // namespace corvelin::app::kit_editor
