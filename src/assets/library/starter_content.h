#pragma once
// What a new library starts with: animated emoji, icons and brand logos from the services the library knows,
// as remote catalogue entries. Only their rows are added; their files are fetched like any remote asset's.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"
#include "assets/providers/iconify_provider.h"

namespace corvelin {

namespace StarterContent {
// Every starter asset in the order emoji, icons, logos, each with remote "starter" = "1"; the icons drawn in
// the colour.
std::vector<Asset> assets(std::string_view icon_colour);
// The icon sets the starter icons come from, by set prefix.
std::map<std::string, IconifyProviderIconSet> icon_sets();
}  // namespace StarterContent

}  // namespace corvelin
