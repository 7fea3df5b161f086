/*
 * Writes the short English text shown for edits: one line for one command, or one label for a
 * batch. summary visits the variant inside a command and hands the held arguments to the line
 * overload for their type. label answers an empty batch itself, passes a single command to
 * summary, and for longer batches compares command cases to choose between a counted phrase and
 * the first summary plus a remainder. Times, lengths, plurals and numbers go through small shared
 * helpers, so the lines agree in form. No state is kept between calls, so they may come in any
 * order.
 */
#include "api/schema/command_text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/schema/command_case.h"
#include "api/schema/edit_command_case.h"
#include "core/editing/caption_editing.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/kit/packs.h"
#include "core/look/framing_labels.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin::command_text {
namespace {

// Counted in decoded characters, not bytes: a two-byte "é" uses up one of the 40.
constexpr std::size_t kCutLength = 40;

// A position on the timeline: 62.5 s reads "01:02.500" and 3600 s reads "1:00:00.000".
std::string at(Time t) { return display_text(t); }
std::string end_of(const TimeRange& range) { return display_text(range.end()); }
// An amount of time, written differently from a position when short: 2 s reads "2.000s", while 90
// s reads "01:30.000".
std::string length(Time t) { return time_text::duration(t); }

// An absent list counts as 0, so callers can't tell it from an empty one.
template <class List>
std::size_t size_of(const std::optional<List>& list) {
  return list ? list->size() : 0;
}

// The text's first 40 characters (Unicode scalar values), never part of a UTF-8 sequence.
std::string cut(std::string_view text) {
  // A byte offset that decode_next moves past one whole character per turn, so the substr below
  // ends on a character boundary. Shorter text stops the loop at its end and comes back entire; no
  // ellipsis marks a cut.
  std::size_t end = 0;
  for (std::size_t n = 0; n < kCutLength && end < text.size(); ++n) utf8::decode_next(text, end);
  return std::string(text.substr(0, end));
}

// A template because callers pass both owned strings and views into the command's text.
template <class Words>
std::string joined(const Words& words) {
  return fmt::format("{}", fmt::join(words, " "));
}

std::string_view target_word(const std::optional<LayoutSource>& target) { return target ? word_of(*target) : "screen"; }

// Carries its own leading space and is empty without a format, so callers append it directly:
// "Fit" becomes "Fit in portrait" or stays "Fit".
std::string in_format(const std::optional<std::string>& format) {
  return format ? fmt::format(" in {}", *format) : std::string();
}

// The line overloads form one set, picked by argument type from summary. A command type that no
// overload accepts stops the std::visit there from compiling, so a new command needs its line
// here.
std::string line(const UpdateProjectArgs&) { return "Update project"; }
std::string line(const UpdateSettingsArgs&) { return "Change project settings"; }
// A given name replaces the kind: "Add track B-roll", against "Add audio track" without one.
std::string line(const AddTrackArgs& a) {
  return a.name ? fmt::format("Add track {}", *a.name) : fmt::format("Add {} track", word_of(a.kind));
}
std::string line(const RemoveTrackArgs&) { return "Remove track"; }
std::string line(const MoveTrackArgs&) { return "Move track"; }
std::string line(const UpdateTrackArgs&) { return "Update track"; }
std::string line(const AddMediaArgs& a) { return fmt::format("Add {}", last_path_component(a.item.path)); }
std::string line(const UpdateMediaArgs&) { return "Update media"; }
std::string line(const RemoveMediaArgs&) { return "Remove media"; }
std::string line(const PlaceMediaArgs& a) {
  return fmt::format("Place {} at {}", count(a.mediaIDs.size(), "file"), at(a.at));
}
std::string line(const PlaceSyncedArgs&) { return "Place a synced file"; }
// fmt::runtime is needed because the format string is chosen while running, which fmt can't check
// at compile time. Both strings must therefore take the same arguments; a mismatch would throw
// when the line is built.
std::string line(const InsertClipArgs& a) {
  return fmt::format(fmt::runtime(a.mode == InsertMode::insert ? "Insert clip at {}" : "Add clip at {}"),
                     at(a.clip.start));
}
// Without a ripple value the comparison with true fails, so a missing flag reads as "Lift", just
// like false.
std::string line(const RemoveClipsArgs& a) {
  return fmt::format(fmt::runtime(a.ripple == true ? "Ripple delete {}" : "Lift {}"), count(a.clipIDs.size(), "clip"));
}
std::string line(const RippleDeleteRangeArgs& a) {
  return fmt::format("Ripple delete {}-{}", at(a.range.start), end_of(a.range));
}
std::string line(const CutRangesArgs& a) {
  Time covered;
  // Merging first keeps overlaps from being counted twice: 1-4 s and 2-6.3 s merge to 1-6.3 s,
  // giving 5.3 s rather than 7.3 s. The count in the label is still that of the ranges as given,
  // here 2.
  for (const TimeRange& r : TimeRange::union_of(a.ranges)) covered += r.duration;
  return fmt::format("Cut {} ({})", count(a.ranges.size(), "range"), length(covered));
}
std::string line(const CloseGapArgs& a) { return fmt::format("Close gap at {}", at(a.at)); }
std::string line(const InsertTimeArgs& a) { return fmt::format("Insert {} at {}", length(a.duration), at(a.at)); }
std::string line(const MoveTimeArgs& a) {
  return fmt::format("Move {}-{} to {}", at(a.range.start), end_of(a.range), at(a.to));
}
std::string line(const InsertTemplateArgs& a) { return fmt::format("Insert {} at {}", a.template_name.name, at(a.at)); }
// Only a missing markerIDs gives "section markers"; a list that is present but empty would read "0
// markers".
std::string line(const AddSectionCardsArgs& a) {
  const std::string where = a.markerIDs ? count(a.markerIDs->size(), "marker") : std::string("section markers");
  return fmt::format(
      fmt::runtime(a.mode == InsertMode::insert ? "Add section cards at {}, making room" : "Add section cards at {}"),
      where);
}
std::string line(const FitSectionCardsArgs& a) {
  return a.clipIDs ? fmt::format("Fit {} to their words", count(a.clipIDs->size(), "section card"))
                   : std::string("Fit section cards to their words");
}
std::string line(const BladeArgs& a) { return fmt::format("Cut at {}", at(a.at)); }
std::string line(const JoinArgs&) { return "Join a through-edit"; }
std::string line(const ShowAngleArgs& a) {
  return fmt::format("Show {} from {} to {}", a.trackID, at(a.range.start), end_of(a.range));
}
std::string line(const JoinThroughEditsArgs& a) {
  return a.range ? fmt::format("Join through-edits from {} to {}", at(a.range->start), end_of(*a.range))
                 : std::string("Join through-edits");
}
std::string line(const TrimArgs& a) {
  return fmt::format(fmt::runtime(a.ripple == true ? "Ripple trim {}" : "Trim {}"), word_of(a.edge));
}
std::string line(const RollArgs&) { return "Roll edit"; }
std::string line(const SlipArgs&) { return "Slip clip"; }
std::string line(const SlideArgs&) { return "Slide clip"; }
std::string line(const HoldFrameArgs& a) { return fmt::format("Hold the frame before {}", at(a.range.start)); }
std::string line(const SetSpeedArgs& a) { return fmt::format("Speed {}x", number(a.speed)); }
std::string line(const MoveClipsArgs& a) { return fmt::format("Move {}", count(a.clipIDs.size(), "clip")); }
std::string line(const UpdateClipArgs&) { return "Update clip"; }
std::string line(const LinkArgs&) { return "Link clips"; }
std::string line(const UnlinkArgs&) { return "Unlink clips"; }
// label_of gives display wording ("PiP right" for pipRight), whereas word_of gives the word the
// command itself uses, such as "fadeToBlack" or "9:16".
std::string line(const ApplyLayoutArgs& a) { return fmt::format("Layout {}", label_of(a.preset)); }
// The pack's own name is preferred, so "STUDIO" reads "Scene Studio". An id the packs don't know
// is shown as it was given.
std::string line(const ApplyScenePresetArgs& a) {
  const std::optional<ScenePreset> preset = packs::scene(a.preset);
  return fmt::format("Scene {}", preset ? preset->name : a.preset);
}
// Rejoining the tokens with single spaces keeps the label on one line: "Hello\nthere  you" becomes
// "Hello there you". The cut comes after the join, so the 40 characters count the normalised
// spaces.
std::string line(const SetCaptionTextArgs& a) {
  std::vector<std::string> words;
  for (CaptionTextToken& token : caption_text::tokens(a.text)) words.push_back(std::move(token.text));
  return fmt::format("Caption \"{}\"", cut(joined(words)));
}
std::string line(const SetTranscriptWordsArgs& a) {
  const std::vector<std::string_view> words = split_at_whitespace(a.text);
  // Text with nothing but whitespace splits into no words, and that is how the command asks for
  // the heard words again. This has to be tested before the join, which would otherwise give an
  // empty quote.
  if (words.empty()) return "Put back the heard words";
  return fmt::format("Fix Word \"{}\"", cut(joined(words)));
}
std::string line(const ZoomToRegionArgs& a) {
  return a.at ? fmt::format("Zoom at {}", at(*a.at)) : std::string("Zoom");
}
std::string line(const SetFormatLayoutArgs& a) {
  return fmt::format("Place {} in the {} of {}", count(a.clipIDs.size(), "clip"), word_of(a.slot), a.format);
}
std::string line(const AdoptFormatArgs& a) { return fmt::format("Make {} the canvas", a.format); }
std::string line(const AddMotionArgs& a) {
  return fmt::format("{} on {}", label_of(a.style), count(a.clipIDs.size(), "clip"));
}
std::string line(const AddTransitionArgs& a) {
  return fmt::format("Add {}{}", word_of(a.transition.type), a.sound ? " with a sound" : "");
}
std::string line(const UpdateTransitionArgs&) { return "Update transition"; }
std::string line(const RemoveTransitionArgs&) { return "Remove transition"; }
std::string line(const AddEffectArgs& a) { return fmt::format("Add {}", a.effect.type); }
std::string line(const UpdateEffectArgs&) { return "Update effect"; }
std::string line(const RemoveEffectArgs&) { return "Remove effect"; }
std::string line(const MoveEffectArgs&) { return "Reorder effects"; }
// An empty keyframe list means the parameter's animation is being taken away, so the wording
// changes with it.
std::string line(const SetKeyframesArgs& a) {
  return fmt::format(fmt::runtime(a.keyframes.empty() ? "Remove {} animation" : "Animate {}"), a.parameter);
}
std::string line(const NormalizeSpeechArgs&) { return "Normalise speech clips"; }
std::string line(const AddMarkerArgs& a) {
  return a.marker.name.empty() ? std::string("Add marker") : fmt::format("Add marker {}", a.marker.name);
}
std::string line(const UpdateMarkerArgs&) { return "Update marker"; }
std::string line(const RemoveMarkerArgs&) { return "Remove marker"; }
// The combined form must be tested first, since either single form would drop half of the change.
// One take and two removals give "Update 1 production take, remove 2"; with neither, the last line
// gives "Update 0 production takes".
std::string line(const UpdateProductionArgs& a) {
  const std::size_t takes = size_of(a.takes);
  const std::size_t removed = size_of(a.removeTakes);
  if (takes != 0 && removed != 0) return fmt::format("Update {}, remove {}", count(takes, "production take"), removed);
  if (removed != 0) return fmt::format("Remove {}", count(removed, "production take"));
  return fmt::format("Update {}", count(takes, "production take"));
}
std::string line(const SetCanvasStyleArgs& a) {
  // A null patch is a removal; an empty object is still a patch and reads "Canvas style".
  const std::string_view style = a.patch.is_null() ? "Remove the canvas style" : "Canvas style";
  return a.format ? fmt::format("{} in {}", style, *a.format) : std::string(style);
}
std::string line(const SetCanvasArgs& a) { return fmt::format("Canvas {}", word_of(a.aspect)); }
std::string line(const SetDefaultLayoutArgs& a) {
  // A preset wins over an arrangement, and having neither means the scene's own layout. The
  // explicit std::string_view keeps the conditional from building a temporary string that layout
  // would outlive.
  const std::string_view layout = a.preset ? std::string_view(*a.preset) : a.arrangement ? "custom" : "the scene's own";
  return fmt::format("Default layout {}{}", layout, in_format(a.format));
}
std::string line(const AddLayoutRegionArgs& a) {
  // Preset, then kind, then "custom": with kind "swap" and preset "Mine" the line names "Mine".
  const std::string_view layout = a.preset ? std::string_view(*a.preset) : a.kind ? word_of(*a.kind) : "custom";
  return fmt::format("Layout {} from {} to {}", layout, at(a.range.start), end_of(a.range));
}
std::string line(const SetLayoutRegionArgs&) { return "Change a layout region"; }
std::string line(const RemoveLayoutRegionArgs& a) {
  return fmt::format("Remove {}", count(a.clipIDs.size(), "layout region"));
}
// Words take precedence over a range when both are given. They are quoted in full, without the cut
// used for captions.
std::string line(const ApplyLayoutPresetArgs& a) {
  if (a.words) return fmt::format("Layout {} over \"{}\"", a.preset, a.words->text);
  if (a.range) return fmt::format("Layout {} from {} to {}", a.preset, at(a.range->start), end_of(*a.range));
  return fmt::format("Layout {}", a.preset);
}
// Each fade that is set adds a part, in before out: 1 s and 61 s give "Fade in 1.000s, out
// 01:01.000".
std::string line(const SetProjectFadeArgs& a) {
  std::vector<std::string> parts;
  if (a.fadeIn) parts.push_back(fmt::format("in {}", length(*a.fadeIn)));
  if (a.fadeOut) parts.push_back(fmt::format("out {}", length(*a.fadeOut)));
  return fmt::format("Fade {}", fmt::join(parts, ", "));
}
std::string line(const AddZoomArgs& a) {
  return fmt::format("Zoom {} from {} to {}", target_word(a.target), at(a.range.start), end_of(a.range));
}
std::string line(const SetZoomArgs&) { return "Change a zoom"; }
std::string line(const RemoveZoomArgs& a) { return fmt::format("Remove {}", count(a.clipIDs.size(), "zoom")); }
std::string line(const ZoomToWordsArgs& a) {
  return fmt::format("Zoom {} on \"{}\"", target_word(a.target), a.words.text);
}
std::string line(const SetPointerStyleArgs& a) {
  return a.clipIDs ? fmt::format("Pointer style on {}", count(a.clipIDs->size(), "clip"))
                   : std::string("Pointer style");
}
std::string line(const SetClickRipplesArgs& a) {
  // Only an explicit false reads as off; a missing value leaves the neutral wording.
  const std::string_view ripples = a.enabled == false ? "Click ripples off" : "Click ripples";
  return a.clipIDs ? fmt::format("{} on {}", ripples, count(a.clipIDs->size(), "clip")) : std::string(ripples);
}
// Hiding is the default reading, so "Show" needs hidden to be given as false.
std::string line(const HidePointerArgs& a) {
  return fmt::format("{} the pointer from {} to {}", a.hidden == false ? "Show" : "Hide", at(a.range.start),
                     end_of(a.range));
}
std::string line(const SetReframeArgs& a) {
  // The missing mode must be tested before it is dereferenced. Any given mode other than fit reads
  // "Fill".
  const std::string_view mode = !a.mode ? "Follow camera" : *a.mode == CanvasReframe::fit ? "Fit" : "Fill";
  return fmt::format("{}{}", mode, in_format(a.format));
}
std::string line(const SetZoomFollowArgs& a) {
  return fmt::format("{} {}", count(a.clipIDs.size(), "zoom"),
                     a.follow == false ? "holding still" : "following the pointer");
}
std::string line(const SetMotionBlurArgs& a) {
  // No amount and an amount of 0 differ: the first goes back to the default, the second turns blur
  // off.
  if (!a.amount) return "Motion blur back to SV's";
  return *a.amount == 0 ? std::string("Motion blur off") : fmt::format("Motion blur {}", number(*a.amount));
}
std::string line(const SetVisualTrackArgs& a) {
  // Trimming comes before the empty test, so a name of blanks falls back to "Visuals" just as a
  // missing one does. The trimmed view points into the command's own name, which outlives the
  // call.
  const std::string_view name = a.name ? trim_whitespace_and_newlines(*a.name) : std::string_view();
  return fmt::format("Visuals in layout from {}", name.empty() ? std::string_view("Visuals") : name);
}
std::string line(const SetSceneArgs& a) {
  // Without a camera the line names the screen, whether or not a screen was given.
  if (!a.camera) return "Place the screen";
  return a.screen ? "Place the camera and screen" : "Place the camera";
}

}  // namespace

// The two early returns leave at least two commands below, so front() is valid and the fixed
// plurals in the counted phrases fit.
std::string label(std::span<const EditCommand> commands) {
  if (commands.empty()) return "Edit";
  if (commands.size() == 1) return summary(commands.front());
  const CommandCase first = command_case(commands.front());
  const bool one_kind =
      std::all_of(commands.begin(), commands.end(), [&](const EditCommand& c) { return command_case(c) == first; });
  const std::size_t n = commands.size();
  if (one_kind) {
    // Kinds without a counted phrase fall through to the general form, even when the whole batch
    // is of one kind: two trims give "Trim start and 1 more".
    switch (first) {
      case CommandCase::rippleDeleteRange: return fmt::format("{} ripple deletes", n);
      case CommandCase::blade: return fmt::format("{} cuts", n);
      case CommandCase::join: return fmt::format("Join {} through-edits", n);
      case CommandCase::updateClip: return fmt::format("Update {} clips", n);
      default: break;
    }
  }
  return fmt::format("{} and {} more", summary(commands.front()), n - 1);
}

std::string summary(const EditCommand& command) {
  // The generic lambda resolves line separately for each type the variant can hold, which is why
  // the overloads are declared above it.
  return std::visit([](const auto& args) { return line(args); }, command.value);
}

// Zero takes the plural too. Pass nouns whose plural is a plain "s", as the last word is not
// inflected otherwise.
std::string count(std::size_t n, std::string_view noun) {
  return n == 1 ? fmt::format("1 {}", noun) : fmt::format("{} {}s", n, noun);
}

// Keeps large whole numbers readable: 1234567 stays "1234567", where six significant digits would
// give "1.23457e+06".
std::string number(double x) { return whole_or_g_text(x); }

}  // namespace corvelin::command_text
