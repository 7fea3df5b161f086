/*
 * Decides which camera take the colour panel shows and when the panel's cached reading is out of
 * date. The lookups go through takes(), which rebuilds its list only for a new snapshot identity.
 * A pick stored by choose is tested again at each take_on_show, which may update or drop it, so
 * asking for the take changes state.
 */
#include "app/inspector/colour/colour_state.h"

#include <algorithm>

#include "app/inspector/panel.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::colour {

ColourState::Takes ColourState::takes(const Project& project, std::uint64_t identity) {
  if (!takes_ || takes_key_ != identity) {
    takes_ = std::make_shared<const std::vector<CameraTake>>(camera_takes(project));
    takes_key_ = identity;
  }
  return takes_;
}

std::optional<std::string> ColourState::take_on_show(const Project& project, std::uint64_t identity,
                                                     const std::set<std::string>& selection,
                                                     const std::optional<std::string>& focused, double playhead) {
  const Takes list = takes(project, identity);
  const std::optional<std::string> under = take_at(project, *list, playhead);
  if (chosen_) {
    const bool listed =
        std::any_of(list->begin(), list->end(), [&](const CameraTake& t) { return t.id == chosen_->take; });
    bool applies = listed && chosen_->selection == selection;
    if (applies) {
      // Reaching the picked take moves the reference onto it before the comparison below. A pick
      // of b made over a survives the move to b, but going back to a then ends it.
      if (under && *under == chosen_->take) chosen_->shown = under;
      applies = chosen_->shown == under;
    }
    if (applies) return chosen_->take;
    chosen_.reset();
  }
  // The set is sorted, so without a focused clip the smallest selected id decides, not the one
  // selected first.
  const std::optional<std::string> follow =
      focused ? focused : (selection.empty() ? std::nullopt : std::optional<std::string>(*selection.begin()));
  if (follow)
    if (std::optional<std::string> take = take_of_clip(project, *list, *follow)) return take;
  if (under) return under;
  if (!list->empty()) return list->front().id;
  return std::nullopt;
}

void ColourState::choose(const Project& project, std::uint64_t identity, std::string take,
                         std::set<std::string> selection, double playhead) {
  const Takes list = takes(project, identity);
  chosen_ = ChosenTake{std::move(take), take_at(project, *list, playhead), std::move(selection)};
}

std::optional<std::string> ColourState::take_name(const Project& project, std::uint64_t identity,
                                                  std::string_view take) {
  const Takes list = takes(project, identity);
  for (const CameraTake& t : *list)
    if (t.id == take) return t.name;
  return std::nullopt;
}

ColourKey ColourState::key(const std::optional<std::string>& take, Tab tab) const {
  return ColourKey{take, mixer, compare, ticked, looks_version_, static_cast<std::uint8_t>(tab)};
}

void ColourState::set_looks(LookScan scan) {
  // An equal scan keeps the old pointer and version, so the key stays equal and the panel need not
  // be read again.
  if (scan == *looks_) return;
  looks_ = std::make_shared<const LookScan>(std::move(scan));
  ++looks_version_;
}

}  // namespace corvelin::app::inspector::colour
