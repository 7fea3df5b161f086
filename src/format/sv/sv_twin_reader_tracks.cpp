/*
 * Reads back markers, sound levels, captions and the remaining tracks, each in a Reader step that
 * adds to the shared result read_. What the project holds takes precedence, and the template
 * supplies fallbacks and hints. read_markers looks times up in takes_, so the takes have to be in
 * place before it runs; the other three steps do not use them. Tracks are told apart by name, so
 * renaming one can turn it into a follow row.
 */
#include "format/sv/sv_twin_reader_tracks.h"

#include <algorithm>
#include <cmath>

#include "core/model/project.h"
#include "core/numeric/decimal_rounding.h"
#include "core/text/unicode_text.h"
#include "format/sv/sv_captions.h"
#include "format/sv/sv_media_registration.h"
#include "format/sv/sv_twin_reader.h"

namespace corvelin::format::sv_twin_reading {
namespace {

// Strips spaces and tabs only. Blank text has to return early, because substr throws when asked to
// start at npos.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A section or chapter kind wins whatever the note says. Otherwise the note's first piece decides,
// so "cue: look up" is a cue, and a missing note or an unknown word gives manual.
RecordingMarkerType marker_kind(const Marker& marker) {
  if (marker.kind == MarkerKind::section || marker.kind == MarkerKind::chapter) return RecordingMarkerType::chapter;
  if (!marker.note) return RecordingMarkerType::manual;
  const std::optional<std::string_view> piece = first_split_piece(*marker.note, ':');
  if (!piece) return RecordingMarkerType::manual;
  return from_word<RecordingMarkerType>(trimmed(*piece)).value_or(RecordingMarkerType::manual);
}

// A style has to be in this list to be recognised by its preset; captions of one left out would
// keep the style of the settings.
std::optional<EditCaptionsStyle> caption_style(std::string_view preset) {
  for (const EditCaptionsStyle style :
       {EditCaptionsStyle::backdrop, EditCaptionsStyle::highlight, EditCaptionsStyle::mono, EditCaptionsStyle::classic})
    if (preset == sv_captions::preset_id(style)) return style;
  return std::nullopt;
}

SVTwinReadFollowSpan follow_span(const Clip& clip, const Track& track, const Project& project) {
  SVTwinReadFollowSpan span;
  span.clip_id = clip.id;
  span.title = clip.name ? *clip.name : title(clip, project);
  if (const MediaContent* media = clip.content.as_media()) span.media_id = media->mediaID;
  span.start = clip.start.seconds();
  span.end = end_of(clip).seconds();
  span.source_start = clip.sourceStart.seconds();
  span.audible = track.kind == TrackKind::audio || clip.audio.has_value();
  if (clip.audio) {
    span.gain_db = clip.audio->gainDB;
    span.fade_in = clip.audio->fadeIn.seconds();
    span.fade_out = clip.audio->fadeOut.seconds();
  }
  span.enabled = clip.enabled;
  return span;
}

}  // namespace

double audio_level(const Track* track, double hint) {
  if (track == nullptr || track->clips.empty() || !track->clips.front().audio) return 1;
  const double gain = track->clips.front().audio->gainDB;
  if (gain == 0) return 1;
  if (gain <= -96) return 0;
  const auto gives_gain = [&](double factor) {
    return std::abs(sv_importer::level_gain_db(factor) - gain) <= 0.000000001;
  };
  if (hint > 0 && gives_gain(hint)) return hint;
  // For -6.02 dB the exact factor is about 0.50003, and 0.5 gives the same gain, so two decimals
  // do. For 3.5 dB it is about 1.4962: 1.50 gives 3.52 dB and is refused, 1.496 fits. Candidates
  // must be above zero because small factors can round away: at -60 dB, 0.001 becomes 0 at two
  // decimals.
  const double factor = std::pow(10.0, gain / 20);
  for (const int decimals : {2, 3, 4}) {
    const double candidate = rounded_to_decimals(factor, decimals);
    if (candidate > 0 && gives_gain(candidate)) return candidate;
  }
  return factor;
}

std::string title(const Clip& clip, const Project& project) {
  switch (clip.content.kind()) {
    case ClipContent::Kind::media: {
      const std::string& id = clip.content.as_media()->mediaID;
      const MediaItem* item = project.media_item(id);
      return item ? file_name_of(item->path) : id;
    }
    case ClipContent::Kind::text: return clip.content.as_text()->text;
    case ClipContent::Kind::graphic: return "Graphic";
    case ClipContent::Kind::solid: return "Colour";
    case ClipContent::Kind::adjustment: return "Adjustment";
    case ClipContent::Kind::layout:
    case ClipContent::Kind::zoom: break;
  }
  return clip.id;
}

// The piece is a view into the caller's text, which has to outlive it. Without a further
// separator, find gives npos and substr takes all that is left.
std::optional<std::string_view> first_split_piece(std::string_view text, char separator) {
  const std::size_t first = text.find_first_not_of(separator);
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  return text.substr(0, text.find(separator));
}

void Reader::read_markers() {
  for (const Marker& marker : project_.markers) {
    // A marker where no take plays gets segment index 0 and is kept. Markers stay in the project's
    // order, not sorted by time.
    const std::optional<std::size_t> take = take_at(marker.time);
    read_.markers.push_back(EditorTimelineMarker{.name = marker.name,
                                                 .segment_index = take ? takes_[*take].segment.index : 0,
                                                 .time = marker.time.seconds(),
                                                 .kind = marker_kind(marker)});
  }
}

void Reader::read_sound() {
  const Track* mic = project_.track_named("Mic", TrackKind::audio);
  const Track* system = project_.track_named("System audio", TrackKind::audio);
  read_.mic_muted = mic != nullptr && mic->muted;
  read_.system_muted = system != nullptr && system->muted;
  const EditAudio stated = template_.audio.value_or(EditAudio{});
  const double mic_level = audio_level(mic, stated.mic_level);
  const double system_level = audio_level(system, stated.system_level);
  // Audio is left out only when the template has none and the tracks say nothing but defaults.
  // With audio in the template it is written even if all defaults, since the tracks decide the
  // values and the template's levels serve only as hints.
  if (!template_.audio && !read_.mic_muted && !read_.system_muted && mic_level == 1 && system_level == 1) return;
  read_.document.audio = EditAudio{.mic_level = sv_importer::level_in_range(mic_level),
                                   .system_level = sv_importer::level_in_range(system_level),
                                   .system_muted = read_.system_muted,
                                   .mic_muted = read_.mic_muted};
}

// Starts from the project's settings, else the template's, else defaults. Clips on the track
// switch captions on whatever the stored switch says. Style and position change together, and only
// when the first clip carries a known preset; otherwise both stay as they were.
void Reader::read_captions() {
  const std::optional<EditCaptions> settings = sv_captions::settings(project_);
  const EditCaptions base = settings ? *settings : template_.captions.value_or(EditCaptions{});
  EditCaptions captions = base;
  const Track* track = project_.track_named("Captions", TrackKind::video);
  if (track != nullptr && !track->clips.empty()) {
    captions.enabled = true;
    const Clip& first = track->clips.front();
    const TextContent* text = first.content.as_text();
    if (const auto style = text && text->preset ? caption_style(*text->preset) : std::nullopt) {
      captions.style = *style;
      captions.vertical_position = first.video ? first.video->transform.position.y : 0.88;
    }
  } else {
    // Captions the import made none of (made "0") keep the stored switch.
    const auto made = project_.metadata.find("sv.captions.made");
    // The template's switch has no say here: without clips, only the project's own settings can
    // keep captions on.
    captions.enabled = made != project_.metadata.end() && made->second == "0" && settings && settings->enabled;
  }
  if (captions == base && !settings && !template_.captions) return;
  read_.document.captions = std::move(captions);
}

void Reader::read_other_tracks() {
  const auto add_row = [&](const Track& track, SVTwinReadFollowKind kind) {
    // Filled by position. muted and locked are both bool, so swapping them in the struct would
    // still compile and mix them up.
    SVTwinReadFollowRow row{track.id, track.name, {}, track.muted, track.locked, kind};
    const std::string name = to_lower(track.name);
    if (track.clips.empty() && name != "b-roll" && name != "music" && name != "sfx") return;
    for (const Clip& clip : track.clips) row.spans.push_back(follow_span(clip, track, project_));
    // The sort is stable so that clips with the same start keep their order on the track.
    std::stable_sort(row.spans.begin(), row.spans.end(),
                     [](const SVTwinReadFollowSpan& a, const SVTwinReadFollowSpan& b) { return a.start < b.start; });
    read_.follow_rows.push_back(std::move(row));
  };
  for (const Track& track : project_.videoTracks) {
    const std::string name = to_lower(track.name);
    if (name == "camera" || name == "screen" || name == "captions") continue;
    add_row(track,
            name == "graphics" || name == "text" ? SVTwinReadFollowKind::graphics : SVTwinReadFollowKind::picture);
  }
  for (const Track& track : project_.audioTracks) {
    const std::string name = to_lower(track.name);
    if (name == "mic" || name == "system audio") continue;
    add_row(track, name == "music" ? SVTwinReadFollowKind::music : SVTwinReadFollowKind::sound);
  }
}

}  // namespace corvelin::format::sv_twin_reading
