/*
 * Files element state under id paths, stamping each entry with the frame number when it is
 * claimed. A frame runs begin_frame, the claims, then end_frame, which erases the entries without
 * the current stamp.
 */
#include "ui/element_tree/element_state.h"

#include <cstdio>
#include <string>

namespace corvelin::ui {

ElementStates::ElementStates(DebugLog log) : log_(std::move(log)) {
  if (!log_) {
    log_ = [](std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); };
  }
}

void ElementStates::begin_frame() { ++frame_; }

StateSlot& ElementStates::claim(const IdPath& path) {
  auto [at, added] = kept_.try_emplace(path);
  Kept& kept = at->second;
  if (added || kept.frame != frame_) {
    kept.frame = frame_;
    return kept.slot;
  }
  log_("element id path \"" + path_text(path) +
       "\" is used twice in one frame; the later element's state starts afresh");
  // Held by pointer, so the reference stays valid while more duplicates are added.
  return *duplicates_.emplace_back(std::make_unique<StateSlot>());
}

void ElementStates::end_frame() {
  std::erase_if(kept_, [&](const auto& entry) { return entry.second.frame != frame_; });
  duplicates_.clear();
}

}  // namespace corvelin::ui
