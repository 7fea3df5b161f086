/*
 * Builds the synthetic projects that benchmarks time, by filling a standard project with media,
 * clips and takes computed from loop counters and one fixed seed. Media items come first, because
 * both clips and takes refer to them by identifier. The zoom variant builds on the same generator
 * and caches its result, while the last function detaches a copy's tracks from those of its
 * source.
 */
#include "project_fixture.h"

#include <cstdint>
#include <map>
#include <string>

#include "core/ids/ids.h"
#include "core/look/zoom.h"

namespace corvelin::bench {

Project generated_project(int clips, int takes) {
  std::uint64_t seed = 0x5eed;
  Project p = Project::standard("Benchmark");
  p.id = ids::make_using("prj", seed);
  for (Track& t : p.videoTracks) t.id = ids::make_using("trk", seed);
  for (Track& t : p.audioTracks) t.id = ids::make_using("trk", seed);

  // The extra item keeps the count above zero, so the `i % media_count` below is valid even for no
  // clips; 2,000 clips share 201 items.
  const int media_count = clips / 10 + 1;
  for (int i = 0; i < media_count; ++i) {
    MediaItem m = MediaItem::with_id(ids::make_using("med", seed), "media/clip-" + std::to_string(i) + ".mov",
                                     MediaKind::video, MediaRole::camera);
    m.duration = Time::from_seconds(60);
    m.hasVideo = m.hasAudio = true;
    p.media.push_back(std::move(m));
  }

  std::vector<Track*> tracks;
  for (Track& t : p.videoTracks) tracks.push_back(&t);
  for (Track& t : p.audioTracks) tracks.push_back(&t);
  for (int i = 0; i < clips; ++i) {
    Track& t = *tracks[static_cast<std::size_t>(i) % tracks.size()];
    // Clips are dealt to the tracks in turn, so the start comes from how many this track already
    // holds: its third clip starts at 8 s, right where the second ends.
    const double start = static_cast<double>(t.clips.size()) * 4.0;
    Clip c = Clip::create(ClipContent::media(p.media[static_cast<std::size_t>(i % media_count)].id),
                          Time::from_seconds(start), Time::from_seconds(4));
    c.id = ids::make_using("clip", seed);
    c.name = "Clip " + std::to_string(i);
    // Offsets run from 0 to 6 s, so a 4 s clip ends by 10 s, well inside its 60 s media.
    c.sourceStart = Time::from_seconds(static_cast<double>(i % 7));
    if (i % 2 == 0) c.linkGroup = "grp_" + std::to_string(i / 2);
    c.tags = {"kit:color={brand.accent}"};
    std::vector<Keyframe> opacity(4);
    for (std::size_t k = 0; k < opacity.size(); ++k) opacity[k].time = Time::from_seconds(static_cast<double>(k));
    c.keyframes["video.opacity"] = opacity;
    t.clips.push_back(std::move(c));
  }

  Production production;
  for (int i = 0; i < takes; ++i) {
    ProductionTake take;
    take.id = ids::make_using("take", seed);
    take.name = "Take " + std::to_string(i + 1);
    take.take = i + 1;
    take.mediaIDs = {p.media[static_cast<std::size_t>(i % media_count)].id};
    take.voiceMediaID = take.mediaIDs.front();
    take.duration = Time::from_seconds(60);
    for (int s = 0; s < 600; ++s) {  // ten samples a second for a minute
      ProductionTakePrompterSample sample;
      sample.time = Time::from_seconds(s / 10.0);
      sample.progress = s / 600.0;
      sample.playing = true;
      sample.wpm = 150;
      // The word moves on every four samples, reaching 149 at sample 599: 150 words in the minute,
      // in step with `wpm` and the alignment's 150 entries.
      sample.word = s / 4;
      take.prompter.push_back(sample);
    }
    for (int r = 0; r < 30; ++r) {
      ProductionTakeReading reading;
      reading.line = "line_" + std::to_string(r);
      reading.start = Time::from_seconds(r * 2.0);
      // Readings leave a 0.1 s gap before the next, and the last ends at 59.9 s, within the take.
      reading.end = Time::from_seconds(r * 2.0 + 1.9);
      reading.matched = 8;
      take.readings.push_back(reading);
    }
    ScriptAlignment alignment;
    alignment.engine = "engine";
    alignment.transcript = "fingerprint";
    for (int w = 0; w < 150; ++w) alignment.words.push_back(w);
    take.alignment = alignment;
    production.takes.push_back(std::move(take));
  }
  p.production = std::move(production);
  return p;
}

const Project& project_with_zoom_track(int clips) {
  static std::map<int, Project> made;
  auto it = made.find(clips);
  if (it != made.end()) return it->second;
  Project p = generated_project(clips, 2);
  Track zoom;
  zoom.id = "trk_zoombench";
  zoom.kind = TrackKind::zoom;
  zoom.name = "Zoom";
  for (int i = 0; i < clips / 10; ++i) {
    Clip c = Clip::create(ClipContent::zoom(ZoomRegion{}), Time::from_seconds(10.0 * i), Time::from_seconds(4));
    c.id = "clip_zoom" + std::to_string(i);
    zoom.clips.push_back(std::move(c));
  }
  p.lookTracks.push_back(std::move(zoom));
  // A `std::map` never moves its elements on insertion, so references returned for other sizes
  // stay valid.
  return made.emplace(clips, std::move(p)).first->second;
}

Project unshared_copy(const Project& project) {
  Project copy = project;
  // The lists are walked through pointers because a braced list of the lists themselves would hold
  // copies, leaving `copy` untouched.
  for (TrackList* list : {&copy.videoTracks, &copy.audioTracks, &copy.lookTracks})
    for (Track& track : *list) (void)track;  // a mutable reference makes the track the copy's own
  return copy;
}

}  // namespace corvelin::bench
