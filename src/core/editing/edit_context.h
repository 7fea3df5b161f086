#pragma once
// What one batch of edit commands carries from command to command: the identifiers the commands made,
// the notes the user is shown afterwards, the seed and running state from which every new identifier
// of the batch is drawn, and the bookkeeping of splits, tied transition sounds, backdrops and opened
// time. The caller makes one context per batch, hands it to every command in order and drops it
// after reading `created_ids` and `notes`; a failed batch discards it with its project copy.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/editing/backdrop_gaps.h"

namespace corvelin {

// A set of identifiers that can be searched with a string_view.
using IdSet = std::set<std::string, std::less<>>;

struct EditContext {
  // What the commands created (tracks, markers, clips, split pieces, effects, transitions, sound
  // clips, regions), in creation order.
  std::vector<std::string> created_ids;
  // User-facing notes, no two equal; add them only through `warn`.
  std::vector<std::string> notes;
  // The value the context was made with; a replay of the batch makes the same identifiers from it.
  std::uint64_t seed = 0;
  // The running state every new identifier is drawn from; starts at `seed` and only advances.
  std::uint64_t id_state = 0;
  // "{old link group}@{split time in flicks}" -> the new link group made for pieces cut there.
  std::map<std::string, std::string> split_link_groups;
  // Transition-sound clips the running command placed or changed itself. Emptied around each command.
  IdSet sounds_placed;
  // A piece made by a split -> the clip it was cut from.
  std::map<std::string, std::string> split_sources;
  // Full-length backdrops as they stood before the first command of the batch that saw them, by clip.
  std::map<std::string, Backdrop> backdrops;
  // For a backdrop, the gap note that currently stands in `notes` for it.
  std::map<std::string, std::string> backdrop_notes;
  // Set by a command that opened time by ripple; cleared before every command.
  bool time_opened = false;

  // A new context seeded with a fresh random value.
  static EditContext defaults();
  // A new context that draws its identifiers from `seed`, as the batch recorded with it did.
  static EditContext seeded(std::uint64_t seed);

  // Adds the note unless exactly the same text (byte for byte) is already there.
  void warn(std::string text);
  void warn(std::string_view text);
  void warn(const char* text) { warn(std::string_view(text)); }

  // A new identifier "{prefix}_xxxxxxxx" drawn from `id_state`.
  std::string make_id(std::string_view prefix);

  // The link group that the later pieces of clips of `group` split at `at` (flicks) join: the one
  // already made for that group and time in this batch, else a new "lnk" identifier kept for it. So a
  // clip and its linked sound cut at the same instant stay together in one new group.
  std::string link_group_after_splitting(std::string_view group, std::int64_t at);

  friend bool operator==(const EditContext&, const EditContext&) = default;
};

}  // namespace corvelin
