#pragma once
// The title presets the system ships with, and the full list that adds the content packs' own. Every
// call makes new values the caller owns.

#include <vector>

#include "core/kit/title_preset.h"

namespace corvelin::title_presets {

// The five built-in presets: label, callout, sectionHeader, version, caption.
std::vector<TitlePreset> built_in();

// The built-in presets, then each of `pack_titles` in order whose id differs from every built-in id
// when ASCII letters are compared without regard to case (a pack cannot shadow a built-in preset).
std::vector<TitlePreset> with_pack_titles(const std::vector<TitlePreset>& pack_titles);

// with_pack_titles over the built-in packs' title presets.
std::vector<TitlePreset> all();

}  // namespace corvelin::title_presets
