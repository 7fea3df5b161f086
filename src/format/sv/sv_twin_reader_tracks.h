#pragma once
// What a twin read back carries besides its takes and look: the twin's other tracks as rows the earlier
// editor's timeline can follow, and the small readings the reader's marker, sound and track steps use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin {
struct Clip;
struct Project;
struct Track;
}  // namespace corvelin

namespace corvelin::format {

// One clip of a followed track, in seconds on the twin's timeline.
struct SVTwinReadFollowSpan {
  std::string clip_id;
  std::string title;  // the clip's name, else a title by its content
  std::optional<std::string> media_id;
  double start = 0;
  double end = 0;
  double source_start = 0;  // where the clip starts in its source
  bool audible = false;     // on an audio track, or with sound settings of its own
  double gain_db = 0;
  double fade_in = 0;
  double fade_out = 0;
  bool enabled = true;

  friend bool operator==(const SVTwinReadFollowSpan&, const SVTwinReadFollowSpan&) = default;
};

enum class SVTwinReadFollowKind : std::uint8_t { picture = 0, graphics = 1, music = 2, sound = 3 };

// A track of the twin that is neither a take's, the captions' nor the recorded sound's.
struct SVTwinReadFollowRow {
  std::string track_id;
  std::string name;
  std::vector<SVTwinReadFollowSpan> spans;  // by start
  bool muted = false;
  bool locked = false;
  SVTwinReadFollowKind kind = SVTwinReadFollowKind::picture;

  friend bool operator==(const SVTwinReadFollowRow&, const SVTwinReadFollowRow&) = default;
};

namespace sv_twin_reading {

// A track's level as a linear factor, from its first clip's gain: 1 without a track, clip or sound
// settings, 0 at -96 dB and below. The hint wins when it gives the same gain in hundredths of a dB;
// otherwise the factor is the shortest of 2, 3 or 4 decimals that does, else the exact one.
double audio_level(const Track* track, double hint);

// The clip's title by its content: a media file's name (the media id when the project has no such
// item), a title's text, or a word for graphics, colours and adjustments; a look clip's id.
std::string title(const Clip& clip, const Project& project);

// The text after any leading run of `separator`, up to the next one; none when nothing is left.
std::optional<std::string_view> first_split_piece(std::string_view text, char separator);

}  // namespace sv_twin_reading
}  // namespace corvelin::format
