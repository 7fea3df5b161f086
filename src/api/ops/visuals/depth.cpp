/*
 * Turns depth words into values and clip patches, and works out what to tell someone whose clip is
 * set behind the person. The notes build on each other: camera_takes_under finds the camera media
 * sharing time with the clip, behind_note asks a readiness predicate about each take, and
 * depth_note adds what a missing matte model means. The predicate is passed in, so behind_note
 * needs no service. Nothing here changes the project: a note is only text.
 */
#include "api/ops/visuals/depth.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "core/json/json_value.h"
#include "core/json/obj.h"
#include "core/model/clip_depths.h"
#include "core/model/project.h"
#include "media/analysis/matte/rvm_matte.h"

namespace corvelin::visuals {

Result<std::optional<Depth>, DecodeError> read_depth(const Obj& request, std::string_view key) {
  const Json* raw = request.raw(key);
  if (!raw || raw->is_null()) return std::optional<Depth>{};
  const auto* text = raw->as_string();
  if (!text)
    return unexpected(DecodeError::create(fmt::format("{}: expected front, behindSubject or background", key)));
  // This shorter word is matched before from_word and gives the same value as behindSubject.
  if (*text == "behind") return std::optional<Depth>(Depth::behindSubject);
  if (const std::optional<Depth> depth = from_word<Depth>(*text)) return depth;
  return unexpected(
      DecodeError::create(fmt::format("{}: \"{}\" isn't a depth; use front, behindSubject or background", key, *text)));
}

JSONValue depth_patch(Depth depth) {
  if (depth == Depth::front) return JSONValue(nullptr);
  return JSONValue(std::string(word_of(depth)));
}

std::string layered_depth(const std::vector<GraphicLayer>& layers) {
  std::vector<std::string_view> ids;
  for (const GraphicLayer& layer : layers) ids.push_back(layer.id);
  return fmt::format(
      "Its composition places its own layers ({}) with data-depth on the root's children: change those instead of "
      "the clip's depth.",
      fmt::join(ids, ", "));
}

std::vector<MediaItem> camera_takes_under(const Project& project, const Clip& clip) {
  const Time from = clip.start;
  const Time to = clip.start + clip.duration;
  std::vector<MediaItem> takes;
  for (const Track& track : project.videoTracks) {
    for (const Clip& other : track.clips) {
      const auto* media = std::get_if<MediaContent>(&other.content.value);
      if (!media) continue;
      const MediaItem* item = project.media_item(media->mediaID);
      if (!item || item->role != MediaRole::camera) continue;
      // The shared span must be longer than zero, so clips that only touch don't count: for a clip
      // from 0 to 10 s and a take starting at 10 s, 10 - 10 = 0 and the take is skipped.
      if (std::min(to, other.start + other.duration) - std::max(from, other.start) <= Time{0}) continue;
      // Several clips cut from one recording share its media ID, so the take is listed once, where
      // its first clip is met.
      const bool listed =
          std::any_of(takes.begin(), takes.end(), [&](const MediaItem& taken) { return taken.id == item->id; });
      if (!listed) takes.push_back(*item);
    }
  }
  return takes;
}

std::optional<std::string> behind_note(const Project& project, const Clip& clip, const MatteReady& matte_ready) {
  if (!clip_sits_behind(clip)) return std::nullopt;
  const std::vector<MediaItem> takes = camera_takes_under(project, clip);
  if (takes.empty()) return "There's no camera take under it, so what's set behind the person draws in front.";
  std::vector<std::string_view> waiting;
  for (const MediaItem& take : takes)
    if (!matte_ready(take)) waiting.push_back(take.path);
  // One ready matte is enough to drop the note: with two takes and one waiting, 1 < 2 gives none.
  // Past this line, waiting holds every take.
  if (waiting.size() < takes.size()) return std::nullopt;
  return fmt::format(
      "The camera take under it ({}) has no matte yet, so what's set behind the person draws in front until it has "
      "one. It's made in the background: wait for it with wait (what: matte), or nimbrello wait matte.",
      fmt::join(waiting, ", "));
}

MatteReady matte_ready(EngineService& service) {
  std::shared_ptr<seams::AnalysisSource> analysis = service.analysis();
  // The shared pointer is captured by value, so the predicate keeps the analysis alive; with no
  // analysis, each take counts as not ready.
  return [analysis](const MediaItem& item) { return analysis && analysis->is_ready(AnalysisKind::matte, item); };
}

std::optional<std::string> depth_note(EngineService& service, const Project& project, const Clip& clip) {
  const std::optional<std::string> behind = behind_note(project, clip, matte_ready(service));
  seams::AnalysisSource* analysis = service.analysis().get();
  if (!analysis || !analysis->matte_model_missing()) return behind;
  if (!clip_sits_behind(clip)) return behind;
  const std::vector<MediaItem> takes = camera_takes_under(project, clip);
  if (takes.empty()) return behind;
  const std::string model = RVMMatte::missing_note();
  if (behind) return fmt::format("{} {}", *behind, model);
  // With the model missing but no note from behind_note, the first take that has a ready, built-in
  // matte is enough to explain which cutout is in use.
  for (const MediaItem& take : takes) {
    if (analysis->is_ready(AnalysisKind::matte, take) && analysis->matte_built_in(take)) {
      return fmt::format(
          "It sits behind the person through the camera take's matte, made with the system's own cutout. {}", model);
    }
  }
  return std::nullopt;
}

}  // namespace corvelin::visuals
