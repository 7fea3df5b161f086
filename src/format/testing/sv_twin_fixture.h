#pragma once
// For tests: a package of three recorded segments and a twin of it built in code, clip by clip.
//
//   Twin twin;
//   twin.add("Camera", "clip_a", "med_sv01camera", 0, 4);
//   const SVTwinRead read = twin.read(three_segments());

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/model/project.h"
#include "format/sv/sv_twin_reader.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {

inline Time seconds(double s) { return Time::from_seconds(s); }

// Segments 1 to 3 of 10 s each, takes 1 to 3, one recording; segment 1 has a screen file too.
inline SVPackage three_segments() {
  SVPackage package = in_memory_package();
  for (std::int64_t i = 1; i <= 3; ++i) {
    RecordingSegment s = recorded_segment(i, 10);
    s.files["camera"] = fmt::format("recordings/A/c{}.mov", i);
    package.manifest.segments.push_back(s);
    package.recording_of_segment[i] = 0;
  }
  package.manifest.segments[0].files["screen"] = "recordings/A/s1.mov";
  return package;
}

// The stock project with the three segments' camera files and segment 1's screen file as media.
struct Twin {
  Project project = Project::standard("Twin");

  Twin() {
    for (std::int64_t i = 1; i <= 3; ++i) {
      project.media.push_back(MediaItem::with_id(fmt::format("med_sv{:02}camera", i),
                                                 fmt::format("../recordings/A/c{}.mov", i), MediaKind::video,
                                                 MediaRole::camera));
    }
    project.media.push_back(
        MediaItem::with_id("med_sv01screen", "../recordings/A/s1.mov", MediaKind::video, MediaRole::screen));
  }

  Track& track(std::string_view name) {
    for (TrackList* list : {&project.videoTracks, &project.audioTracks, &project.lookTracks})
      for (Track& candidate : *list)
        if (candidate.name == name) return candidate;
    Track& added = project.lookTracks.emplace_back();
    added.id = fmt::format("trk_{}", name);
    added.name = std::string(name);
    added.kind = name == "Zoom" ? TrackKind::zoom : TrackKind::layout;
    return added;
  }

  // A clip of any content; the "Zoom" and "Layout" look tracks are made on first use.
  Clip& add_clip(std::string_view track_name, std::string id, ClipContent content, double start, double duration) {
    Clip clip = Clip::create(std::move(content), seconds(start), seconds(duration));
    clip.id = std::move(id);
    return track(track_name).clips.emplace_back(std::move(clip));
  }

  Clip& add(std::string_view track_name, std::string id, std::string media, double start, double duration,
            double source_start = 0, double speed = 1) {
    Clip& clip = add_clip(track_name, std::move(id), ClipContent::media(std::move(media)), start, duration);
    clip.sourceStart = seconds(source_start);
    clip.speed = speed;
    return clip;
  }

  SVTwinRead read(const SVPackage& package, const EditDocument& template_document = {}) const {
    return sv_twin_reading::read(project, package, package.recording_of_segment, template_document);
  }
};

}  // namespace corvelin::format
