#pragma once
// The open project's timeline until the real timeline panel exists: the revision of the snapshot it was
// last given, the clips selected, and its one-line status message, which shows for 5 seconds. Its
// describe line says only those.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/commands/edit_batch.h"

namespace corvelin {
struct EditError;
struct Project;
}  // namespace corvelin

namespace corvelin::app::editor {

// What the timeline's pointer and edit handlers hand the editor.
struct TimelineOutcome {
  struct Nothing {};
  struct Scrub {
    std::int64_t flicks = 0;
  };
  struct EndScrub {};
  struct Apply {
    EditBatch batch;
  };
  struct ApplyCreating {
    EditBatch batch;
  };
  std::variant<Nothing, Scrub, EndScrub, Apply, ApplyCreating> value;
};

class StandInTimeline {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::seconds kMessageShows{5};

  // Replaces the message shown; it goes on the first poll at or after `now` + 5 s.
  void say(std::string text, Instant now);
  // The refusal's text with its first letter upper-cased, as a message.
  void refused(const EditError& error, Instant now);
  // Drops the message once its time is up; true when it dropped one.
  bool expire(Instant now);

  // The snapshot the views now draw.
  void set_project(std::shared_ptr<const Project> project, std::int64_t revision);
  // The last of the ids that names a clip of the project becomes the whole selection; when none does,
  // the selection stays. True when it changed the selection.
  bool select_created(const std::vector<std::string>& created_ids);

  std::int64_t revision() const { return revision_; }
  const std::optional<std::string>& message() const { return message_; }
  const std::vector<std::string>& selection() const { return selection_; }
  // "revision {} message "{}"", the message empty when none shows.
  std::string describe() const;

 private:
  std::shared_ptr<const Project> project_;
  std::int64_t revision_ = 0;
  std::vector<std::string> selection_;
  std::optional<std::string> message_;
  Instant expires_at_{};
};

// The text with its first character upper-cased by Unicode's rules ("über" gives "Über", "ß…" gives
// "SS…"); the rest unchanged.
std::string first_letter_upper(std::string_view text);

}  // namespace corvelin::app::editor
