/*
 * Sets up a batch's context, drops repeated notes and hands out identifiers. They all come from
 * make_id and its one id_state, so the order of calls decides which identifier each caller gets.
 */
#include "core/editing/edit_context.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/ids/ids.h"
#include "core/ids/random.h"

namespace corvelin {

EditContext EditContext::defaults() { return seeded(random_u64()); }

EditContext EditContext::seeded(std::uint64_t seed) {
  EditContext context;
  context.seed = seed;
  context.id_state = seed;
  return context;
}

void EditContext::warn(std::string text) {
  if (std::find(notes.begin(), notes.end(), text) != notes.end()) return;
  notes.push_back(std::move(text));
}

void EditContext::warn(std::string_view text) {
  if (std::find(notes.begin(), notes.end(), text) != notes.end()) return;
  notes.emplace_back(text);
}

std::string EditContext::make_id(std::string_view prefix) { return ids::make_using(prefix, id_state); }

std::string EditContext::link_group_after_splitting(std::string_view group, std::int64_t at) {
  // Group "g" split at 500 gives the key "g@500"; a linked clip cut at 500 reuses that entry,
  // while a cut at 501 makes another.
  std::string key = fmt::format("{}@{}", group, at);
  if (auto it = split_link_groups.find(key); it != split_link_groups.end()) return it->second;
  std::string made = make_id("lnk");
  split_link_groups.emplace(std::move(key), made);
  return made;
}

}  // namespace corvelin
