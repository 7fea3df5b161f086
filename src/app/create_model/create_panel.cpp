/*
 * Keeps the state of the Create panel from its opening to the edit that lands its takes. The
 * openings for a clip, a regeneration and a proposal go through opened(), which resets the panel,
 * and then refine kind, count or model. request() turns prompt and choices into what is asked for,
 * confirmed() and generated() move the stage on, and land_step() builds an edit batch that the
 * caller has to apply. Choices of kind, place, count and kit taste go through drop_quote(), so a
 * price does not outlive the choices it was made for.
 */
#include "app/create_model/create_panel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "api/ops/assets/asset_service.h"
#include "api/ops/visuals/generation_proposal.h"
#include "app/timeline/quoted.h"
#include "assets/providers/fal/fal_models.h"
#include "core/commands/command_args.h"
#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/alternates.h"
#include "core/editing/edit_context.h"
#include "core/json/merge_patch.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::create {

namespace {

constexpr std::string_view kNothingToPlace = "Nothing came back to place.";

std::string trimmed(std::string_view text) { return std::string(trim_whitespace_and_newlines(text)); }

// opened() and choose_kind() store this number without clamping it, so it must lie between 1 and
// what most() gives for the kind.
std::int64_t default_count(AssetKind kind) { return kind == AssetKind::image ? 4 : 2; }

// An empty model field stands for this name: model_name() falls back to it, and regenerate()
// compares against it to decide whether the field can stay empty.
std::string_view default_model(AssetKind kind) {
  return kind == AssetKind::image ? FalModel::kDefaultImageModel : FalModel::kDefaultVideoModel;
}

// The pointer leads into the asset's own map, so it is good as long as the asset lives and the
// entry stays. Null means the field is absent, which differs from a field with empty text.
const std::string* remote_field(const Asset& asset, const std::string& field) {
  const auto found = asset.remote.find(field);
  return found == asset.remote.end() ? nullptr : &found->second;
}

}  // namespace

std::string_view Origin::word() const {
  // The words stand in the order of the alternatives in Origin::value, as index() picks one: Line
  // is the third alternative, index 2, and gives "line". A new or moved alternative needs the same
  // change here, or the lookup gives the wrong word or runs past the end.
  static constexpr std::string_view kWords[] = {"range", "clip", "line", "proposal", "regenerate"};
  return kWords[value.index()];
}

// Starts the panel afresh. Model, stage, progress and kit part are cleared, so callers must set
// their own kind, count, model or kit part after this call, not before it.
void CreatePanel::opened(Origin from, bool as_broll, Time at, bool span, Time span_length, std::string text) {
  open = true;
  origin = std::move(from);
  broll = as_broll;
  start = at;
  prompt = std::move(text);
  // A span of zero or negative length counts as none. The length is stored all the same, so
  // readers have to look at has_span first.
  has_span = span && span_length > Time{};
  length = span_length;
  opens += 1;
  // The place suggests the kind: B-roll starts as 2 clips, a background as 4 images. The kind has
  // to be set before the count, which depends on it.
  kind = broll ? AssetKind::video : AssetKind::image;
  count = default_count(kind);
  model.clear();
  stage = Stage{Stage::Idle{}};
  progress.clear();
  came_back = false;
  landing = false;
  kit_part.reset();
}

bool CreatePanel::for_clip(const Project& project, const transcript::Words& words, std::string_view clip_id,
                           const std::vector<Generation>& generations) {
  const Clip* clip = project.clip(clip_id);
  if (!clip) return false;
  const Track* track = project.track_containing_clip(clip_id);
  // Either sign is enough: the clip's own depth, or a track with exactly this name. The track
  // pointer may be null and is tested before its name is read.
  const bool background = clip->depth == Depth::background || (track && track->name == "Background");
  std::string text;
  // The prompt comes from the first source that has text: the summary of the generation the clip
  // plays, then the words spoken under the clip, then its name. With none of them the field starts
  // empty.
  if (std::optional<Generation> made = generation_of(*clip, generations)) text = made->summary;
  if (text.empty()) text = words_between(words, clip->start.seconds(), end_of(*clip).seconds());
  if (text.empty()) text = clip->name.value_or("");
  opened(Origin{Origin::Clip{clip->id}}, !background, clip->start, true, clip->duration, std::move(text));
  // opened() chose the kind by place; what the clip plays now outranks that. A still on an overlay
  // track turns 2 clips into 4 images. A clip without media, or whose media item the project
  // lacks, keeps the choice by place.
  if (const MediaContent* media = clip->content.as_media()) {
    if (const MediaItem* item = project.media_item(media->mediaID)) {
      kind = item->kind == MediaKind::image ? AssetKind::image : AssetKind::video;
      count = default_count(kind);
    }
  }
  return true;
}

bool CreatePanel::regenerate(const Project& project, const transcript::Words& words, std::string_view clip_id,
                             const std::vector<Generation>& generations) {
  if (!for_clip(project, words, clip_id, generations)) return false;
  // for_clip() has set a plain Clip origin. Replacing it matters later, because land_step() adds
  // takes to an existing clip just for this origin.
  origin = Origin{Origin::Regenerate{std::string(clip_id)}};
  // for_clip() has just found this clip in the same project, so the pointer is not null here.
  const std::optional<Generation> made = generation_of(*project.clip(clip_id), generations);
  if (made && !made->takes.empty()) {
    if (const std::string* used = remote_field(made->takes.front().asset, "model")) {
      // The comparison uses the id of the known model, so a recorded name that resolves to the
      // default also leaves the field empty. A name that is not known is kept as it was recorded.
      const std::optional<FalModel> known = FalModel::known(*used);
      // The kind's default needs no naming: the field stays empty as for a fresh opening.
      if (!(known && known->id == default_model(kind))) model = *used;
    }
  }
  return true;
}

void CreatePanel::for_proposal(const GenerationProposal& proposal) {
  opened(Origin{Origin::Proposal{proposal.author, proposal.reason}}, proposal.as == GenerationPlacement::broll,
         proposal.at, proposal.duration.has_value(), proposal.duration.value_or(Time{}), proposal.prompt);
  kind = proposal.kind == GenerationKind::video ? AssetKind::video : AssetKind::image;
  // most() reads the kind, so the line above must come first. A proposal for 20 images is cut to
  // 8, and one for 0 is raised to 1; without a number the kind's default applies.
  count = proposal.variations ? std::clamp<std::int64_t>(*proposal.variations, 1, most()) : default_count(kind);
  model = proposal.model.value_or("");
}

void CreatePanel::set_kit_text(std::string_view text) {
  if (!kit_part) return;
  std::string edited = trimmed(text);
  // Compared after trimming, so spaces typed around the same text do not cost the person a
  // standing quote.
  if (edited == kit_part->taste) return;
  kit_part->taste = std::move(edited);
  drop_quote();
}

std::string CreatePanel::model_name() const {
  std::string name = trimmed(model);
  if (name.empty()) name = std::string(default_model(kind));
  // A name that is not known passes through as typed, so a model such as "someone/own-model" can
  // be used. For an empty field this gives the default's name, whereas request() leaves the model
  // unset.
  if (const std::optional<FalModel> known = FalModel::known(name)) return std::string(known->id);
  return name;
}

std::string CreatePanel::sent_prompt(std::string_view text) const {
  std::string said = trimmed(text);
  if (!kit_part || kit_part->removed) return said;
  const std::string taste = trimmed(kit_part->taste);
  if (taste.empty()) return said;
  if (said.empty()) return taste;
  // The text is not empty at this point, so back() is defined. "a lake" becomes "a lake. warm
  // light", while "a lake!" keeps its mark and gets a space. Just these three marks count as an
  // ending; after a comma a period is still added.
  const char last = said.back();
  return said + (last == '.' || last == '!' || last == '?' ? " " : ". ") + taste;
}

Result<GenerationRequest, std::string> CreatePanel::request(std::string_view text) const {
  // The check looks at the typed text and not at sent_prompt(), which would return the kit's taste
  // alone for an empty field and let a request through that nobody worded.
  if (trim_whitespace_and_newlines(text).empty()) return unexpected(std::string("Say what to make first."));
  GenerationRequest asked = GenerationRequest::create(kind, sent_prompt(text));
  asked.variations = count;
  if (std::string typed = trimmed(model); !typed.empty()) asked.model = std::move(typed);
  return asked;
}

std::optional<GenerationQuote> CreatePanel::confirmed() {
  return library_tabs::generate::confirm_quote(stage, progress);
}

void CreatePanel::declined() { stage = Stage{Stage::Done{"Nothing was spent."}}; }

std::vector<Asset> CreatePanel::generated(const Result<GenerationResult, std::string>& result) {
  if (!result) {
    stage = Stage{Stage::Failed{result.error()}};
    came_back = false;
    return {};
  }
  const std::size_t n = result->assets.size();
  std::string text = n == 0   ? std::string("Nothing came back, so nothing was placed.")
                     : n == 1 ? std::string("1 take came back; placing it\u2026")
                              : fmt::format("{} takes came back; placing them as one clip\u2026", n);
  // Notes follow the main sentence in their given order, each after one space, so the person reads
  // them in the same status text.
  for (const std::string& note : result->notes) text += " " + note;
  stage = Stage{Stage::Done{std::move(text)}};
  came_back = n > 0;
  // The stage is Done by now, so busy() is false; this flag is what makes close() refuse while the
  // takes are being added.
  landing = n > 0;
  return result->assets;
}

// Builds one batch in either of two ways. For a regeneration whose clip still exists, the takes
// join that clip's alternates and the first of them is shown. Otherwise they are placed as a new
// clip.
Result<Landed, std::string> CreatePanel::land_step(const std::vector<AssetPlacement>& uses, const Project& project,
                                                   std::optional<std::int64_t> revision) const {
  if (uses.empty()) return unexpected(std::string(kNothingToPlace));
  const auto* again = std::get_if<Origin::Regenerate>(&origin.value);
  // The pointer is null for the other origins and also when the clip was deleted while the takes
  // were being made. Both cases go on to the placement below, so paid takes still reach the
  // timeline.
  if (const Clip* clip = again ? project.clip(again->clip) : nullptr) {
    // Commands are tried on this copy as they are gathered, because later ones build on what
    // earlier ones added. A refusal returns its error before any batch exists, and the project
    // itself is untouched.
    Project copy = project;
    EditContext context = EditContext::defaults();
    std::vector<EditCommand> commands;
    std::vector<std::string> alternates = clip->alternates;
    // A clip without a list starts one with what it plays now, so the old picture stays among the
    // choices: playing t1 and receiving t2 and t3 gives t1, t2, t3.
    if (alternates.empty()) {
      if (const MediaContent* media = clip->content.as_media()) alternates.push_back(media->mediaID);
    }
    std::optional<std::string> first;
    for (const AssetPlacement& use : uses) {
      // The copy is passed, not the project, so media added for an earlier take is already known
      // when the next one is worked out.
      auto [media_commands, media_id] =
          AssetService::commands(use, false, copy, PlacementPosition{clip->start, {}, {}, {}, {}});
      // A take that yields no media id has nothing the clip could show, so it is passed over
      // together with its commands.
      if (!media_id) continue;
      for (EditCommand& command : media_commands) {
        // Applied before it is moved into the list, since the move leaves the local command
        // unusable.
        if (auto applied = editing::apply(command, copy, context); !applied)
          return unexpected(applied.error().to_string());
        commands.push_back(std::move(command));
      }
      // A take already in the list is not entered twice, but it can still become the one to show,
      // as the line below does not depend on this test.
      if (std::find(alternates.begin(), alternates.end(), *media_id) == alternates.end())
        alternates.push_back(*media_id);
      if (!first) first = *media_id;
    }
    if (!first) return unexpected(std::string(kNothingToPlace));
    // Read again from the copy, which the commands above have changed. The patch must be the
    // difference from the state the update will meet.
    const Clip* now = copy.clip(clip->id);
    if (!now) return unexpected(std::string(kNothingToPlace));
    Clip changed = *now;
    changed.alternates = alternates;
    if (std::optional<JSONValue> patch = merge_patch_from(JSONValue::from(*now), JSONValue::from(changed))) {
      EditCommand update{UpdateClipArgs{clip->id, std::move(*patch)}};
      // The update has to reach the copy before the swap below is worked out, so that the swap
      // finds the new take among the clip's alternates.
      if (auto applied = editing::apply(update, copy, context); !applied)
        return unexpected(applied.error().to_string());
      commands.push_back(std::move(update));
    }
    auto swapped = alternates::swap(copy, clip->id, *first);
    if (!swapped) return unexpected(swapped.error().to_string());
    // The swap commands are added without trying them on the copy, as nothing after this reads it.
    for (EditCommand& command : *swapped) commands.push_back(std::move(command));
    EditBatch batch = EditBatch::create("Add Alternates", std::move(commands));
    batch.expectedRevision = revision;
    return Landed{std::move(batch), clip->id, uses.size()};
  }
  // The length is passed just when the panel has a real span; without one the placement gets no
  // length to keep to.
  auto placed = AssetService::place_group_commands(uses, broll, start, has_span ? std::optional(length) : std::nullopt,
                                                   std::nullopt, project);
  if (!placed) return unexpected(placed.error().message);
  EditBatch batch = EditBatch::create(broll ? "Place B-roll" : "Place Background", std::move(placed->commands));
  batch.expectedRevision = revision;
  return Landed{std::move(batch), placed->clip_id, uses.size()};
}

std::string CreatePanel::what_and_where() const {
  const std::string where = has_span ? fmt::format("{} to {}", display_text(start), display_text(start + length))
                                     : fmt::format("from {}", display_text(start));
  return fmt::format("{} {}, {}", library_tabs::generate::count_words(count, kind),
                     broll ? "as B-roll, in front of you" : "as the background, in place of the room", where);
}

std::string CreatePanel::describe() const {
  // Both the taste as read and the taste as edited are written, so a dump shows whether the person
  // changed it. Quoting keeps a text with spaces or quote marks apart from its neighbours.
  const std::string kit = kit_part
                              ? fmt::format("kit-part {} {} {}", timeline::quoted(kit_part->read),
                                            kit_part->removed ? "removed" : "on", timeline::quoted(kit_part->taste))
                              : std::string("kit-part none");
  return fmt::format("create {} from {} {} {} x{} at {} {} {}", open ? "open" : "closed", origin.word(),
                     broll ? "broll" : "background", kind == AssetKind::image ? "image" : "video", count,
                     display_text(start), library_tabs::generate::stage_words(stage), kit);
}

bool CreatePanel::busy() const { return stage.is<Stage::Quoting>() || stage.is<Stage::Making>(); }

std::int64_t CreatePanel::most() const { return library_tabs::generate::most_takes(kind); }

void CreatePanel::drop_quote() {
  // Other stages stay as they are, so changing a choice does not wipe a failure message or a
  // generation under way.
  if (stage.is<Stage::Quoted>()) stage = Stage{Stage::Idle{}};
}

void CreatePanel::choose_kind(AssetKind chosen) {
  if (chosen == kind) return;
  kind = chosen;
  // The count starts over at the default because the limits differ by kind: 6 images is allowed,
  // but 6 clips is above the limit of 4, and the panel goes to 2.
  count = default_count(kind);
  drop_quote();
}

void CreatePanel::choose_broll(bool chosen) {
  if (chosen == broll) return;
  broll = chosen;
  drop_quote();
}

void CreatePanel::step_count(std::int64_t by) {
  // The addition saturates, so an extreme step cannot overflow before the clamp brings it back
  // into range: 4 clips and one more stay 4.
  count = std::clamp<std::int64_t>(saturating_add(count, by), 1, most());
  drop_quote();
}

void CreatePanel::set_kit_removed(bool removed) {
  if (!kit_part || kit_part->removed == removed) return;
  // The taste text is kept, so adding the part back also brings back the person's edits.
  kit_part->removed = removed;
  drop_quote();
}

bool CreatePanel::close() {
  if (busy() || landing) return false;
  open = false;
  drop_quote();
  return true;
}

std::string caption(const Origin& origin) {
  if (origin.is<Origin::Range>()) return "For the selected span on the timeline.";
  if (origin.is<Origin::Clip>()) return "For the selected clip.";
  if (origin.is<Origin::Line>()) return "B-roll for the selected words.";
  if (origin.is<Origin::Regenerate>()) return "New takes for the selected clip: they join its alternates.";
  // Proposal is what remains after the tests above. An origin added to the variant without a line
  // here would make std::get throw.
  const auto& proposal = std::get<Origin::Proposal>(origin.value);
  std::string_view name = proposal.author;
  // The prefix is six bytes long: "agent:Ada" becomes "Ada", and "agent:" alone leaves nothing, so
  // the caption falls back to "The agent".
  if (name.starts_with("agent:")) name.remove_prefix(6);
  const std::string who = name.empty() ? std::string("The agent") : std::string(name);
  if (proposal.reason) return fmt::format("Proposed by {}: {}", who, *proposal.reason);
  return fmt::format("Proposed by {}.", who);
}

std::optional<Generation> generation_of(const Clip& clip, const std::vector<Generation>& generations) {
  const MediaContent* media = clip.content.as_media();
  if (!media) return std::nullopt;
  for (const Generation& generation : generations) {
    for (const library_tabs::generate::Take& take : generation.takes) {
      // Takes carry asset ids and clips carry media ids, so the asset id is converted before
      // comparing. The first generation that matches wins, and it is returned as a copy that does
      // not depend on the list.
      if (placement::media_id(take.asset.id) == media->mediaID) return generation;
    }
  }
  return std::nullopt;
}

std::string words_between(const transcript::Words& words, double from, double to) {
  // Comparisons with NaN are false, so such a bound would shut no word out below.
  if (std::isnan(from) || std::isnan(to)) return "";
  std::string text;
  for (const transcript::Word& word : words.words) {
    const double at = word.start.seconds();
    // Skips instead of stopping, so the words need not be sorted by time. A word counts by its
    // start alone: with words at 0, 1, 2 and 3 the span from 1 to 3 takes those at 1 and 2.
    if (at < from || at >= to) continue;
    if (!text.empty()) text += ' ';
    text += transcript::text_of(word.text);
  }
  return clipped(text);
}

std::string clipped(std::string_view whole) {
  constexpr std::size_t limit = 400;
  const std::string_view text = trim_whitespace_and_newlines(whole);
  std::size_t end = 0;  // the byte after the last character within the limit
  std::size_t space = std::string_view::npos;
  std::size_t count = 0;
  // Characters are counted and bytes are stepped over: decode_next moves i past one whole
  // character, so the cut does not fall inside one. The space is noted before decoding, while i
  // still points at it.
  for (std::size_t i = 0; i < text.size() && count < limit; ++count) {
    if (text[i] == ' ') space = i;
    (void)utf8::decode_next(text, i);
    end = i;
  }
  // The loop reached the end within the limit, so the text is returned whole even if it contains
  // spaces.
  if (end >= text.size()) return std::string(text);
  // The character just past the limit may itself be the space to cut at.
  if (text[end] == ' ') space = end;
  return std::string(text.substr(0, space == std::string_view::npos ? end : space));
}

std::optional<std::string> kit_taste(const KitDirection& direction) {
  // Held in a local string because the line views below point into it.
  const std::string section = direction.get("B-roll");
  std::string joined;
  std::size_t from = 0;
  // The test allows equality, so an empty section or the end after a final newline is read as one
  // empty line and skipped. The next start is then past the size, which ends the loop.
  while (from <= section.size()) {
    const std::size_t to = std::min(section.find('\n', from), section.size());
    std::string_view line = trim_whitespace_and_newlines(std::string_view(section).substr(from, to - from));
    from = to + 1;
    if (line.empty() || line.starts_with("Measured: ")) continue;
    while (!line.empty() && (line.front() == '-' || line.front() == '*' || line.front() == ' ')) line.remove_prefix(1);
    // A line made of marks alone, such as "-", has nothing left after the stripping and must not
    // add a stray space.
    if (line.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  std::string taste = trimmed(joined);
  if (taste.empty()) return std::nullopt;
  return taste;
}

}  // namespace corvelin::app::create
