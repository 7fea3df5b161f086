/*
 * Turns the camera takes into the cards of the Takes tab and words the message after a copy. Both
 * cards build their rows with take_row, where the mark means the take on show in the first card
 * and a ticked take in the second. Nothing here keeps state: the ticks and the take on show come
 * in as arguments.
 */
#include "app/inspector/colour/takes_tab.h"

#include <fmt/format.h>

#include "app/inspector/colour/looks.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::colour {

TakeRow take_row(const Project& project, std::size_t index, const CameraTake& take, bool marked) {
  TakeRow row;
  row.first_start = take.first_start;
  row.id = take.id;
  row.name = take.name;
  row.facts = fmt::format("{} \u00b7 {}", take.graded ? "graded" : "not graded",
                          take.rejected ? std::string("rejected") : clips_text(take.clips));
  // A take whose media item is gone keeps its row but has no picture. The key is made with a time
  // of 0, so it follows the item's path, duration and enabled look effects.
  if (const MediaItem* media = project.media_item(take.id))
    row.picture = TilePicture{tile_key(*media, media->look, 0), media->id, media->look};
  row.index = index;
  row.graded = take.graded;
  row.marked = marked;
  return row;
}

std::vector<Card> takes_cards(const Project& project, const std::vector<CameraTake>& takes, const CameraTake& shown,
                              const std::set<std::string>& ticked) {
  Card list{"Camera takes", {}, std::nullopt, std::nullopt, std::nullopt};
  for (std::size_t i = 0; i < takes.size(); ++i)
    list.rows.push_back(Row{Row::Take{take_row(project, i, takes[i], takes[i].id == shown.id)}});
  std::vector<Card> cards{std::move(list)};
  if (takes.size() < 2) return cards;

  std::vector<TakeRow> others;
  bool any = false;
  for (std::size_t i = 0; i < takes.size(); ++i) {
    // The take on show is no copy target, so a tick on it is passed over and can't bring up the
    // button. i still counts it, which keeps each row's index its position in takes.
    if (takes[i].id == shown.id) continue;
    const bool marked = ticked.contains(takes[i].id);
    any = any || marked;
    others.push_back(take_row(project, i, takes[i], marked));
  }
  Card copy{"Copy grade", {}, std::nullopt, std::nullopt, std::nullopt};
  copy.rows.push_back(Row{Row::Note{fmt::format("{}'s grade goes on these takes, as one step:", shown.name)}});
  copy.rows.push_back(Row{Row::CopyTo{std::move(others)}});
  if (any)
    copy.rows.push_back(
        Row{Row::Action{"Copy grade to other takes", std::nullopt, Field::grade(Grade{Grade::Copy{}})}});
  else
    copy.rows.push_back(Row{Row::Note{"Tick a take to copy to."}});
  cards.push_back(std::move(copy));
  return cards;
}

std::string copied_text(const Project& project, const Targets& targets) {
  const std::vector<CameraTake> takes = camera_takes(project);
  std::string names;
  // Names follow the order of the copy-to ids, not of the takes; an id with no take left adds
  // neither a name nor a comma.
  for (const std::string& id : targets.copy_to) {
    for (const CameraTake& take : takes) {
      if (take.id != id) continue;
      if (!names.empty()) names += ", ";
      names += take.name;
      break;
    }
  }
  return fmt::format("Copied the grade to {}.", names);
}

}  // namespace corvelin::app::inspector::colour
