/*
 * Keeps a revision, a selection and one timed message for the open project. The clock comes in as
 * an argument, so a message outlives its time until some call to expire notices. Selecting what an
 * edit created looks the ids up in the project last handed to set_project, so the snapshot holding
 * the new clips has to be set first.
 */
#include "app/editor/timeline_stand_in.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::editor {
namespace {

// Bytes of the UTF-8 sequence the lead byte starts; 1 for a byte that starts none, so a bad byte is
// handed to the upper-casing alone (which answers U+FFFD for it).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // A lead of 0xF5 or above fails the test before and lands here, where it counts as 1; 0x80 to
  // 0xC1 fall through to the last return.
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

bool names_a_clip(const Project& project, const std::string& id) {
  for (const TrackList* tracks : {&project.videoTracks, &project.audioTracks, &project.lookTracks}) {
    for (const Track& track : *tracks) {
      for (const Clip& clip : track.clips) {
        if (clip.id == id) return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string first_letter_upper(std::string_view text) {
  if (text.empty()) return {};
  // A sequence cut off by the end of the text is clamped: a lone 0xC3 asks for 2 bytes but has 1.
  // Without the clamp the second substr would start past the end and throw.
  const std::size_t first = std::min(sequence_length(static_cast<unsigned char>(text[0])), text.size());
  return to_upper(text.substr(0, first)) + std::string(text.substr(first));
}

void StandInTimeline::say(std::string text, Instant now) {
  message_ = std::move(text);
  expires_at_ = now + kMessageShows;
}

void StandInTimeline::refused(const EditError& error, Instant now) { say(first_letter_upper(error.to_string()), now); }

bool StandInTimeline::expire(Instant now) {
  if (!message_ || expires_at_ > now) return false;
  message_.reset();
  return true;
}

void StandInTimeline::set_project(std::shared_ptr<const Project> project, std::int64_t revision) {
  project_ = std::move(project);
  revision_ = revision;
}

bool StandInTimeline::select_created(const std::vector<std::string>& created_ids) {
  if (!project_) return false;
  for (auto id = created_ids.rbegin(); id != created_ids.rend(); ++id) {
    if (names_a_clip(*project_, *id)) {
      selection_ = {*id};
      return true;
    }
  }
  return false;
}

std::string StandInTimeline::describe() const {
  return fmt::format("revision {} message \"{}\"", revision_, message_.value_or(""));
}

}  // namespace corvelin::app::editor
