#pragma once
// The title presets the system ships with, and the full list that adds the content packs' own. Every
// call makes new values the caller owns.

#include <optional>
#include <string>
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

// The first preset of `all` whose id equals `id` after full Unicode lower-casing of both; none for no id.
std::optional<TitlePreset> preset(const std::optional<std::string>& id);

// The style of `preset(id)` over the fixed text defaults; the defaults themselves when none is found.
TextStyleResolved preset_style(const std::optional<std::string>& id);

}  // namespace corvelin::title_presets
