/*
 * Lists a twin's camera takes together with the colour grade each one carries. camera_takes
 * chooses the media, has from_look reduce each item's effects to one grade, and sorts the result.
 * Effects that are no part of a grade are only counted. The adjustment table links names to fields
 * and serves reading looks, getting values and setting them alike, so a new adjustment needs its
 * row there.
 */
#include "format/sv/sv_take_grade.h"

#include <algorithm>
#include <utility>

#include "core/model/project.h"

namespace corvelin::format {
namespace {

// The seven adjustments by name, in their order.
constexpr std::pair<std::string_view, double SVTakeGrade::*> kAdjustments[] = {
    {"exposure", &SVTakeGrade::exposure},       {"contrast", &SVTakeGrade::contrast},
    {"highlights", &SVTakeGrade::highlights},   {"shadows", &SVTakeGrade::shadows},
    {"temperature", &SVTakeGrade::temperature}, {"tint", &SVTakeGrade::tint},
    {"saturation", &SVTakeGrade::saturation},
};

// A disabled lut or colorAdjust does not count, so camera_takes tallies it among the other
// effects.
bool counts_as_grade(const Effect& e) { return e.enabled && (e.type == "lut" || e.type == "colorAdjust"); }

const Effect* first_enabled(const std::vector<Effect>& look, std::string_view type) {
  const auto it = std::find_if(look.begin(), look.end(), [&](const Effect& e) { return e.enabled && e.type == type; });
  return it == look.end() ? nullptr : &*it;
}

// Points into the effect's own parameters, so the result must not outlive the effect.
const double* number_param(const Effect& effect, const std::string& key) {
  const auto it = effect.params.find(key);
  return it == effect.params.end() ? nullptr : it->second.as_number();
}

}  // namespace

// Only the first enabled effect of each type is read; whatever it does not give keeps the default
// of SVTakeGrade.
SVTakeGrade SVTakeGrade::from_look(const std::vector<Effect>& look) {
  SVTakeGrade grade;
  if (const Effect* lut = first_enabled(look, "lut")) {
    const auto path = lut->params.find("path");
    const std::string* text = path == lut->params.end() ? nullptr : path->second.as_string();
    // Intensity means nothing without a table to apply, so it is read only along with a path that
    // is not empty.
    if (text && !text->empty()) {
      grade.lut = *text;
      if (const double* intensity = number_param(*lut, "intensity")) grade.intensity = *intensity;
    }
  }
  if (const Effect* adjust = first_enabled(look, "colorAdjust")) {
    for (const auto& [name, field] : kAdjustments) {
      if (const double* value = number_param(*adjust, std::string(name))) grade.*field = *value;
    }
  }
  return grade;
}

// An unknown name gives 0, which a caller cannot tell from an adjustment set to 0.
double SVTakeGrade::colour(std::string_view name) const {
  for (const auto& [key, field] : kAdjustments) {
    if (key == name) return this->*field;
  }
  return 0.0;
}

// An unknown name changes nothing.
void SVTakeGrade::set_colour(std::string_view name, double value) {
  for (const auto& [key, field] : kAdjustments) {
    if (key == name) this->*field = value;
  }
}

SVCameraTake SVCameraTake::create(std::string media_id, std::optional<std::int64_t> segment, std::string file_name,
                                  SVTakeGrade grade, std::size_t other_effects) {
  return SVCameraTake{segment, std::move(media_id), std::move(file_name), std::move(grade), other_effects};
}

namespace sv_twin_reading {

// Trailing slashes go first, so "a/b/" gives "b"; a path of slashes alone gives an empty name.
std::string file_name_of(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<SVCameraTake> camera_takes(const Project& project,
                                       const std::map<std::string, SVSegmentSource>& segment_media) {
  std::vector<SVCameraTake> takes;
  for (const MediaItem& item : project.media) {
    if (item.kind != MediaKind::video || !item.hasVideo) continue;
    std::optional<std::int64_t> segment;
    // For a segment's file the recorded source decides and the item's role is not looked at; the
    // role counts only for media of no segment.
    if (const auto found = segment_media.find(item.id); found != segment_media.end()) {
      if (found->second.source != "camera") continue;
      segment = found->second.segment;
    } else if (item.role != MediaRole::camera) {
      continue;
    }
    const auto graded = static_cast<std::size_t>(std::count_if(item.look.begin(), item.look.end(), counts_as_grade));
    takes.push_back(SVCameraTake::create(item.id, segment, file_name_of(item.path), SVTakeGrade::from_look(item.look),
                                         item.look.size() - graded));
  }
  // Segments come first in ascending order, then takes of no segment; within equal segments the
  // file name decides, and full ties keep the project's order. Takes of segment 2, none and 1 come
  // out as 1, 2, none.
  std::stable_sort(takes.begin(), takes.end(), [](const SVCameraTake& a, const SVCameraTake& b) {
    if (a.segment != b.segment) return a.segment && (!b.segment || *a.segment < *b.segment);
    return a.file_name < b.file_name;
  });
  return takes;
}

}  // namespace sv_twin_reading
}  // namespace corvelin::format
