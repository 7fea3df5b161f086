#pragma once
// The Create panel's model: what a generation with fal is for (a span, a clip, script words, an agent's
// proposal, or new takes for a clip made before), where its takes go, the prompt as it will be sent with the
// kit's B-roll taste, and where the paid steps stand. The quote, the spend and the landing run as background
// steps; their answers come back here on the UI thread. Takes of one request land as one clip whose other
// takes are its alternates.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/library_tabs/generate/generate_state.h"
#include "app/library_tabs/generate/generation_takes.h"
#include "app/transcript/words.h"
#include "assets/asset.h"
#include "assets/generation/generation_quote.h"
#include "assets/library/placement.h"
#include "core/commands/edit_batch.h"
#include "core/kit/kit_direction.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {
struct GenerationProposal;
}

namespace corvelin::app::create {

using library_tabs::generate::Generation;
using library_tabs::generate::Stage;

// What the panel was opened for.
struct Origin {
  struct Range {
    friend bool operator==(const Range&, const Range&) = default;
  };
  struct Clip {
    std::string clip;
    friend bool operator==(const Clip&, const Clip&) = default;
  };
  struct Line {
    friend bool operator==(const Line&, const Line&) = default;
  };
  struct Proposal {
    std::string author;
    std::optional<std::string> reason;
    friend bool operator==(const Proposal&, const Proposal&) = default;
  };
  struct Regenerate {
    std::string clip;
    friend bool operator==(const Regenerate&, const Regenerate&) = default;
  };
  std::variant<Range, Clip, Line, Proposal, Regenerate> value;

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  // "range", "clip", "line", "proposal", "regenerate".
  std::string_view word() const;

  friend bool operator==(const Origin&, const Origin&) = default;
};

// The kit's B-roll taste as the panel offers it: the kit it came from ("Studio v3"), the taste as read, the
// taste as the person edited it, and whether they took it out of the prompt.
struct KitPart {
  std::string label;
  std::string read;
  std::string taste;
  bool removed = false;

  friend bool operator==(const KitPart&, const KitPart&) = default;
};

// What a landing gives: the edit, the clip to select once it is applied, and how many takes it landed.
struct Landed {
  EditBatch batch;
  std::optional<std::string> select;
  std::size_t takes = 0;
};

struct CreatePanel {
  bool has_span = false;  // opened over a span with a length
  Time length;
  Stage stage;
  std::string prompt;  // the prompt field starts with it
  std::string model;   // as typed; empty means the kind's default
  std::vector<TakeProgress> progress;
  std::optional<KitPart> kit_part;
  Origin origin;
  Time start;  // where the takes go
  std::int64_t count = 2;
  bool open = false;
  bool broll = true;  // in front of the speaker; false: in place of the room
  bool came_back = false;
  bool landing = false;  // takes came back and are being added to the project
  AssetKind kind = AssetKind::video;
  std::int64_t opens = 0;

  void opened(Origin origin, bool broll, Time start, bool has_span, Time length, std::string prompt);
  // False (and nothing opened) when the project has no such clip.
  bool for_clip(const Project& project, const transcript::Words& words, std::string_view clip_id,
                const std::vector<Generation>& generations);
  // for_clip, then more takes for that clip with the model its generation used.
  bool regenerate(const Project& project, const transcript::Words& words, std::string_view clip_id,
                  const std::vector<Generation>& generations);
  void for_proposal(const GenerationProposal& proposal);

  // The person edited the kit's taste: a new text drops a standing quote, which priced the old prompt.
  void set_kit_text(std::string_view text);
  // The typed model (or the kind's default) by fal's id when fal knows it, else as typed.
  std::string model_name() const;
  // The prompt with the kit's taste joined on, as fal gets it.
  std::string sent_prompt(std::string_view prompt) const;
  Result<GenerationRequest, std::string> request(std::string_view prompt) const;

  // Only from Quoted: the quote to spend. A second press finds the stage moved on and spends nothing.
  std::optional<GenerationQuote> confirmed();
  void declined();
  // The generation's answer: the takes to land (none after a failure).
  std::vector<Asset> generated(const Result<GenerationResult, std::string>& result);
  // The edit that puts the takes on the timeline (or into the regenerated clip's alternates); nothing is
  // applied here.
  Result<Landed, std::string> land_step(const std::vector<AssetPlacement>& uses, const Project& project,
                                        std::optional<std::int64_t> revision) const;

  // "2 clips as B-roll, in front of you, 00:01.000 to 00:03.000".
  std::string what_and_where() const;
  // The panel on one line for the driver's dump.
  std::string describe() const;

  // The view's choices. Each change of what would be made drops a standing quote; choosing what is chosen
  // already changes nothing.
  bool busy() const;  // quoting or generating
  std::int64_t most() const;
  void drop_quote();
  void choose_kind(AssetKind chosen);
  void choose_broll(bool chosen);
  // Fewer or more takes, within the kind's limits; a standing quote goes even when the count stays.
  void step_count(std::int64_t by);
  // The Remove / Add back button: `removed` is the state it sets.
  void set_kit_removed(bool removed);
  // Refused while busy or landing.
  bool close();
};

// "For the selected clip.", "Proposed by Ada: a cutaway".
std::string caption(const Origin& origin);

// The generation whose takes include the clip's media.
std::optional<Generation> generation_of(const Clip& clip, const std::vector<Generation>& generations);
// The words starting within [from, to), joined with spaces and clipped; empty for bounds that are not numbers.
std::string words_between(const transcript::Words& words, double from, double to);
// Trimmed, and at most 400 characters: a longer text is cut back at its last space within them, or after
// the 400th character when it has none there.
std::string clipped(std::string_view text);
// The kit's B-roll direction as one line, without list marks and measured notes; none when nothing is left.
std::optional<std::string> kit_taste(const KitDirection& direction);

}  // namespace corvelin::app::create
