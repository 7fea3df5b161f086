#pragma once
// The graphic templates of the built-in content packs, built from the packs' compiled-in files on first use
// and shared for the program's life; any thread may ask for them.

#include <span>
#include <string_view>
#include <vector>

#include "core/graphic_templates/graphic_template.h"
#include "core/kit/packs.h"

namespace corvelin::packs {

// Each pack's templates, built with its base style and runtime script and stamped with its id. A pack with a
// template that fails to build offers none, with one line on standard error naming the failure.
std::vector<graphic_templates::GraphicTemplate> build_graphics(std::span<const Pack> packs);

// Every built-in pack template, pack by pack, each pack's in table order.
const std::vector<graphic_templates::GraphicTemplate>& graphics();

// The first template whose id, full id or display name equals the trimmed text ignoring case; null when none.
const graphic_templates::GraphicTemplate* graphic(std::string_view id);

}  // namespace corvelin::packs
