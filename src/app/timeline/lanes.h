#pragma once
// The timeline's read-only picture of the project's tracks: one lane per track in display order, one
// block per clip with the text shown on it, the markers, and where the content ends. Drawing, layout,
// hit testing, snapping and the gestures all read this one value, never the project; it is rebuilt as a
// whole after every change and shared by reference count.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/marker.h"
#include "core/model/track.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin {
struct Project;
struct Clip;
}  // namespace corvelin

namespace corvelin::app::timeline {

using SharedText = std::shared_ptr<const std::string>;

// The declaration order is the display order of the groups and the first sort key of the lanes.
enum class Group : std::uint8_t { Overlays, Look, Sources, Sound };

// The name the track headers give a group: "Overlays", "Look", "Sources", "Sound".
std::string_view group_name(Group group);

// Picks the lane's colour (its number indexes the colour table) and the row heights of the sound layout.
enum class LaneRole : std::uint8_t {
  screen = 0,  // the Screen track, and the Zoom track
  camera = 1,  // Camera and Angle tracks
  broll = 2,   // B-roll and any other video track
  graphics = 3,
  text = 4,    // Text and Captions
  voice = 5,   // Mic and Voice
  system = 6,  // System audio
  music = 7,
  sfx = 8,  // SFX and any other audio track
  layout = 9,
};

struct Place {
  unsigned order = 0;  // position within its group
  Group group = Group::Overlays;
  LaneRole role = LaneRole::broll;
  double height = 28;  // row height in the normal layout, pixels

  friend bool operator==(const Place&, const Place&) = default;
};

// Where a track goes, by its kind and name (names compared without regard to case; only the Angle
// rule compares bytes).
Place place(const Track& track);

struct Block {
  std::string clip;
  SharedText label;
  Time start;
  Time duration;
  double source_start = 0;  // seconds
  double speed = 1;
  std::optional<std::string> link_group;
  std::optional<std::string> media;  // for media content only
  std::optional<double> normalize_to;
  double gain_db = 0;
  bool enabled = true;
  bool voice = false;  // the clip's voice is processed
  std::optional<SharedText> badge;

  double start_seconds() const { return start.seconds(); }
  double end_seconds() const { return (start + duration).seconds(); }

  static Block read(const Clip& clip, const Project& project);
};

struct Lane {
  std::string id;  // empty for a placeholder lane
  std::string name;
  std::vector<Block> blocks;
  double height = 28;
  bool muted = false;
  bool hidden = false;
  bool locked = false;
  RippleMode ripple = RippleMode::cut;
  TrackKind kind = TrackKind::video;
  Group group = Group::Overlays;
  LaneRole role = LaneRole::broll;

  // The note under a sound lane's name: "clean", the shared loudness target and the shared gain (or
  // "mixed"), joined by " · "; none for a lane without blocks or without anything to say.
  std::optional<std::string> sound_note() const;
};

struct MarkerMark {
  SharedText name;
  double at = 0;  // seconds
  MarkerKind kind = MarkerKind::marker;
};

struct Lanes {
  std::optional<FrameRate> frame_rate;
  std::vector<Lane> lanes;
  std::vector<MarkerMark> markers;
  double end = 0;  // seconds: the latest end of each lane's last block

  static Lanes read(const Project& project);

  // The clips that move and select together with the clip: every block carrying its link group, in
  // lane then block order; just the id itself when no block carries it or it has no group.
  std::vector<std::string> linked(std::string_view clip) const;
  // The first lane (in lane order) holding a block of the clip, and that block; null when none does.
  const Lane* lane_of(std::string_view clip) const;
  const Block* block_of(std::string_view clip) const;
};

}  // namespace corvelin::app::timeline
