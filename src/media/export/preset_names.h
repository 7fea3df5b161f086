#pragma once
// The export preset a person or an agent means by a typed name: names are compared by their slugs (lower case,
// letters and digits only), so "Delivery 4K", "delivery-4k" and "DELIVERY4K" all find the same preset.

#include <optional>
#include <string>
#include <string_view>

#include "media/export/export_preset.h"

namespace corvelin::render::preset_names {

// The text lower-cased, keeping only letters and digits.
std::string slug(std::string_view text);

// The YouTube aliases first; then, preset by preset in menu order, the first whose command-line or display name
// has the name's slug, or whose display name's slug begins with it. So an earlier preset that a short name only
// begins wins over a later one it names exactly, and a name without letters or digits finds the first preset.
std::optional<ExportPreset> find(std::string_view name);

}  // namespace corvelin::render::preset_names
