/*
 * Builds the render plan in one fixed order: picture segments, their lanes, the instructions, then
 * sound segments and their lanes. Instructions come after the picture pass because they cut time
 * at the planned clips and windows it stores per track, and after the lane assignment because each
 * layer records lane numbers. The plan's duration is set before everything else, since both the
 * instructions and the sound envelopes read it. Problems don't stop the run: they gather as
 * warnings, which move into the plan at the end. A planner serves one run, because its plan is
 * moved out.
 */
#include "media/plan/planner.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "core/clip_settings/clip_parameters.h"
#include "core/editing/audio_levels.h"
#include "core/model/clip_depths.h"
#include "media/plan/audio_envelope.h"
#include "media/plan/clip_formats.h"
#include "media/plan/planner_stages.h"
#include "media/plan/template_drawers.h"

namespace corvelin::render::render_planner {

namespace {

// Accepted by name in the picture pass, whatever the template drawers say about it.
constexpr std::string_view section_card = "sectionCard";

using MediaIndex = std::map<std::string_view, const MediaItem*, std::less<>>;

// A speed the plan can divide by and convert with: one that is zero, negative or not a number plays at 1.
double playable_speed(double speed) { return std::isfinite(speed) && speed > 0 ? speed : 1.0; }

// An id without an entry means no transition stretches that clip on this side, so zero is the
// right answer and callers can add it blindly.
Time extension_of(const std::map<std::string, Time, std::less<>>& extents, std::string_view id) {
  const auto found = extents.find(id);
  return found == extents.end() ? Time{} : found->second;
}

const MediaItem* find_media(const MediaIndex& media, std::string_view id) {
  const auto found = media.find(id);
  return found == media.end() ? nullptr : found->second;
}

// The planned clips and transition windows of one video track.
struct TrackPlan {
  std::vector<PlannedClip> clips;
  std::vector<TransitionRef> windows;
};

class Planner {
 public:
  // The project and the format are held by reference, and the media index holds views and pointers
  // into the project's media list, so they must outlive the planner and stay unchanged during the
  // run.
  Planner(const Project& project, const std::optional<std::string>& target_format, const RenderAssets* assets)
      : project_(project), target_format_(target_format), assets_(assets) {
    // When two items share an id the first one stays, because emplace doesn't overwrite.
    for (const MediaItem& item : project.media) media_.emplace(item.id, &item);
  }

  RenderPlan run() {
    plan_.duration = project_.duration();
    picture_pass();
    plan_.picture_lanes = assign_tracks(plan_.segments);
    instructions();
    sound_pass();
    plan_.sound_lanes = assign_tracks(plan_.sound_segments);
    plan_.warnings = std::move(warnings_.messages);
    return std::move(plan_);
  }

 private:
  // Gives one answer for the whole project: a single enabled clip set behind, on a shown track, is
  // enough, even if it never overlaps a camera clip in time.
  bool something_behind() const {
    for (const Track& track : project_.videoTracks) {
      if (track.hidden) continue;
      for (const Clip& clip : track.clips) {
        if (clip.enabled && clip_sits_behind(clip)) return true;
      }
    }
    return false;
  }

  void picture_pass() {
    const bool behind = something_behind();
    // Sized for hidden tracks too, which keep an empty entry, so an index here is the same as the
    // index in the project's video tracks.
    tracks_.resize(project_.videoTracks.size());
    for (std::size_t i = 0; i < project_.videoTracks.size(); ++i) {
      const Track& track = project_.videoTracks[i];
      if (track.hidden) continue;
      TrackPlan& planned = tracks_[i];
      planned.windows = transition_windows(track, i);
      // Worked out from the whole track before clips are filtered, so the lookups below need only
      // the clip's id.
      const Extensions extended = extensions(track, planned.windows);
      for (const Clip& clip : track.clips) {
        if (!clip.enabled || clip_formats::is_hidden_in_format(clip, target_format_)) continue;
        const MediaItem* item = nullptr;
        // A `continue` in this switch moves on to the next clip, leaving this one out of the
        // stacks; a `break` lets it become a layer. Layout and zoom clips leave silently because
        // they aren't layers of their own.
        switch (clip.content.kind()) {
          case ClipContent::Kind::layout:
          case ClipContent::Kind::zoom: continue;
          case ClipContent::Kind::graphic: {
            const std::string& name = clip.content.as_graphic()->template_name;
            if (name != section_card && !graphics::draws_template(name)) {
              warnings_.add(fmt::format("Graphic clips aren't rendered yet ({}).", name));
              continue;
            }
            break;
          }
          case ClipContent::Kind::media: {
            const std::string& id = clip.content.as_media()->mediaID;
            item = find_media(media_, id);
            if (!item) {
              warnings_.add(fmt::format("Clip {} uses missing media {}.", clip.id, id));
              continue;
            }
            // Media with sound only gives no layer on a video track. Images pass without asking
            // for `hasVideo`.
            if (item->kind != MediaKind::image && !item->hasVideo) continue;
            break;
          }
          case ClipContent::Kind::text:
          case ClipContent::Kind::solid:
          case ClipContent::Kind::adjustment: break;
        }
        const Time before = extension_of(extended.before, clip.id);
        const Time after = extension_of(extended.after, clip.id);
        // The stacks and the segments both use the stretched span. A clip at 10 s lasting 5 s with
        // half a second added on each side starts at 9.5 s and spans 6 s.
        const Time start = clip.start - before;
        const Time span = clip.duration + before + after;
        planned.clips.push_back({clip, i, start, span});
        // The clip is already in the stacks here, so an image, or a video whose segment is left
        // out, still gives a layer, just one without a lane.
        if (item && item->kind == MediaKind::video) picture_segments(clip, *item, start, span, before, behind);
      }
    }
  }

  void picture_segments(const Clip& clip, const MediaItem& item, Time start, Time span, Time before, bool behind) {
    // Returns before any segment is added, so such a clip gets no matte either.
    if (item.undecodableCodec && !(assets_ && assets_->converted_url(item))) {
      warnings_.add(
          fmt::format("{} is {}, which this computer can't decode, and it isn't converted yet, so it's left out.",
                      item.path, codec_name(*item.undecodableCodec)));
      return;
    }
    const double speed = playable_speed(clip.speed);
    Time source = clip.sourceStart;
    // Starting earlier on the timeline means starting earlier in the media by the same span times
    // speed: half a second before the clip at speed 2 is one second of source. A frozen clip shows
    // one frame throughout, so its source time must not move.
    if (!clip.freezeFrame) source -= media_time(before, speed);
    if (item.pictureDelay) source += *item.pictureDelay;
    PlannedSegment picture =
        PlannedSegment::create(clip.id, item.id, SegmentKind::Picture, start, span, source, speed, clip.freezeFrame);
    picture.has_alpha = item.hasAlpha;
    plan_.segments.push_back(picture);

    // The matte copies the picture's timing, source and speed so the two stay in step frame by
    // frame. It is marked as having no alpha, even when the picture has it, and this decides which
    // lanes it may take.
    const auto add_matte = [&] {
      PlannedSegment matte = picture;
      matte.kind = SegmentKind::Matte;
      matte.has_alpha = false;
      plan_.segments.push_back(std::move(matte));
    };
    const std::optional<VideoProperties>& video = clip.video;
    const bool cutout_on = video && video->cutout && video->cutout->enabled;
    // At most one of these branches runs, so a clip gets at most one matte. An enabled cutout goes
    // to the last branch and uses its own settings. Without one, a camera clip that something sits
    // behind asks for the default cutout's matte, and the spotlight and dolly zoom come after
    // that, using the clip's settings if it has some. Only the spotlight and dolly zoom case stays
    // silent when the matte isn't there.
    if (behind && !cutout_on && item.role == MediaRole::camera) {
      if (assets_ && assets_->matte_url_cutout(item, Cutout{})) {
        add_matte();
      } else {
        warnings_.add(fmt::format("No matte for {} yet, so what's set behind the person draws in front.", item.path));
      }
    } else if (!cutout_on && video && assets_ &&
               (video->spotlight || (video->cameraMove && video->cameraMove->move == CameraMoveKind::dollyZoom))) {
      if (assets_->matte_url_cutout(item, video->cutout.value_or(Cutout{}))) add_matte();
    } else if (cutout_on) {
      if (assets_ && assets_->matte_url_cutout(item, *video->cutout)) {
        add_matte();
      } else {
        warnings_.add(fmt::format("No cutout matte for {} yet, showing the full frame.", item.path));
      }
    }
  }

  // Cuts the timeline wherever a clip or transition starts or ends, finds the stack once for each
  // stretch, and joins neighbours whose stacks are equal.
  void instructions() {
    LaneMap lanes;
    for (const PlannedSegment& segment : plan_.segments) {
      // The first segment of a clip creates its entry with both lanes empty, so a clip without a
      // matte keeps an empty matte lane.
      ClipLanes& entry = lanes[segment.clip_id];
      (segment.kind == SegmentKind::Picture ? entry.lane : entry.matte_lane) = segment.lane;
    }
    const Time end = plan_.duration;
    std::set<Time> boundaries{Time{}, end};
    for (const TrackPlan& track : tracks_) {
      for (const PlannedClip& clip : track.clips) boundaries.insert({clip.start, clip.start + clip.duration});
      for (const TransitionRef& window : track.windows)
        boundaries.insert({window.start, window.start + window.duration});
    }
    std::vector<Time> times;
    for (const Time t : boundaries) {
      // Stretched spans may begin before zero or end after the plan, and those cuts are dropped.
      // Zero and the end are in the set themselves, so the stretches cover the plan without holes;
      // a plan of zero length has one time and gives no instruction.
      if (Time{} <= t && t <= end) times.push_back(t);
    }
    for (std::size_t i = 1; i < times.size(); ++i) {
      const Time a = times[i - 1], b = times[i];
      // Nothing starts or ends inside a stretch, so one sample stands for all of it. Adding half
      // the difference avoids overflow, and it never lands on b: a stretch of one flick samples a
      // itself.
      const Time mid{a.flicks + (b.flicks - a.flicks) / 2};
      std::vector<StackNode> stack;
      for (const TrackPlan& track : tracks_) {
        // Tracks are appended in project order, so a track's nodes come after those of the tracks
        // before it.
        std::vector<StackNode> track_nodes = nodes(mid, track.clips, track.windows, lanes);
        std::move(track_nodes.begin(), track_nodes.end(), std::back_inserter(stack));
      }
      std::vector<PlannedInstruction>& list = plan_.instructions;
      // A cut needn't change the picture, for example at the edge of a window whose clips are both
      // left out. Stretches of 0 to 5 s and 5 to 8 s with equal stacks become one instruction of 8
      // s.
      if (!list.empty() && list.back().stack == stack && list.back().start + list.back().duration == a) {
        list.back().duration = b - list.back().start;
      } else {
        list.push_back({std::move(stack), a, b - a});
      }
    }
  }

  // Soloing counts only if a soloed track is also unmuted. With one track both soloed and muted,
  // the other unmuted tracks still play.
  std::vector<const Track*> chosen_sound_tracks() const {
    const bool soloing = std::any_of(project_.audioTracks.begin(), project_.audioTracks.end(),
                                     [](const Track& t) { return t.solo && !t.muted; });
    std::vector<const Track*> chosen;
    for (const Track& track : project_.audioTracks) {
      if (soloing ? track.solo && !track.muted : !track.muted) chosen.push_back(&track);
    }
    return chosen;
  }

  void sound_pass() {
    for (const Track* track : chosen_sound_tracks()) {
      const std::vector<TransitionRef> windows = transition_windows(*track, 0);
      const Extensions extended = extensions(*track, windows);
      // The keys and pointers refer into `windows`, which must not change while they are in use. A
      // clip named by several windows on one side keeps the earliest, since windows are sorted by
      // start.
      std::map<std::string_view, const TransitionRef*, std::less<>> incoming, outgoing;
      for (const TransitionRef& window : windows) {
        if (window.transition.toClipID) incoming.emplace(*window.transition.toClipID, &window);
        if (window.transition.fromClipID) outgoing.emplace(*window.transition.fromClipID, &window);
      }
      std::vector<const Clip*> list;
      // Filtered before neighbours are compared, so a disabled or muted clip never counts as the
      // one a sound continues from or into.
      for (const Clip& clip : track->clips) {
        if (clip.enabled && !(clip.audio && clip.audio->muted)) list.push_back(&clip);
      }
      for (std::size_t k = 0; k < list.size(); ++k) {
        const Clip& clip = *list[k];
        const MediaContent* content = clip.content.as_media();
        const MediaItem* item = content ? find_media(media_, content->mediaID) : nullptr;
        if (!item || !item->hasAudio) continue;
        const bool seamless_in = k > 0 && is_seamless(*list[k - 1], clip);
        const bool seamless_out = k + 1 < list.size() && is_seamless(clip, *list[k + 1]);
        const auto in = incoming.find(clip.id);
        const auto out = outgoing.find(clip.id);
        sound_segments(*track, clip, *item, extended, in == incoming.end() ? nullptr : in->second,
                       out == outgoing.end() ? nullptr : out->second, seamless_in, seamless_out);
      }
    }
  }

  void sound_segments(const Track& track, const Clip& clip, const MediaItem& item, const Extensions& extended,
                      const TransitionRef* incoming, const TransitionRef* outgoing, bool seamless_in,
                      bool seamless_out) {
    const AudioProperties audio = clip.audio.value_or(AudioProperties{});
    const double speed = playable_speed(clip.speed);
    Time before = extension_of(extended.before, clip.id);
    const Time after = extension_of(extended.after, clip.id);
    // The sound can't reach back past the start of its media.
    if (!clip.freezeFrame) {
      // At speed 2 a clip starting 0.6 s into its media has 0.3 s of timeline before it, so a
      // wanted 0.5 s shrinks to 0.3 s. A negative source start counts as zero. The start, span and
      // source below all use the shortened value, which keeps the sound in time.
      before = std::min(before, Time::from_seconds(std::max(clip.sourceStart.seconds(), 0.0) / speed));
    }
    const bool joined_in = seamless_in || incoming;
    const bool joined_out = seamless_out || outgoing;
    const VoiceChain* chain = voice_chain_effective(&track, clip);

    // An active loudness step wins over the clip's own `normalizeTo`, even when it has no numeric
    // target and falls back to the project's speech loudness. Only the step can weaken the
    // correction; otherwise strength is 1.
    std::optional<double> target;
    double strength = 1.0;
    if (const VoiceStep* step = chain ? chain->active(VoiceStepKind::loudness) : nullptr) {
      const auto set = step->params.find("target");
      const double* number = set == step->params.end() ? nullptr : set->second.as_number();
      target = number ? *number : project_.settings.speechLoudness;
      const double* amount = step->strength.as_amount();
      strength = std::clamp(amount ? *amount : 1.0, 0.0, 1.0);
    } else if (audio.normalizeTo) {
      target = *audio.normalizeTo;
    }
    double applied = 0, linear = 1;
    std::optional<SegmentNormalization> normalization;
    if (target) {
      std::optional<double> measured;
      if (assets_) {
        if (const std::optional<Loudness> loudness = assets_->loudness(item)) measured = loudness->integratedLUFS;
      }
      if (const std::optional<double> gain = audio_levels::normalize_gain_db(*target, measured)) {
        // Strength scales decibels before the conversion to a linear factor: a gain of 6 dB at
        // strength 0.5 applies 3 dB.
        applied = strength * *gain;
        linear = linear_gain(applied);
        if (chain && chain->processes() && !clip.freezeFrame) normalization = {*target, strength, applied};
      } else {
        warnings_.add(fmt::format("No loudness measurement for {} yet, so it isn't normalised.", item.path));
      }
    }

    double isolation = 0;
    bool isolated = false;
    // An active denoise step replaces voice isolation: the amount stays zero, so no isolated voice
    // is asked for.
    if (!(chain && chain->active(VoiceStepKind::denoise))) {
      isolation = std::clamp(audio.voiceIsolation, 0.0, 1.0);
      if (isolation > 0) {
        if (assets_ && assets_->isolated_voice_url(item)) {
          isolated = true;
        } else {
          warnings_.add(fmt::format("No isolated voice for {} yet, playing the original.", item.path));
        }
      }
    }

    const Time start = clip.start - before;
    const Time span = before + clip.duration + after;
    AudioEnvelope envelope;
    envelope.clip = clip;
    envelope.audio = clip.audio;
    if (incoming) envelope.fade_in = FadeRamp{incoming->start, incoming->duration};
    if (outgoing) envelope.fade_out = FadeRamp{outgoing->start, outgoing->duration};
    if (project_.look && project_.look->fade) envelope.project_fade = *project_.look->fade;
    envelope.project_end = plan_.duration;
    // A short ramp against clicks is wanted only at an edge where sound really begins or stops. A
    // seamless neighbour or a transition rules it out, as does a fade at least as long as the
    // ramp.
    envelope.declick_in = !joined_in && (!clip.audio || clip.audio->fadeIn < declick_length);
    envelope.declick_out = !joined_out && (!clip.audio || clip.audio->fadeOut < declick_length);
    envelope.range = {start, span};

    Time source = clip.sourceStart;
    if (!clip.freezeFrame) source -= media_time(before, speed);
    PlannedSegment sound =
        PlannedSegment::create(clip.id, item.id, SegmentKind::FileSound, start, span, source, speed, clip.freezeFrame);
    // With an isolated voice the two segments share the level: isolation 0.7 plays the original at
    // 0.3 and the voice at 0.7 of the gain. When that voice isn't there the amount is ignored and
    // the original keeps its full gain.
    sound.gain_points = envelope.points(isolated ? linear * (1 - isolation) : linear);
    sound.gain_db = audio.gainDB + applied;
    sound.normalization = normalization;
    if (isolated) {
      // Copied once gain and normalization are set, so both segments agree in all but kind and
      // gain points.
      PlannedSegment voice = sound;
      voice.kind = SegmentKind::IsolatedVoice;
      voice.gain_points = envelope.points(linear * isolation);
      // At full isolation the original would be silent, so only the voice is planned.
      if (isolation < 1) plan_.sound_segments.push_back(std::move(sound));
      plan_.sound_segments.push_back(std::move(voice));
    } else {
      plan_.sound_segments.push_back(std::move(sound));
    }
  }

  const Project& project_;
  const std::optional<std::string>& target_format_;
  const RenderAssets* assets_;
  MediaIndex media_;
  RenderPlannerWarnings warnings_;
  std::vector<TrackPlan> tracks_;
  RenderPlan plan_;
};

}  // namespace

RenderPlan plan(const Project& project, const std::optional<std::string>& target_format, const RenderAssets* assets) {
  return Planner(project, target_format, assets).run();
}

}  // namespace corvelin::render::render_planner
