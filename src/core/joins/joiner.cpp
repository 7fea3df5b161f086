/*
 * Joins neighbouring clips of a track into one, along with the clips linked to them that meet at
 * the same cut. Tracks are copied or moved in and indexed by clip position, link group and
 * transition. A join checks and builds each pair before it changes anything, so a refusal leaves
 * the tracks as they were. A removed clip keeps its slot and is only unlinked from the next/prev
 * chain, so stored positions stay valid from join to join. Writing out follows the chains, drops
 * the unlinked clips and gives up the tracks.
 */
#include "core/joins/joiner.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/joins/through_edits.h"
#include "core/json/enum_words.h"
#include "core/look/time_ranges.h"

namespace corvelin {

namespace {

std::string transition_label(const Transition& t) { return fmt::format("{} ({})", word_of(t.type), t.id); }

// Keeps the list ascending without duplicates, so a transition that names both clips of a pair is
// looked at once, in list order.
void add_sorted(std::vector<std::size_t>& list, std::size_t value) {
  const auto at = std::lower_bound(list.begin(), list.end(), value);
  if (at == list.end() || *at != value) list.insert(at, value);
}

JoinerRefusal refusal(std::string reason) { return JoinerRefusal{std::move(reason), false}; }

}  // namespace

// Holds its own copies of the tracks, settings and media, so the project stays as it is and need
// not outlive the joiner.
Joiner Joiner::create(const Project& project) {
  Joiner j;
  // The source check reads only the media and the settings.
  j.own_.emplace();
  j.own_->settings = project.settings;
  j.own_->media = project.media;
  j.tracks_.reserve(project.videoTracks.size() + project.audioTracks.size());
  j.tracks_.insert(j.tracks_.end(), project.videoTracks.begin(), project.videoTracks.end());
  j.tracks_.insert(j.tracks_.end(), project.audioTracks.begin(), project.audioTracks.end());
  j.video_track_count_ = project.videoTracks.size();
  j.index_tracks(project);
  return j;
}

// Moves the tracks out and leaves the project's video and audio lists empty until write fills them
// again. The joiner keeps a pointer to the project, which must stay in place while the joiner is
// in use.
Joiner Joiner::taking_tracks(Project& project) {
  Joiner j;
  j.borrowed_ = &project;
  j.tracks_.reserve(project.videoTracks.size() + project.audioTracks.size());
  j.tracks_.insert(j.tracks_.end(), std::make_move_iterator(project.videoTracks.begin()),
                   std::make_move_iterator(project.videoTracks.end()));
  j.tracks_.insert(j.tracks_.end(), std::make_move_iterator(project.audioTracks.begin()),
                   std::make_move_iterator(project.audioTracks.end()));
  // Moving the elements out leaves the list's length alone, so the count is still right here;
  // after the clear it would be 0.
  j.video_track_count_ = project.videoTracks.size();
  project.videoTracks.clear();
  project.audioTracks.clear();
  j.index_tracks(project);
  return j;
}

void Joiner::index_tracks(const Project& project) {
  Joiner& j = *this;
  // Half a frame, both divisions truncating: 11,760,000 flicks at 30/1.
  j.tolerance_ = Time{std::max<std::int64_t>(project.settings.frameRate.frame_duration().flicks, 0) / 2};

  j.lanes_.resize(j.tracks_.size());
  for (std::size_t t = 0; t < j.tracks_.size(); ++t) {
    const Track& track = j.tracks_[t];
    Lane& lane = j.lanes_[t];
    const std::size_t n = track.clips.size();
    lane.next.resize(n);
    lane.prev.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      // npos marks both ends of the chain: three clips get next 1, 2, npos and prev npos, 0, 1.
      lane.next[i] = i + 1 < n ? i + 1 : npos;
      lane.prev[i] = i > 0 ? i - 1 : npos;
      const Clip& clip = track.clips[i];
      // When an id occurs twice on a track, the first position stays and lookups find the earlier
      // clip.
      lane.position_of.try_emplace(clip.id, i);
      if (clip.linkGroup) j.groups_[*clip.linkGroup].push_back(JoinerMember{clip.id, t});
    }
    // Transitions are recorded by their index, so a track's transition list must keep its order
    // while the joiner lives.
    for (std::size_t k = 0; k < track.transitions.size(); ++k) {
      const Transition& tr = track.transitions[k];
      if (tr.fromClipID) add_sorted(lane.transitions_of[*tr.fromClipID], k);
      if (tr.toClipID) add_sorted(lane.transitions_of[*tr.toClipID], k);
      // Keyed by clip id across all tracks; if two transitions name the same sound clip, the later
      // one is kept.
      if (tr.soundClipID) j.transition_sounds_.insert_or_assign(*tr.soundClipID, tr.id);
    }
  }
}

// A join removes the later clip of a pair, never position 0, so the chain's head stays there.
std::size_t Joiner::first(std::size_t track) const { return tracks_[track].clips.empty() ? npos : 0; }

// Gives npos after the last live clip, and for a removed position too.
std::size_t Joiner::next(std::size_t track, std::size_t position) const { return lanes_[track].next[position]; }

std::size_t Joiner::position_of(std::size_t track, const std::string& clip_id) const {
  const auto& index = lanes_[track].position_of;
  const auto found = index.find(clip_id);
  return found == index.end() ? npos : found->second;
}

// Decides whether B, the clip after A on track t, can be merged into A, and builds the merged clip
// without changing the joiner. Checks run in a fixed order and the first obstacle becomes the
// refusal's reason.
Result<Clip, JoinerRefusal> Joiner::pair(const Clip& a, const Clip& b, std::size_t t) const {
  const Track& track = tracks_[t];
  if (auto reason = through_edits::discontinuity(a, b, tolerance_)) return unexpected(refusal(std::move(*reason)));
  // Comes after the continuity check, so a lock is reported only for clips that do meet. This is
  // the one refusal made here with the flag set.
  if (track.locked) return unexpected(JoinerRefusal{fmt::format("track \"{}\" is locked", track.name), true});
  // Only B is looked up, because its id is the one that disappears; A's id lives on in the joined
  // clip.
  if (auto sound = transition_sounds_.find(b.id); sound != transition_sounds_.end())
    return unexpected(
        refusal(fmt::format("{} is the sound of transition {}, which would lose it", b.id, sound->second)));

  // Only transitions naming A or B can stand in the way; take them in list order.
  std::vector<std::size_t> near;
  const Lane& lane = lanes_[t];
  for (const std::string* id : {&a.id, &b.id})
    if (auto found = lane.transitions_of.find(*id); found != lane.transitions_of.end())
      for (std::size_t k : found->second) add_sorted(near, k);
  const Time da = a.duration;
  const Time db = b.duration;
  for (std::size_t k : near) {
    const Transition& tr = track.transitions[k];
    const bool from_a = tr.fromClipID == a.id;
    const bool to_b = tr.toClipID == b.id;
    // A transition out of A or into B sits at the edge that the join removes, so it refuses. One
    // into A or out of B can stay if it fits inside its clip.
    if (from_a && to_b)
      return unexpected(
          refusal(fmt::format("there's a {} on the cut; remove it first if it should go", transition_label(tr))));
    if (from_a)
      return unexpected(
          refusal(fmt::format("{} has a {} at its end; remove it first if it should go", a.id, transition_label(tr))));
    if (to_b)
      return unexpected(refusal(
          fmt::format("{} has a {} at its start; remove it first if it should go", b.id, transition_label(tr))));
    if (!tr.fromClipID && !tr.toClipID) continue;
    // A transition between two clips takes half its length, rounded down, from either side; one
    // with a single clip takes it all. With 48,000 flicks between two clips, A must last at least
    // 24,000, and an equal length passes.
    const Time reach = tr.fromClipID && tr.toClipID ? Time{tr.duration.flicks / 2} : tr.duration;
    if (tr.toClipID == a.id && da < reach)
      return unexpected(refusal(fmt::format("the {} into {} is longer than {}, so it would play on past the cut",
                                            transition_label(tr), a.id, a.id)));
    if (tr.fromClipID == b.id && db < reach)
      return unexpected(refusal(fmt::format("the {} out of {} is longer than {}, so it would reach back past the cut",
                                            transition_label(tr), b.id, b.id)));
  }

  // A clip without sound properties is checked as if it had the default ones.
  const AudioProperties sound_a = a.audio.value_or(AudioProperties{});
  const AudioProperties sound_b = b.audio.value_or(AudioProperties{});
  // Fades on the cut side would fall in the middle of the joined clip, so they refuse. A's fade-in
  // and B's fade-out survive, provided each fits within its own piece.
  if (sound_a.fadeOut > Time{0}) return unexpected(refusal(fmt::format("{} fades out at the cut", a.id)));
  if (sound_b.fadeIn > Time{0}) return unexpected(refusal(fmt::format("{} fades in at the cut", b.id)));
  if (da < sound_a.fadeIn)
    return unexpected(
        refusal(fmt::format("{} fades in for longer than it lasts, so the fade would carry on past the cut", a.id)));
  if (db < sound_b.fadeOut)
    return unexpected(
        refusal(fmt::format("{} fades out for longer than it lasts, so the fade would reach back past the cut", b.id)));

  if (auto d = through_edits::settings_difference(a, b))
    return unexpected(refusal(fmt::format("{} and {} have different settings ({})", a.id, b.id, *d)));
  static const std::vector<Effect> no_effects;
  // Matches B's effects to A's, because the joined clip keeps A's effects and their ids; the
  // keyframe merge takes this matching. An empty map stands in when there is none.
  const through_edits::EffectIdMap video_ids =
      through_edits::effect_ids(b.video ? b.video->effects : no_effects, a.video ? a.video->effects : no_effects)
          .value_or(through_edits::EffectIdMap{});
  const through_edits::EffectIdMap audio_ids =
      through_edits::effect_ids(b.audio ? b.audio->effects : no_effects, a.audio ? a.audio->effects : no_effects)
          .value_or(through_edits::EffectIdMap{});
  auto keyframes = through_edits::merged_keyframes(a, b, video_ids, audio_ids);
  if (!keyframes) return unexpected(refusal(std::move(keyframes.error())));

  // Starting from a copy of A keeps its id, start and link group; the steps below add what B
  // brings.
  Clip joined = a;
  joined.duration = da + db;
  joined.keyframes = std::move(*keyframes);
  // New tags go after A's in B's order: {x, y} and {y, z} give {x, y, z}.
  for (const std::string& tag : b.tags)
    if (std::find(joined.tags.begin(), joined.tags.end(), tag) == joined.tags.end()) joined.tags.push_back(tag);
  if (b.pointer && b.pointer->hiddenRanges) {
    // If A has no pointer style, a default one is made to carry B's hidden ranges; nothing else is
    // taken from B's style.
    PointerStyle style = joined.pointer.value_or(PointerStyle{});
    std::vector<TimeRange> hidden = style.hiddenRanges.value_or(std::vector<TimeRange>{});
    for (const TimeRange& range : *b.pointer->hiddenRanges) hidden = TimeRanges::adding(hidden, range);
    style.hiddenRanges = std::move(hidden);
    joined.pointer = std::move(style);
  }
  // The joined clip ends where B did, so B's fade-out replaces A's, which was checked above to be
  // no longer than zero. If A has no sound properties, they are created only when there is a fade
  // to hold.
  if (joined.audio) {
    joined.audio->fadeOut = sound_b.fadeOut;
  } else if (sound_b.fadeOut > Time{0}) {
    joined.audio = AudioProperties{};
    joined.audio->fadeOut = sound_b.fadeOut;
  }
  clip_tidy(joined);
  // Checked last, since only the finished clip has the joined length that may exceed the media.
  if (!editing::check_source(joined, source()))
    return unexpected(refusal(fmt::format("joined, {} would run past the end of its file", a.id)));
  return joined;
}

// Joins the clip at position c with the one after it, and their linked partners with them.
// Position c must be live and have a next clip, because that link is used as an index straight
// away. Planning comes first and can refuse; applying comes last and can't.
Result<ThroughEditsJoin, JoinerRefusal> Joiner::join(std::size_t t, std::size_t c) {
  const Clip& a = tracks_[t].clips[c];
  const Clip& b = tracks_[t].clips[lanes_[t].next[c]];
  Clip joined = TRY(pair(a, b, t));
  const Time cut = end_of(a);

  // The partners: pieces of A's group that end at the cut and of B's group that start at it.
  std::vector<JoinerMember> enders;
  std::vector<JoinerMember> starters;
  // A group that isn't in the index gives one shared empty list, so callers can loop without a
  // check.
  const auto members = [&](const std::string& group) -> const std::vector<JoinerMember>& {
    static const std::vector<JoinerMember> none;
    const auto found = groups_.find(group);
    return found == groups_.end() ? none : found->second;
  };
  // Looks the clip up afresh by id, and gives null when the track no longer has it; such members
  // are skipped.
  const auto located = [&](const JoinerMember& m) -> const Clip* {
    const std::size_t at = position_of(m.track, m.clip_id);
    return at == npos ? nullptr : &tracks_[m.track].clips[at];
  };
  // With one shared group, membership doesn't tell which side a clip belongs to, so its times do.
  // For a cut at 10 s, a clip from 4 to 10 s is an ender, one from 10 to 15 s a starter, and one
  // from 8 to 12 s refuses the join.
  if (a.linkGroup && b.linkGroup && *a.linkGroup == *b.linkGroup) {
    for (const JoinerMember& m : members(*a.linkGroup)) {
      if (m.clip_id == a.id || m.clip_id == b.id) continue;
      const Clip* clip = located(m);
      if (!clip) continue;
      if (end_of(*clip) == cut) {
        enders.push_back(m);
      } else if (clip->start == cut) {
        starters.push_back(m);
      } else {
        return unexpected(refusal(
            fmt::format("{} on \"{}\" is linked to them but doesn't meet the cut", m.clip_id, tracks_[m.track].name)));
      }
    }
  } else {
    // Here the group tells the side: A's partners must end at the cut and B's must start at it.
    // Times are compared exactly, without the tolerance. A clip without a group brings no
    // partners.
    if (a.linkGroup) {
      for (const JoinerMember& m : members(*a.linkGroup)) {
        if (m.clip_id == a.id) continue;
        const Clip* clip = located(m);
        if (!clip) continue;
        if (end_of(*clip) != cut)
          return unexpected(
              refusal(fmt::format("{} on \"{}\", linked to {}, ends at {}, not at the cut at {}", m.clip_id,
                                  tracks_[m.track].name, a.id, display_text(end_of(*clip)), display_text(cut))));
        enders.push_back(m);
      }
    }
    if (b.linkGroup) {
      for (const JoinerMember& m : members(*b.linkGroup)) {
        if (m.clip_id == b.id) continue;
        const Clip* clip = located(m);
        if (!clip) continue;
        if (clip->start != cut)
          return unexpected(
              refusal(fmt::format("{} on \"{}\", linked to {}, starts at {}, not at the cut at {}", m.clip_id,
                                  tracks_[m.track].name, b.id, display_text(clip->start), display_text(cut))));
        starters.push_back(m);
      }
    }
  }

  // One starter a track, straight after the ender of that track.
  std::map<std::size_t, JoinerMember> starter_on;
  for (const JoinerMember& s : starters) {
    // emplace keeps the first starter and reports a second one on the same track.
    if (!starter_on.emplace(s.track, s).second)
      return unexpected(
          refusal(fmt::format("two clips linked to {} start at the cut on \"{}\"", b.id, tracks_[s.track].name)));
  }
  std::vector<std::pair<std::size_t, std::size_t>> partners;  // (track, position of the ender)
  // Each ender takes its starter out of the map. A second ender on that track then finds none, and
  // whatever is left after the loop is a starter with no ender.
  for (const JoinerMember& e : enders) {
    const auto s = starter_on.find(e.track);
    if (s == starter_on.end())
      return unexpected(refusal(fmt::format("{} on \"{}\" is linked to {}, but nothing linked to {} comes after it",
                                            e.clip_id, tracks_[e.track].name, a.id, b.id)));
    const JoinerMember starter = s->second;
    starter_on.erase(s);
    const std::size_t at = position_of(e.track, e.clip_id);
    // The chain passes over clips removed by earlier joins, so this is the next live clip, not
    // just the next slot.
    const std::size_t after = at == npos ? npos : lanes_[e.track].next[at];
    if (after == npos || tracks_[e.track].clips[after].id != starter.clip_id)
      return unexpected(refusal(fmt::format("{} on \"{}\" doesn't come straight after {}", starter.clip_id,
                                            tracks_[starter.track].name, e.clip_id)));
    partners.emplace_back(e.track, at);
  }
  if (!starter_on.empty()) {
    const JoinerMember& s = starter_on.begin()->second;  // the lowest track
    return unexpected(refusal(fmt::format("{} on \"{}\" is linked to {}, but nothing linked to {} comes before it",
                                          s.clip_id, tracks_[s.track].name, b.id, a.id)));
  }

  std::vector<Planned> planned;
  planned.reserve(partners.size() + 1);
  planned.push_back(Planned{t, c, std::move(joined)});
  // Partners pass the same checks as the main pair, all before the first apply, so a refusal on
  // the last track still leaves the others unchanged. The locked flag travels on with the reason.
  for (const auto& [u, at] : partners) {
    const Clip& first = tracks_[u].clips[at];
    const Clip& second = tracks_[u].clips[lanes_[u].next[at]];
    auto partner = pair(first, second, u);
    if (!partner)
      return unexpected(JoinerRefusal{
          fmt::format("the linked clips on \"{}\" can't join: {}", tracks_[u].name, partner.error().reason),
          partner.error().locked});
    planned.push_back(Planned{u, at, std::move(*partner)});
  }

  // Applied in track order; the order is sorted through indexes so the joined clips are not moved.
  std::vector<std::size_t> order(planned.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Planned tracks 2, 0, 1 give the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return planned[x].track < planned[y].track; });
  ThroughEditsJoin result;
  result.time = cut;
  for (std::size_t i : order) apply(planned[i], result.clips);
  changed_ = true;
  return result;
}

// Puts the joined clip into A's slot and takes B out of the chain, the indexes and its group. B's
// slot is not erased, because that would shift the positions held in the chain, the index and
// other planned pairs.
void Joiner::apply(Planned& planned, std::vector<ThroughEditsPair>& pairs) {
  Track& track = tracks_[planned.track];
  Lane& lane = lanes_[planned.track];
  const std::size_t kept = planned.position;
  const std::size_t gone = lane.next[kept];
  if (gone == npos) return;  // unreachable: every planned pair was checked to have a next clip
  const std::string removed_id = track.clips[gone].id;
  const std::optional<std::string> removed_group = track.clips[gone].linkGroup;
  // Read before the next line moves the planned clip away.
  const std::string joined_id = planned.joined.id;
  track.clips[kept] = std::move(planned.joined);

  // Unlink the removed position.
  lane.next[kept] = lane.next[gone];
  if (lane.next[gone] != npos) lane.prev[lane.next[gone]] = kept;
  lane.next[gone] = npos;
  lane.prev[gone] = npos;
  // If the id occurs twice on the track, the index may point at the other clip, and that entry
  // must stay.
  if (auto found = lane.position_of.find(removed_id); found != lane.position_of.end() && found->second == gone)
    lane.position_of.erase(found);

  // Transitions out of the removed clip now leave the joined one.
  if (auto found = lane.transitions_of.find(removed_id); found != lane.transitions_of.end()) {
    // Taken out before the erase destroys the list; the loop below also adds to the same map.
    const std::vector<std::size_t> named = std::move(found->second);
    lane.transitions_of.erase(found);
    for (std::size_t k : named) {
      Transition& tr = track.transitions[k];
      // Only the outgoing end needs renaming, since pair refuses a transition into the removed
      // clip. For one from B to C, the index gains an entry under the joined id, while C's entry
      // is already there and isn't doubled.
      if (tr.fromClipID == removed_id) tr.fromClipID = joined_id;
      if (tr.fromClipID) add_sorted(lane.transitions_of[*tr.fromClipID], k);
      if (tr.toClipID) add_sorted(lane.transitions_of[*tr.toClipID], k);
    }
  }

  if (removed_group) {
    if (auto found = groups_.find(*removed_group); found != groups_.end()) {
      std::erase_if(found->second, [&](const JoinerMember& m) { return m.clip_id == removed_id; });
      // An emptied group is dropped, and join treats a group it can't find as having no members.
      if (found->second.empty()) groups_.erase(found);
    }
  }
  pairs.push_back(ThroughEditsPair{track.id, joined_id, removed_id});
}

// Moves the tracks into the project and leaves the joiner spent, hence the call on an rvalue. If
// no join was made, the clip lists pass through as they are.
void Joiner::write(Project& project) && {
  for (std::size_t t = 0; t < tracks_.size(); ++t) {
    Track& track = tracks_[t];
    if (!changed_ || track.clips.empty()) continue;
    std::vector<Clip> live;
    // Following the chain leaves removed clips behind: if position 1 of three was joined into 0,
    // the walk visits 0 and 2, and two clips remain.
    for (std::size_t at = 0; at != npos; at = lanes_[t].next[at]) live.push_back(std::move(track.clips[at]));
    track.clips = std::move(live);
  }
  // Video tracks were stored first, so their count marks where the audio tracks begin.
  const auto split = tracks_.begin() + static_cast<std::ptrdiff_t>(video_track_count_);
  project.videoTracks.assign(std::make_move_iterator(tracks_.begin()), std::make_move_iterator(split));
  project.audioTracks.assign(std::make_move_iterator(split), std::make_move_iterator(tracks_.end()));
}

}  // namespace corvelin
