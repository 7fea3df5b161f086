/*
 * Chooses the one sentence that tells why a clip set behind is drawn in front, or none when there
 * is nothing to explain. It gathers the camera takes that overlap the clip, looks up each one's
 * matte state, and stops without a note if any matte is made. Otherwise it ranks the states and
 * words the best-placed one. The order counts: the ranking and the wording both rely on made
 * mattes and an empty list of takes having been answered first.
 */
#include "app/background/model/depth_note.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/model/clip_depths.h"
#include "core/model/project.h"

namespace corvelin::app::background {
namespace {

// Ends the sentences for a matte not started, in the making or waiting its turn.
constexpr const char* kUntilReady = "Until it's ready, this draws in front of you.";

// The camera takes shown under the clip's time on the video tracks, each once, in track and clip order.
std::vector<std::string> camera_takes_under(const Project& project, const Clip& clip) {
  std::vector<std::string> found;
  const Time start = clip.start;
  const Time end = end_of(clip);
  for (const Track& track : project.videoTracks) {
    for (const Clip& other : track.clips) {
      const MediaContent* media = other.content.as_media();
      // Clips that hold no media, such as a solid, have no take to look up.
      if (media == nullptr) continue;
      const MediaItem* item = project.media_item(media->mediaID);
      // An id the project has no item for is passed over, as is a take that isn't a camera's.
      if (item == nullptr || item->role != MediaRole::camera) continue;
      // The later start must come strictly before the earlier end. A clip at 8-12 s overlaps a
      // take at 10-20 s, since 10 < 12; one at 25-30 s only touches a take at 20-25 s, since 25 <
      // 25 is false.
      if (!(std::max(start, other.start) < std::min(end, end_of(other)))) continue;
      if (std::find(found.begin(), found.end(), item->id) == found.end()) found.push_back(item->id);
    }
  }
  return found;
}

// Making first, then waiting, needing the model, failed, and no state at all.
int rank(const std::optional<MatteState>& state) {
  // Ranks last, so a take without a state is chosen only when no take under the clip has one.
  if (!state) return 4;
  return std::visit(
      [](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, MatteState::Making>) return 0;
        if constexpr (std::is_same_v<S, MatteState::Waiting>) return 1;
        if constexpr (std::is_same_v<S, MatteState::NeedsModel>) return 2;
        if constexpr (std::is_same_v<S, MatteState::Failed>) return 3;
        return 4;  // made or built in: answered before ranking
      },
      state->value);
}

}  // namespace

std::optional<DepthNote> depth_note(const Project& project, const Clip& clip,
                                    const std::map<std::string, MatteState>& mattes) {
  if (!clip_sits_behind(clip)) return std::nullopt;
  const std::vector<std::string> takes = camera_takes_under(project, clip);
  // Must return here: with no takes, min_element below would give the end iterator, which is then
  // dereferenced.
  if (takes.empty()) return DepthNote{"There's no camera take under it, so it draws in front of you.", false};

  std::vector<std::optional<MatteState>> states;
  for (const std::string& take : takes) {
    const auto found = mattes.find(take);
    // A take missing from the map still gets an entry, so states is as long as takes and not
    // empty.
    states.push_back(found != mattes.end() ? std::optional(found->second) : std::nullopt);
  }
  const auto drawn = [](const std::optional<MatteState>& s) { return s && s->made(); };
  if (std::any_of(states.begin(), states.end(), drawn)) return std::nullopt;

  // The lowest rank wins, and min_element keeps the first of equals, so ties go to the earlier
  // track and clip. Failed and waiting rank 3 and 1, so the waiting one is told.
  const auto chosen =
      std::min_element(states.begin(), states.end(), [](const auto& a, const auto& b) { return rank(a) < rank(b); });
  if (!*chosen) return DepthNote{fmt::format("The matte for this take hasn't started yet. {}", kUntilReady), false};
  return std::visit(
      [](const auto& s) -> DepthNote {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, MatteState::Making>) {
          return {fmt::format("Making the matte for this take ({} %). {}", s.percent, kUntilReady), false};
        } else if constexpr (std::is_same_v<S, MatteState::Waiting>) {
          return {fmt::format("The matte for this take is waiting its turn. {}", kUntilReady), false};
        } else if constexpr (std::is_same_v<S, MatteState::NeedsModel>) {
          // The one note that offers the download.
          return {"Needs the matte model, a small download. Until it's here, this draws in front of you.", true};
        } else if constexpr (std::is_same_v<S, MatteState::Failed>) {
          // The reason goes in as it is, with its own full stop: "disk full." gives "couldn't be
          // made: disk full. So this draws in front of you."
          return {fmt::format("The matte for this take couldn't be made: {} So this draws in front of you.", s.reason),
                  false};
        } else {
          // The visitor has to return a note for each alternative; made states have already
          // returned above.
          return {};
        }
      },
      (*chosen)->value);
}

}  // namespace corvelin::app::background
