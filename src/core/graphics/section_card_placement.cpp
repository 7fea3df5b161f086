/*
 * Works out where section cards go and how long they last, without changing the project.
 * placements picks and sorts the markers, reuses a card that already lies over one, and times each
 * new card so that it fully covers the frame by its cut. It gets that timing from coverage, which
 * searches the wipe's motion for the moments when the frame becomes covered and when it shows
 * again. fit_to_text returns the commands that bring a card to its text's length and keep its exit
 * sounds at the exit.
 */
#include "core/graphics/section_card_placement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/commands/edit_command.h"
#include "core/model/clip_content.h"
#include "core/numeric/saturating.h"
#include "core/section_card/section_card_motion.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"

namespace corvelin::section_card {
namespace {

constexpr std::int64_t kMostTolerance = 211'680'000;  // 0.3 s
// For a wipe of 0.72 s one step is 1.8 ms, and 30 halvings narrow that to about two trillionths of
// a second.
constexpr int kSamples = 400;
constexpr int kHalvings = 30;

// Seconds on the 48 kHz grid, halves away from zero.
Time on_sample_grid(double seconds) { return Time::from_seconds(seconds); }

double aspect_of(const Project& project) {
  const auto& s = project.settings;
  // A size without a positive width and height counts as 16:9, which also avoids dividing by zero.
  if (s.width < 1 || s.height < 1) return 0.5625;
  return static_cast<double>(s.height) / static_cast<double>(s.width);
}

// The first time in [start, start + length] the test holds, from 401 samples and 30 halvings.
template <class Test>
std::optional<double> first_time(double start, double length, const Test& holds) {
  // When the very first sample holds, before still equals it, so the search returns the start
  // itself.
  double before = start;
  for (int j = 0; j <= kSamples; ++j) {
    const double t = start + length * j / kSamples;
    if (!holds(t)) {
      before = t;
      continue;
    }
    // The test fails at lo and holds at hi, unless both are the start. Each halving keeps that so,
    // and hi is returned because the test is known to hold there.
    double lo = before, hi = t;
    for (int k = 0; k < kHalvings; ++k) {
      const double mid = (lo + hi) / 2;
      (holds(mid) ? hi : lo) = mid;
    }
    return hi;
  }
  return std::nullopt;
}

// The template name alone decides, whatever the props contain.
bool is_card(const Clip& clip) {
  const auto* graphic = std::get_if<GraphicContent>(&clip.content.value);
  return graphic && graphic->template_name == template_name;
}

// Gives fitted_duration the text to measure before the card exists. place_new_card builds its
// props from the same marker fields; if the two drift apart, a card's length no longer matches the
// text it shows.
SectionCardProps new_props(const Marker& marker, std::string number, std::int64_t total, const std::string& kicker) {
  const std::string subtitle = marker.note ? std::string(trim_whitespace_and_newlines(*marker.note)) : std::string();
  return SectionCardProps::create(marker.name, subtitle, std::move(number), total, kicker,
                                  SectionCardColors::defaults(), true);
}

}  // namespace

// Zero and negative times become 0, and a frame below one flick leaves the time as it is. At 30
// fps 9.58 s is 287.4 frames and becomes frame 287, or 9.567 s.
Time floor_to_frame(Time t, Time frame) {
  if (t.flicks <= 0) return Time{};
  if (frame.flicks < 1) return t;
  return Time{t.flicks / frame.flicks * frame.flicks};
}

// The exit starts 0.88 s before the end, or halfway through a card shorter than 1.76 s. So 4.2 s
// gives 3.32 s, or 159,360 samples, and 1 s gives 0.5 s, or 24,000; the two rules meet at 1.76 s.
std::int64_t exit_offset_samples(double duration) {
  const double d = duration > 0 ? duration : 0;
  const double offset = d >= 1.76 ? d - 0.88 : d - 0.88 * d / 1.76;
  return round_half_away<std::int64_t>(offset * 48000);
}

Result<SectionCardCoverage, EditError> coverage(Time duration, const Project& project) {
  if (duration.flicks < Time::per_second) return unexpected(EditError::invalid("a section card needs at least 1 s"));
  const double d = duration.seconds();
  const auto motion = SectionCardMotion::create(d, aspect_of(project));
  const double slant = motion.edge_at(0).slant;
  // Each wipe lasts 0.72 s, scaled down for short cards: 1 s gives about 0.41 s. In a 4.2 s card
  // the leaving wipe begins at 3.48 s.
  const double length = d >= 1.76 ? 0.72 : 0.72 * d / 1.76;
  const double leaving = d - length;

  // Covered once band 0's right edge has passed the frame's right side at the top row.
  const auto covered = [&](double t) {
    // The fixed answers outside the wipe keep edge_at within 0 to 1 and make the test hold at the
    // wipe's end whatever the formula gives.
    if (t < 0) return false;
    if (t >= length) return true;
    return motion.edge_at(t / length).position - slant / 2 + 0.46 >= 1;
  };
  // Uncovered once the leaving edge's bottom end has entered the frame.
  const auto uncovered = [&](double t) {
    if (t < leaving) return false;
    if (t >= leaving + length) return true;
    return motion.edge_at((t - leaving) / length).position + slant / 2 > 0;
  };
  SectionCardCoverage result;
  // The fallbacks matter only if rounding leaves the last sample just short of the wipe's end,
  // where both tests turn true.
  result.covered_at = first_time(0, length, covered).value_or(length);
  result.uncovered_at = first_time(leaving, length, uncovered).value_or(d);
  // Without a moment of full cover there is nothing to hide a cut behind, so such a length is
  // refused.
  if (!(result.covered_at < result.uncovered_at))
    return unexpected(EditError::invalid(fmt::format("a {:.2f} s card is too short to cover the frame", d)));
  return result;
}

Result<std::vector<SectionCardPlacement>, EditError> placements(
    const Project& project, const std::optional<std::vector<std::string>>& marker_ids, std::optional<Time> duration,
    const std::optional<std::string>& kicker, const std::optional<std::map<std::string, Time>>& cuts) {
  std::vector<const Marker*> chosen;
  if (marker_ids) {
    // A repeated id counts once, or the numbers and the total would be too high.
    std::set<std::string_view> seen;
    for (const auto& id : *marker_ids) {
      const auto it =
          std::find_if(project.markers.begin(), project.markers.end(), [&](const Marker& m) { return m.id == id; });
      if (it == project.markers.end()) return unexpected(EditError::not_found(fmt::format("marker {}", id)));
      if (seen.insert(id).second) chosen.push_back(&*it);
    }
  } else {
    // A marker at 0 is left out here, but one named by id is taken whatever its time or kind.
    for (const auto& m : project.markers)
      if (m.kind == MarkerKind::section && m.time > Time{}) chosen.push_back(&m);
  }
  // Numbers follow time, not the order of the ids given. Markers at the same time keep their
  // order.
  std::stable_sort(chosen.begin(), chosen.end(), [](const Marker* a, const Marker* b) { return a->time < b->time; });
  if (chosen.empty()) {
    if (marker_ids) return unexpected(EditError::invalid("no markers given"));
    return unexpected(EditError::invalid(
        "there are no section markers after the start to put cards on. Mark where each section starts with a "
        "section marker (addMarker with kind section, or a marker's Kind menu in the app)"));
  }
  // A given duration is tested once up front, so a bad one fails even if every marker already has
  // a card.
  if (duration) TRY(coverage(*duration, project));
  if (cuts) {
    // A cut may name a marker that wasn't chosen, and is then unused; only an id the project
    // doesn't have is an error.
    for (const auto& [id, at] : *cuts) {
      const bool known =
          std::any_of(project.markers.begin(), project.markers.end(), [&](const Marker& m) { return m.id == id; });
      if (!known) return unexpected(EditError::not_found(fmt::format("marker {} for a cut", id)));
    }
  }
  const std::string trimmed_kicker = kicker ? std::string(trim_whitespaces(*kicker)) : std::string();
  // Markers that already have cards count too, so renumbered and new cards agree on the total.
  const auto total = static_cast<std::int64_t>(chosen.size());
  const Time frame = project.settings.frameRate.frame_duration();

  std::vector<SectionCardPlacement> out;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const Marker& m = *chosen[i];
    std::string number = number_text(i + 1);
    const Clip* existing = nullptr;
    for (const auto& track : project.videoTracks) {
      for (const auto& clip : track.clips) {
        // The start counts as inside and the end does not: a card from 20 to 26 s holds a marker
        // at 20 s but not one at 26 s. The first match in track order wins.
        if (is_card(clip) && clip.start <= m.time && m.time < end_of(clip)) {
          existing = &clip;
          break;
        }
      }
      if (existing) break;
    }
    if (existing) {
      // An existing card keeps its start and length, so neither the given duration nor a given cut
      // affects it.
      out.push_back({m, std::move(number), existing->id, existing->start, existing->duration, m.time, Time{}});
      continue;
    }
    const Time d =
        duration ? *duration : fitted_duration(new_props(m, number, total, trimmed_kicker), project.settings.frameRate);
    const auto cover = TRY(coverage(d, project));
    // The cut may stray from the marker by the shorter of the covering and uncovering times, less
    // one frame, within 0 to 0.3 s. With 0.43 and 0.5 s at 30 fps, 0.43 - 0.033 leaves 0.397,
    // which is capped at 0.3 s.
    const Time room = on_sample_grid(std::min(d.seconds() - cover.uncovered_at, cover.covered_at)) - frame;
    const Time tolerance{std::clamp<std::int64_t>(room.flicks, 0, kMostTolerance)};
    Time cut = m.time;
    if (cuts)
      if (const auto it = cuts->find(m.id); it != cuts->end()) cut = it->second;
    const Time distance{cut > m.time ? (cut - m.time).flicks : (m.time - cut).flicks};
    // A distance equal to the tolerance still passes.
    if (cut < Time{} || distance > tolerance)
      return unexpected(
          EditError::invalid(fmt::format("the cut for \"{}\" at {} is {:.2f} s from its marker. Keep it within {:.2f} "
                                         "s of it, in the pause before the "
                                         "section's first word",
                                         m.name, display_text(cut), distance.seconds(), tolerance.seconds())));
    // Rounding down makes the frame fully covered at the cut or up to a frame before it: a cut at
    // 10 s and 0.42 s to cover give 9.58 s, so 9.567 s. Near the timeline's start the result is
    // held at 0.
    const Time start = floor_to_frame(cut - on_sample_grid(cover.covered_at), frame);
    out.push_back({m, std::move(number), std::nullopt, start, d, cut, tolerance});
  }
  return out;
}

Result<std::vector<EditCommand>, EditError> fit_to_text(const Project& project, std::string_view clip_id) {
  const Clip* clip = project.clip(clip_id);
  // An unknown id and a clip that isn't a card end in the same error.
  const auto card = clip ? props(*clip) : std::nullopt;
  if (!card) return unexpected(EditError::invalid(fmt::format("{} isn't a section card", clip_id)));
  const Time fitted = fitted_duration(*card, project.settings.frameRate);
  // With no commands for a card that already fits, fitting twice is the same as fitting once.
  if (fitted == clip->duration) return std::vector<EditCommand>{};

  std::vector<EditCommand> commands;
  // Linked clips are left out of the trim because the sounds are handled separately below.
  commands.emplace_back(TrimArgs{
      .clipID = clip->id, .edge = ClipEdge::end, .to = clip->start + fitted, .ripple = false, .includeLinked = false});
  if (!clip->linkGroup) return commands;

  // Linked sounds nearer the card's exit than its entry move with the exit.
  const std::int64_t old_exit = exit_offset_samples(clip->duration.seconds());
  // For a 6 s card at 20 s this is 25.12 s: a linked sound at 25.12 s belongs to the exit, and one
  // at 20.2 s to the entry.
  const Time exit_point = clip->start + Time{saturating_mul(old_exit, Time::per_sample_48k)};
  const auto distance = [](Time a, Time b) { return a > b ? (a - b).flicks : (b - a).flicks; };
  std::vector<std::string> partners;
  // A sound equally far from both points stays with the entry, as the comparison is strict.
  for (const auto& track : project.audioTracks)
    for (const auto& c : track.clips)
      if (c.linkGroup == clip->linkGroup && distance(c.start, exit_point) < distance(c.start, clip->start))
        partners.push_back(c.id);
  // Taken from the two exits rather than the two lengths, since in cards under 1.76 s the exit
  // moves by only half the change. From 6 s to 4 s it is 3.12 - 5.12 = -2 s.
  const Time delta{
      saturating_mul(saturating_sub(exit_offset_samples(fitted.seconds()), old_exit), Time::per_sample_48k)};
  if (!partners.empty() && delta != Time{})
    commands.emplace_back(MoveClipsArgs{
        .clipIDs = std::move(partners), .delta = delta, .includeLinked = false, .mode = MoveMode::overwrite});
  return commands;
}

}  // namespace corvelin::section_card
