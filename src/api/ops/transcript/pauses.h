#pragma once
// Pauses between spoken words on the timeline and what to do about their length: which kind of pause each
// is (from the punctuation before it), the cuts that tighten pauses to a wanted length, the widenings of
// cuts that earlier edits left too short, and the edit commands of both. Everything works on a speech map
// built once by the caller with speech_map or speech_map_transcripts (its words and ranges sorted).

#include <optional>
#include <string_view>
#include <vector>

#include "api/ops/transcript/transcript_records.h"
#include "api/ops/transcript/transcript_tools.h"
#include "core/commands/edit_command.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin {

struct Project;

// The silence each kind of pause keeps. A kind without a length is not cut; a comma pause without its
// own length follows the mid-sentence rule.
struct PauseRules {
  std::optional<Time> sentence;
  std::optional<Time> comma;
  std::optional<Time> mid;
  Time minimum;      // the shortest sentence pause that is cut
  Time mid_minimum;  // the shortest comma or mid-sentence pause that is cut

  friend bool operator==(const PauseRules&, const PauseRules&) = default;
};

namespace transcript_tools {

// Kept between a widened clip edge and the nearest spoken word of its source.
inline constexpr Time kHandleMargin{28'224'000};  // 0.04 s

// Gaps of at least `minimum` after the latest end of all earlier words, inside transcribed speech and
// touching no untranscribed speech, in timeline order. With `from`, a pause must start at or after it;
// with `to`, end at or before it.
std::vector<Pause> pauses(const SpeechMap& map, Time minimum, std::optional<Time> from, std::optional<Time> to);

// From the words before a pause: a full stop, question or exclamation mark or ellipsis ends a sentence; a
// comma, semicolon or colon a clause; anything else (or nothing) is mid-sentence. Closing quotation marks
// and brackets after the punctuation do not count.
PauseKind pause_kind(std::string_view before);

// One cut per pause the rules shorten, snapped to frames, in the order of the pauses. Half-keep planning
// keeps half the length at each end (rounded inward to frames); centred planning removes whole frames and
// centres what is left. Nothing for a rate whose frame is shorter than a flick.
std::vector<PlannedCut> plan_rules(const std::vector<Pause>& pauses, const PauseRules& rules, bool centred,
                                   const FrameRate& rate);

// The cuts between two clips of one recording on one track whose pause is shorter than its rule keeps,
// widened by whole frames that the source has room for (0.04 s clear of the nearest word, within the
// source's length and the linked clips' room), the outgoing clip's tail taking up to half. Pauses holding
// a protected time, through-edits and cuts outside `from`..`to` are left alone; each transcript is asked
// of `lookup` once.
std::vector<PlannedWiden> widening(const SpeechMap& map, const Project& project, const PauseRules& rules,
                                   const std::vector<Time>& protect, std::optional<Time> from, std::optional<Time> to,
                                   const TranscriptLookup& lookup);

// The cuts as ripple deletes and the widenings as rippling trims, latest first, so that no command moves
// the times of another; at one time a cut comes before a widening.
std::vector<EditCommand> commands_for_widening(const std::vector<PlannedCut>& cuts,
                                               const std::vector<PlannedWiden>& widens);

}  // namespace transcript_tools
}  // namespace corvelin
