#include "media/analysis/analysis_needs.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "core/clip_settings/clip_parameters.h"
#include "core/editing/audio_levels.h"
#include "core/model/clip_depths.h"
#include "core/model/media_item.h"
#include "core/model/project.h"
#include "core/model/tri_state.h"

namespace corvelin {

namespace {

// What the timeline says about one media id. Items sharing an id share their facts. Bits, so that the index
// below keeps a slot small.
struct MediaFacts {
  std::uint16_t camera : 1 = 0;          // some item with the id has the camera role
  std::uint16_t used : 1 = 0;            // a clip on a video or audio track plays it
  std::uint16_t speech : 1 = 0;          // played on a speech track
  std::uint16_t on_video_track : 1 = 0;  // played on a track of kind video
  std::uint16_t dereverb : 1 = 0;
  std::uint16_t denoise : 1 = 0;
  std::uint16_t both : 1 = 0;  // de-reverb and denoise run for one clip
  std::uint16_t isolation : 1 = 0;
  std::uint16_t modes : 2 = 0;  // bit per CutoutMode
};

constexpr std::uint8_t mode_bit(CutoutMode mode) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(mode));
}

// The facts of every media id the project's items carry, found by id. Built once per call over the item list;
// every clip then finds its medium's facts in a probe or two, so a pass stays linear in clips plus items. Open
// addressing over a power-of-two table whose slots hold the facts and the id's first bytes: the index runs once
// per clip, in an order that jumps across the media, so a lookup that touches one slot and nothing else costs
// less than a node-based map's pointer chasing or a comparison reaching into the large media item.
class FactsById {
 public:
  explicit FactsById(std::size_t ids) : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * ids))) {}

  // The facts of the id, made empty on its first sight. The facts never move.
  MediaFacts& insert(const std::string& id) {
    const Probe probe(id);
    for (std::size_t at = probe.hash & mask();; at = (at + 1) & mask()) {
      Slot& slot = slots_[at];
      if (!slot.whole) {
        slot.tag = probe.tag();
        slot.size = static_cast<std::uint32_t>(id.size());
        std::memcpy(slot.head, probe.head, kHead);
        slot.whole = &id;
        return slot.facts;
      }
      if (holds(slot, probe, id)) return slot.facts;
    }
  }

  // The facts of the id; null when no item carries it.
  MediaFacts* find(std::string_view id) {
    const Probe probe(id);
    for (std::size_t at = probe.hash & mask();; at = (at + 1) & mask()) {
      Slot& slot = slots_[at];
      if (!slot.whole) return nullptr;
      if (holds(slot, probe, id)) return &slot.facts;
    }
  }

  template <class F>
  void for_each(F&& f) {
    for (Slot& slot : slots_)
      if (slot.whole) f(slot.facts);
  }

 private:
  // Long enough for the usual ids ("med_" and eight characters), so that their comparison stays in the slot.
  static constexpr std::size_t kHead = 12;

  struct Slot {
    std::uint32_t tag = 0;  // the hash's high half
    std::uint32_t size = 0;
    char head[kHead] = {};  // the id's first bytes, zero after its end
    MediaFacts facts;
    const std::string* whole = nullptr;  // the item's own id; null for a free slot
  };

  struct Probe {
    explicit Probe(std::string_view id) : hash(std::hash<std::string_view>{}(id)) {
      std::memcpy(head, id.data(), std::min(id.size(), kHead));
    }
    std::uint32_t tag() const { return static_cast<std::uint32_t>(hash >> 32); }
    std::size_t hash;
    char head[kHead] = {};
  };

  // A slot's size is cut to 32 bits; an id longer than the head is compared whole.
  static bool holds(const Slot& slot, const Probe& probe, std::string_view id) {
    return slot.tag == probe.tag() && slot.size == static_cast<std::uint32_t>(id.size()) &&
           std::memcmp(slot.head, probe.head, kHead) == 0 && (id.size() <= kHead || *slot.whole == id);
  }
  std::size_t mask() const { return slots_.size() - 1; }

  std::vector<Slot> slots_;  // at most half full
};

// In text order, which is also the order the needs list them: "person" before "personAndProps".
constexpr CutoutMode kModesInTextOrder[] = {CutoutMode::person, CutoutMode::personAndProps};

std::vector<std::string_view> speech_track_views(const Project& project) {
  std::vector<std::string_view> accepted;
  std::vector<std::string_view> unmuted;
  for (const Track& track : project.audioTracks) {
    if (track.muted) continue;
    unmuted.push_back(track.id);
    if (audio_levels::is_speech_track(track)) accepted.push_back(track.id);
  }
  return accepted.empty() ? unmuted : accepted;
}

bool turns_cutout_on(const VideoProperties& video) {
  if (!video.cutout) return false;
  if (video.cutout->enabled) return true;
  for (const auto& [format, placement] : video.formatOverrides)
    if (flag_or(placement.cutout, false)) return true;
  return false;
}

void note_video_clip(const Clip& clip, MediaFacts& facts) {
  facts.on_video_track = true;
  if (!clip.video) return;
  const VideoProperties& video = *clip.video;
  const bool camera_effect =
      video.spotlight || (video.cameraMove && video.cameraMove->move == CameraMoveKind::dollyZoom);
  if (facts.camera && camera_effect)
    facts.modes |= mode_bit(video.cutout ? video.cutout->mode : CutoutMode::personAndProps);
  if (turns_cutout_on(video)) facts.modes |= mode_bit(video.cutout->mode);
}

void note_audio_clip(const Track& track, const Clip& clip, MediaFacts& facts) {
  const bool dereverb = voice_chain_running_for(&track, clip, VoiceStepKind::deReverb) != nullptr;
  const bool denoise = voice_chain_running_for(&track, clip, VoiceStepKind::denoise) != nullptr;
  if (dereverb) facts.dereverb = true;
  if (denoise) {
    facts.denoise = true;
    if (dereverb) facts.both = true;
  } else if (clip.audio && clip.audio->voiceIsolation > 0) {
    facts.isolation = true;
  }
}

bool needs_proxy(const MediaItem& item, const AnalysisSettings& settings) {
  if (item.kind != MediaKind::video || !item.hasVideo || !item.width || !item.height) return false;
  return *item.width > settings.proxy_width || *item.height > settings.proxy_height;
}

void append_needs(const MediaItem& item, const MediaFacts& facts, const AnalysisSettings& settings,
                  std::vector<AnalysisNeedsNeed>& out) {
  const Qos p = facts.used ? Qos::utility : Qos::background;
  auto add = [&](AnalysisKind kind, Qos priority, std::optional<CutoutMode> mode = std::nullopt,
                 std::optional<VoiceModel> voice = std::nullopt) {
    out.emplace_back(item.id, priority, mode, voice, kind);
  };
  const bool video = item.kind == MediaKind::video && item.hasVideo;
  if (video && item.undecodableCodec) add(AnalysisKind::converted, p);
  if (item.hasVideo || item.kind == MediaKind::image) add(AnalysisKind::thumbnails, p);
  if (item.hasAudio) {
    add(AnalysisKind::waveform, p);
    add(AnalysisKind::loudness, p);
    const bool asked = flag_or(item.transcribe, false);
    if (item.role == MediaRole::camera || facts.speech || asked)
      add(AnalysisKind::transcript, asked ? Qos::utility : p);
  }
  if (!facts.used) return;
  if (needs_proxy(item, settings)) add(AnalysisKind::proxy, Qos::utility);
  if (video)
    for (CutoutMode mode : kModesInTextOrder)
      if (facts.modes & mode_bit(mode)) add(AnalysisKind::matte, Qos::utility, mode);
  if (item.hasAudio) {
    if (facts.isolation) add(AnalysisKind::isolatedVoice, Qos::utility);
    if (facts.denoise) add(AnalysisKind::isolatedVoice, Qos::utility, std::nullopt, VoiceModel::deepFilterNet3);
    if (facts.dereverb) add(AnalysisKind::isolatedVoice, Qos::utility, std::nullopt, VoiceModel::wpe);
    if (facts.both) add(AnalysisKind::isolatedVoice, Qos::utility, std::nullopt, VoiceModel::wpeDeepFilterNet3);
  }
}

}  // namespace

std::optional<AnalysisSettings> AnalysisNeedsNeed::settings(const AnalysisNeedsNeed& need,
                                                            const AnalysisSettings& base) {
  AnalysisSettings derived = base;
  if (need.matte_mode) derived.matte_props = *need.matte_mode == CutoutMode::personAndProps;
  if (need.voice_model) derived.voice_model = *need.voice_model;
  if (derived == base) return std::nullopt;
  return derived;
}

std::vector<std::string> AnalysisNeeds::speech_track_ids(const Project& project) {
  const std::vector<std::string_view> views = speech_track_views(project);
  return std::vector<std::string>(views.begin(), views.end());
}

std::vector<AnalysisNeedsNeed> AnalysisNeeds::needs(const Project& project, const AnalysisSettings& settings) {
  // Nothing of the project is copied: the index keeps views of the items' own ids.
  FactsById facts(project.media.size());
  std::vector<MediaFacts*> item_facts;
  item_facts.reserve(project.media.size());
  for (const MediaItem& item : project.media) {
    MediaFacts& f = facts.insert(item.id);
    if (item.role == MediaRole::camera) f.camera = true;
    item_facts.push_back(&f);
  }

  // Sorted, so that a project of many tracks is not searched once per track.
  std::vector<std::string_view> speech_ids = speech_track_views(project);
  std::sort(speech_ids.begin(), speech_ids.end());

  bool something_behind = false;
  auto visit = [&](const Track& track, bool in_video_list) {
    const bool speech_track = std::binary_search(speech_ids.begin(), speech_ids.end(), track.id);
    for (const Clip& clip : track.clips) {
      // Only enabled clips on the video list put anything behind the subject; whether it plays media
      // does not matter.
      if (in_video_list && !something_behind && clip.enabled && clip_sits_behind(clip)) something_behind = true;
      const MediaContent* media = clip.content.as_media();
      if (!media) continue;
      // An id no item has gives no needs, so its facts are not kept.
      MediaFacts* found = facts.find(media->mediaID);
      if (!found) continue;
      MediaFacts& f = *found;
      f.used = true;
      if (speech_track) f.speech = true;
      if (track.kind == TrackKind::video)
        note_video_clip(clip, f);
      else if (track.kind == TrackKind::audio)
        note_audio_clip(track, clip, f);
    }
  };
  for (const Track& track : project.videoTracks) visit(track, true);
  for (const Track& track : project.audioTracks) visit(track, false);

  // One clip behind the subject anywhere on the video tracks needs the person and what they hold cut out of
  // every camera picture shown on a video track.
  if (something_behind)
    facts.for_each([](MediaFacts& f) {
      if (f.camera && f.on_video_track) f.modes |= mode_bit(CutoutMode::personAndProps);
    });

  std::vector<AnalysisNeedsNeed> out;
  out.reserve(project.media.size() * 5);
  for (std::size_t i = 0; i < project.media.size(); ++i)
    if (item_facts[i]->used) append_needs(project.media[i], *item_facts[i], settings, out);
  for (std::size_t i = 0; i < project.media.size(); ++i)
    if (!item_facts[i]->used) append_needs(project.media[i], *item_facts[i], settings, out);
  return out;
}

}  // namespace corvelin
