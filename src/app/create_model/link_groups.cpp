/*
 * Looks each id up in the project and lets the set merge repeats, so two clips of one link group
 * give one entry.
 */
#include "app/create_model/link_groups.h"

namespace corvelin::app::create {

std::set<std::optional<std::string>> link_groups(const Project& project, const std::set<std::string>& selected) {
  std::set<std::optional<std::string>> groups;
  for (const std::string& id : selected) {
    if (const Clip* clip = project.clip(id)) groups.insert(clip->linkGroup);
  }
  return groups;
}

}  // namespace corvelin::app::create
