#pragma once
// A camera take's grade in the earlier product's terms, a LUT with its intensity and seven adjustments,
// read from a media item's look; and the camera takes of a twin, each with its grade.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/params/effect.h"
#include "format/sv/sv_segment_media.h"

namespace corvelin {
struct Project;
}

namespace corvelin::format {

struct SVTakeGrade {
  std::optional<std::string> lut;  // the "lut" effect's "path"
  double intensity = 1.0;
  // The "colorAdjust" effect's parameters of the same names.
  double exposure = 0.0;
  double contrast = 0.0;
  double highlights = 0.0;
  double shadows = 0.0;
  double temperature = 0.0;
  double tint = 0.0;
  double saturation = 0.0;

  // The first enabled "lut" and the first enabled "colorAdjust" effect of the look decide; values pass
  // through unchanged, and what is missing or not a number keeps its default.
  static SVTakeGrade from_look(const std::vector<Effect>& look);

  // The adjustment of that name ("exposure" ... "saturation"); 0 for any other name.
  double colour(std::string_view name) const;
  // Sets the adjustment of that name; any other name changes nothing.
  void set_colour(std::string_view name, double value);

  friend bool operator==(const SVTakeGrade&, const SVTakeGrade&) = default;
};

struct SVCameraTake {
  std::optional<std::int64_t> segment;  // none for a camera item that no segment lists
  std::string media_id;
  std::string file_name;
  SVTakeGrade grade;
  std::size_t other_effects = 0;  // look effects that are not an enabled "colorAdjust" or "lut"

  static SVCameraTake create(std::string media_id, std::optional<std::int64_t> segment, std::string file_name,
                             SVTakeGrade grade, std::size_t other_effects);

  friend bool operator==(const SVCameraTake&, const SVCameraTake&) = default;
};

namespace sv_twin_reading {

// A media path's file name as the earlier product lists it: trailing "/" dropped, then what follows the
// last "/"; "" when nothing is left.
std::string file_name_of(std::string_view path);

// The twin's camera takes, by segment (takes of no segment last), then file name. A file a segment
// lists under another source than "camera" is never one, whatever its role.
std::vector<SVCameraTake> camera_takes(const Project& project,
                                       const std::map<std::string, SVSegmentSource>& segment_media);

}  // namespace sv_twin_reading
}  // namespace corvelin::format
