#pragma once
// For tests only: small timelines written compactly, and a short text of a track's clips to compare
// against. Times are given in seconds and land on the 48 kHz grid.
//
//   Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4)})});
//   EXPECT_EQ(spans(p.videoTracks[0]), "a 0-4");

#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/number_text.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/model/text_content.h"
#include "core/model/track.h"
#include "core/result.h"

namespace corvelin::test_timeline {

inline Time sec(double seconds) { return Time::from_seconds(seconds); }

inline TimeRange span(double start, double duration) { return TimeRange{sec(start), sec(duration)}; }

// "ok", or the refusal as it is shown ("Invalid edit: ...").
template <class T, class E>
std::string outcome(const Result<T, E>& r) {
  return r ? "ok" : r.error().to_string();
}

inline Clip with_id(Clip clip, std::string id) {
  clip.id = std::move(id);
  return clip;
}

// A clip of any content; a black solid when none is given.
inline Clip clip_of(std::string id, double start, double duration, ClipContent content = ClipContent::solid(RGBA{})) {
  return with_id(Clip::create(std::move(content), sec(start), sec(duration)), std::move(id));
}

inline Clip media_clip(std::string id, double start, double duration, std::string media_id = "med_a") {
  return with_id(Clip::create(ClipContent::media(std::move(media_id)), sec(start), sec(duration)), std::move(id));
}

// A piece of `media_id` that plays the file straight on from the timeline's start, so neighbouring
// pieces cut from one recording meet as through-edits.
inline Clip straight_piece(std::string id, double start, double duration,
                           std::optional<std::string> group = std::nullopt) {
  Clip c = media_clip(std::move(id), start, duration);
  c.sourceStart = sec(start);
  c.linkGroup = std::move(group);
  return c;
}

inline Clip text_clip(std::string id, double start, double duration, std::string text = "Title") {
  TextContent content;
  content.text = std::move(text);
  return with_id(Clip::create(ClipContent::text(std::move(content)), sec(start), sec(duration)), std::move(id));
}

// A title whose text carries timed words, as a caption does.
inline Clip caption_clip(std::string id, double start, double duration, std::string text,
                         std::vector<TimedWord> words) {
  Clip c = text_clip(std::move(id), start, duration, std::move(text));
  std::get<TextContent>(c.content.value).words = std::move(words);
  return c;
}

inline Clip zoom_clip(std::string id, double start, double duration, ZoomRegion region = {}) {
  return with_id(Clip::create(ClipContent::zoom(std::move(region)), sec(start), sec(duration)), std::move(id));
}

// A zoom region from `start` to `end` (seconds).
inline Clip zoom_between(std::string id, double start, double end, ZoomRegion region = {}) {
  return zoom_clip(std::move(id), start, end - start, std::move(region));
}

inline Clip region_clip(std::string id, double start, double duration) {
  LayoutRegion region;
  region.preset = "screenOnly";
  return with_id(Clip::create(ClipContent::layout(std::move(region)), sec(start), sec(duration)), std::move(id));
}

inline Clip linked(Clip c, std::string group) {
  c.linkGroup = std::move(group);
  return c;
}

inline Clip named(Clip c, std::string name) {
  c.name = std::move(name);
  return c;
}

// The clip playing its media from `source_start` seconds on.
inline Clip at_source(Clip c, double source_start) {
  c.sourceStart = sec(source_start);
  return c;
}

inline Clip frozen(Clip c) {
  c.freezeFrame = true;
  return c;
}

inline Track make_track(TrackKind kind, std::string id, std::string name, RippleMode mode, std::vector<Clip> clips) {
  Track t;
  t.id = std::move(id);
  t.kind = kind;
  t.name = std::move(name);
  t.rippleMode = mode;
  t.clips = std::move(clips);
  return t;
}

// A track of any kind under the default ripple mode (cut).
inline Track track_of(std::string id, std::string name, TrackKind kind, std::vector<Clip> clips = {}) {
  return make_track(kind, std::move(id), std::move(name), RippleMode::cut, std::move(clips));
}

inline Track video(std::string id, std::string name, RippleMode mode, std::vector<Clip> clips = {}) {
  return make_track(TrackKind::video, std::move(id), std::move(name), mode, std::move(clips));
}
inline Track audio(std::string id, std::string name, RippleMode mode, std::vector<Clip> clips = {}) {
  return make_track(TrackKind::audio, std::move(id), std::move(name), mode, std::move(clips));
}
inline Track layout_track(std::string id, RippleMode mode, std::vector<Clip> clips = {}) {
  return make_track(TrackKind::layout, std::move(id), "Layout", mode, std::move(clips));
}
inline Track zoom_track(std::string id, RippleMode mode, std::vector<Clip> clips = {}) {
  return make_track(TrackKind::zoom, std::move(id), "Zoom", mode, std::move(clips));
}

inline Transition transition(std::string id, std::optional<std::string> from, std::optional<std::string> to,
                             double duration = 1, TransitionType type = TransitionType::dissolve) {
  Transition t;
  t.id = std::move(id);
  t.type = type;
  t.duration = sec(duration);
  t.fromClipID = std::move(from);
  t.toClipID = std::move(to);
  return t;
}

inline Marker marker(std::string id, double time, double duration = 0) {
  Marker m;
  m.id = std::move(id);
  m.time = sec(time);
  m.duration = sec(duration);
  m.name = "M";
  return m;
}

// A project (identifier "prj_test") holding the tracks, each put in the list its kind belongs to, and a
// video media item "med_a".
inline Project timeline(std::vector<Track> tracks) {
  Project p = Project::create("Test");
  p.id = "prj_test";
  p.media.push_back(MediaItem::with_id("med_a", "/media/a.mov", MediaKind::video, MediaRole::camera));
  for (Track& t : tracks) {
    switch (t.kind) {
      case TrackKind::video: p.videoTracks.push_back(std::move(t)); break;
      case TrackKind::audio: p.audioTracks.push_back(std::move(t)); break;
      default: p.lookTracks.push_back(std::move(t)); break;
    }
  }
  return p;
}

inline std::string seconds_of(Time t) { return trimmed_fixed_text(t.seconds(), 6); }

// "a 0-4, b 4-6.5": each clip's identifier, start and end in seconds, in list order.
inline std::string spans(const Track& track) {
  std::string out;
  for (const Clip& c : track.clips) {
    if (!out.empty()) out += ", ";
    out += c.id + " " + seconds_of(c.start) + "-" + seconds_of(end_of(c));
  }
  return out;
}

// "m1 2+0, m2 5+1": each marker's identifier, time and duration in seconds.
inline std::string marker_spans(const Project& project) {
  std::string out;
  for (const Marker& m : project.markers) {
    if (!out.empty()) out += ", ";
    out += m.id + " " + seconds_of(m.time) + "+" + seconds_of(m.duration);
  }
  return out;
}

inline std::vector<TimedWord> timed(std::initializer_list<std::tuple<const char*, double, double>> words) {
  std::vector<TimedWord> out;
  for (const auto& [text, start, end] : words) out.push_back(TimedWord{text, sec(start), sec(end)});
  return out;
}

// "a b c": the texts separated by single spaces.
inline std::string space_joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : " ") + text;
  return out;
}

// "a 0-1, b 1-2.5": each word with its start and end in seconds.
inline std::string word_spans(const std::vector<TimedWord>& words) {
  std::string out;
  for (const TimedWord& w : words) {
    if (!out.empty()) out += ", ";
    out += w.text + " " + seconds_of(w.start) + "-" + seconds_of(w.end);
  }
  return out;
}

}  // namespace corvelin::test_timeline
