#pragma once
// The link groups of the timeline's selection, as the toolbar's Create reads them to decide whether the
// selection is one clip with its linked clips.

#include <optional>
#include <set>
#include <string>

#include "core/model/project.h"

namespace corvelin::app::create {

// The distinct link groups of the selected ids that are clips; every clip without a group counts as one
// absent group together. Ids that name no clip are skipped.
std::set<std::optional<std::string>> link_groups(const Project& project, const std::set<std::string>& selected);

}  // namespace corvelin::app::create
