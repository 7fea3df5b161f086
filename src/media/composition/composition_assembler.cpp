/*
 * Builds a BuiltComposition from a project. build resolves the project's tokens, plans it, opens
 * the files the plan names, places their pictures and mattes on lanes, assembles the sound and
 * finally fills the scene that the composer reads. Opened sources are keyed by file and shared by
 * the picture and sound steps, and SourceRecord carries what was learned while placing over to the
 * scene clips. Segments whose file did not open are left out of the lanes, so one bad file does
 * not stop the build.
 */
#include "media/composition/composition_assembler.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <unordered_map>

#include "core/framing/zoom_track.h"
#include "core/kit/kit_tokens.h"
#include "core/look/zoom.h"
#include "core/text/path_parts.h"
#include "core/theming/token_resolution.h"
#include "media/composition/render_rules.h"
#include "media/graphics_cache/attach.h"
#include "media/io/mux/leading_frames.h"
#include "media/plan/clip_formats.h"
#include "media/plan/planner.h"
#include "media/plan/planner_stages.h"
#include "media/render/decode/av_decoder.h"
#include "media/render/graphics/kit_style.h"
#include "media/render/scene/look_scene.h"
#include "media/render/scene/scene_clips.h"
#include "media/render/scene/scene_pointers.h"
#include "media/render/scene/scene_zooms.h"
#include "media/text/project_fonts.h"

namespace corvelin::render {

namespace {

// What the assembler keeps of a clip's opened picture or matte for its scene clip.
struct SourceRecord {
  av::SourceTrack track;
  // The container's orientation for the track, later also used to tell whether the picture is
  // shown turned.
  image::Affine transform;
  // In composition time, not source time; none when the segment's start can be decoded.
  std::optional<TimeRange> gap;
};

// The aliasing constructor with an empty owner gives a non-null pointer without a reference count,
// so dropping the last copy deletes nothing.
std::shared_ptr<av::Decoder> process_decoder() {
  // The process-wide decoder lives for the whole process; the handle only lends it.
  return std::shared_ptr<av::Decoder>(std::shared_ptr<av::Decoder>{}, &av::platform::AvDecoder::shared());
}

// The file a picture or matte segment reads.
std::optional<std::filesystem::path> picture_url(const CompositionAssembler& assembler, const MediaItem& media,
                                                 const PlannedSegment& segment,
                                                 const std::unordered_map<std::string_view, const Clip*>& clips) {
  const RenderAssets* assets = assembler.assets.get();
  if (segment.kind == SegmentKind::Matte) {
    if (!assets) return std::nullopt;
    // A clip without cutout settings asks for the matte of a default Cutout.
    Cutout cutout;
    if (const auto clip = clips.find(segment.clip_id);
        clip != clips.end() && clip->second->video && clip->second->video->cutout)
      cutout = *clip->second->video->cutout;
    return assets->matte_url_cutout(media, cutout);
  }
  // A proxy is only a preference: when there is none, the choice falls through to the converted or
  // original file.
  if (assembler.prefer_proxies && assets)
    if (std::optional<std::filesystem::path> proxy = assets->proxy_url(media)) return proxy;
  // A codec marked undecodable never falls back to the original; without a converted file there is
  // no path, and the segment is neither opened nor placed.
  if (media.undecodableCodec) return assets ? assets->converted_url(media) : std::nullopt;
  return assembler.folder.url_for_path(media.path);
}

}  // namespace

// Works out what is lost when a segment starts inside a stretch of frames that can't be decoded.
// No result means nothing is lost; otherwise gap is the part without a picture in composition
// time, and trimmed is the rest of the segment, or none if nothing remains.
std::optional<UndecodableStart> CompositionAssembler::undecodable_start(
    const PlannedSegment& segment, const av::leading_frames::LeadingFrameMap& stretches) {
  // The lookup treats a start before the source's beginning as zero, while the skip below is still
  // measured from the real start.
  const TimeRange* stretch = stretches.range_at(std::max(segment.source_start, Time{}));
  if (!stretch) return std::nullopt;
  // A frozen segment shows one source frame throughout, so if that frame is lost the whole segment
  // is.
  if (segment.freeze_frame) return UndecodableStart{{segment.start, segment.duration}, std::nullopt};
  const double speed = segment.speed > 0 ? segment.speed : 1.0;
  Time skip = stretch->end() - segment.source_start;
  // Converts the skip from source time to composition time: at speed 2, a start at 2 s in a
  // stretch ending at 3 s skips 1 s of source, which is 0.5 s on the timeline.
  if (speed != 1.0) skip = render_planner::media_time(skip, 1.0 / speed);
  const Time new_start = segment.start + skip;
  const Time end = segment.start + segment.duration;
  // The stretch outlasts the segment, so no trimmed part is left to place.
  if (new_start >= end) return UndecodableStart{{segment.start, segment.duration}, std::nullopt};
  PlannedSegment trimmed = segment;
  // The end stays where it was: start moves later and duration shrinks by the same amount, while
  // the source resumes right at the end of the stretch.
  trimmed.start = new_start;
  trimmed.duration = end - new_start;
  trimmed.source_start = stretch->end();
  return UndecodableStart{{segment.start, skip}, std::move(trimmed)};
}

// The initializer is positional, so its values must follow the order in which the class declares
// its members.
CompositionAssembler CompositionAssembler::create(Project project, project_folder::ProjectFolder folder) {
  return CompositionAssembler{std::nullopt,
                              std::move(project),
                              std::move(folder),
                              std::nullopt,
                              nullptr,
                              nullptr,
                              nullptr,
                              false,
                              false,
                              false,
                              SoundRenders::standard(),
                              nullptr};
}

std::optional<BuiltComposition> CompositionAssembler::build() const {
  const std::optional<Project> resolved =
      resolved_project(project, Tokens::for_project(project.metadata, folder.folder()));
  // working refers either to the resolved copy or to the member, and the clip map below keeps
  // pointers and string views into it, so neither may change during the build.
  const Project& working = resolved ? *resolved : project;
  text::project_fonts::register_new(folder);

  const RenderPlan plan = render_planner::plan(working, format, assets.get());
  // An empty plan gives no composition at all, before any file is opened.
  if (plan.duration <= Time{}) return std::nullopt;

  RenderPlannerWarnings warnings;
  for (const std::string& warning : plan.warnings) warnings.add(warning);
  for (const MissingFont& font : text::project_fonts::missing(working, false, std::nullopt))
    warnings.add(missing_font::warning_count(font, font.clip_ids.size()));

  const MediaIndex media = media_index(working);
  std::unordered_map<std::string_view, const Clip*> clips;
  // try_emplace keeps the first clip if an id occurs twice.
  for (const Track& track : working.videoTracks)
    for (const Clip& clip : track.clips) clips.try_emplace(clip.id, &clip);

  const std::shared_ptr<av::Decoder> source_decoder = decoder ? decoder : process_decoder();
  const SourceLoader load = [&source_decoder](const std::filesystem::path& path) { return source_decoder->load(path); };
  // The same mapping serves opening and placing, so a segment looks up its source under the path
  // it was opened with.
  const auto source_url = [&](const PlannedSegment& segment) -> std::optional<std::filesystem::path> {
    const auto item = media.find(segment.media_id);
    if (item == media.end()) return std::nullopt;
    if (segment.kind == SegmentKind::Picture || segment.kind == SegmentKind::Matte)
      return picture_url(*this, item->second, segment, clips);
    return sound_url(media, segment);
  };

  OpenSources sources;
  // Each file is stored once however many segments read it. A file that fails leaves a warning and
  // no entry, which is how the placing loop knows to skip its segments.
  const auto open = [&](const PlannedSegment& segment) {
    const std::optional<std::filesystem::path> url = source_url(segment);
    if (!url || sources.contains(*url)) return;
    Result<av::LoadedSource, MediaError> loaded = load(*url);
    if (loaded)
      sources.emplace(*url, std::move(loaded.value()));
    else
      warnings.add(fmt::format("Couldn't open {}: {}", last_path_component(project_folder::path_string(*url)),
                               loaded.error().text()));
  };
  for (const PlannedSegment& segment : plan.segments) open(segment);
  for (const PlannedSegment& segment : plan.sound_segments) open(segment);

  std::vector<std::vector<PlacedSegment>> lanes(plan.picture_lanes);
  std::vector<const PlannedSegment*> ordered;
  for (const PlannedSegment& segment : plan.segments) ordered.push_back(&segment);
  // Lanes are filled in this order, so they come out sorted by start; the stable sort keeps the
  // plan's order among equal starts.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const PlannedSegment* a, const PlannedSegment* b) { return a->start < b->start; });

  // Keyed by clip id. When a clip has several segments of one kind, the one that starts last
  // overwrites the earlier records, including their gap.
  std::map<std::string, SourceRecord, std::less<>> pictures, mattes;
  for (const PlannedSegment* segment : ordered) {
    const std::optional<std::filesystem::path> url = source_url(*segment);
    const auto source = url ? sources.find(*url) : sources.end();
    if (source == sources.end()) continue;
    const av::LoadedSource& loaded = source->second;
    if (loaded.video) {
      // A copy, since the plan stays const and the start may have to move; it becomes empty when
      // the whole segment is undecodable.
      std::optional<PlannedSegment> placed = *segment;
      std::optional<TimeRange> gap;
      if (loaded.video->leading_frames)
        if (std::optional<UndecodableStart> cut = undecodable_start(*segment, *loaded.video->leading_frames)) {
          gap = cut->gap;
          placed = std::move(cut->trimmed);
        }
      // Even a segment that isn't placed here still gets its record below, so its scene clip
      // learns of the track and the gap.
      if (placed && placed->lane < lanes.size() && placed->duration > Time{})
        lanes[placed->lane].push_back(
            PlacedSegment{*loaded.video, placed->clip_id, placed->start, placed->duration, std::nullopt, placed->kind});
      const av::quicktime::TrackTransform& t = loaded.transform;
      (segment->kind == SegmentKind::Picture ? pictures : mattes)
          .insert_or_assign(segment->clip_id,
                            SourceRecord{*loaded.video, image::Affine{t.a, t.b, t.c, t.d, t.tx, t.ty}, gap});
    } else if (loaded.undecodable_codec) {
      const auto item = media.find(segment->media_id);
      // Names the media item's path if the item is known, otherwise just the file name.
      warnings.add(fmt::format(
          "Left out {}: this computer can't decode its {}. Rescan the folder (nimbrello media --refresh) and the "
          "engine converts it.",
          item != media.end() ? item->second.path : last_path_component(project_folder::path_string(*url)),
          codec_name(*loaded.undecodable_codec)));
    }
  }

  std::vector<av::audio::mix::MixTrack> sound = assemble_sound(plan.sound_segments, media, sources, load, warnings);
  const Time frame = frame_duration();

  render_engine::SceneClips scene_clips = render_engine::scene_clips(working, folder);
  // Ids without a scene clip are passed over; the rest receive the track, its orientation and the
  // damaged span.
  for (auto& [id, record] : pictures)
    if (auto clip = scene_clips.find(id); clip != scene_clips.end()) {
      clip->second.picture_track = record.track;
      clip->second.orientation = record.transform;
      clip->second.picture_damage = record.gap;
    }
  for (auto& [id, record] : mattes)
    if (auto clip = scene_clips.find(id); clip != scene_clips.end()) {
      clip->second.matte_track = record.track;
      clip->second.matte_orientation = record.transform;
      clip->second.matte_damage = record.gap;
    }

  const std::pair<double, double> size = composition_size();
  // Must run while scene_clips is still filled, as it is moved into the scene further down. Mattes
  // keep their natural decode size.
  if (fit_decode_sizes) {
    const Track* zooms = zoom_track(working);
    for (std::vector<PlacedSegment>& lane : lanes)
      for (PlacedSegment& placed : lane) {
        if (placed.kind != SegmentKind::Picture) continue;
        const auto clip = scene_clips.find(placed.clip_id);
        if (clip == scene_clips.end()) continue;
        // at can't fail: each placed picture had its record stored under the same clip id in the
        // same pass of the placing loop.
        const SourceRecord& record = pictures.at(placed.clip_id);
        const av::quicktime::TrackTransform turn{record.transform.a, record.transform.b,  record.transform.c,
                                                 record.transform.d, record.transform.tx, record.transform.ty};
        placed.decode_size = fitted_decode_size(shown_scale(clip->second.clip, clip->second.media, zooms),
                                                placed.source.width, placed.source.height, turn, size);
      }
  }

  // Filled through a mutable pointer here, then shared as const once it enters the composition.
  auto scene = std::make_shared<RenderScene>();
  scene->clips = std::move(scene_clips);
  scene->canvas_width = size.first;
  scene->canvas_height = size.second;
  scene->format = format;
  scene->look_scene = LookScene::make(working, format);
  scene->live = live_overrides;
  // The scene holds the same decoder handle that opened the sources.
  scene->decoder = source_decoder;
  scene->registry = effects;
  scene->folder = std::make_shared<const project_folder::ProjectFolder>(folder);
  if (working.look) scene->fade = working.look->fade;
  scene->duration = plan.duration;
  scene->frame_duration = frame;
  scene->zooms = SceneZooms::with_follow(working, folder, format, size.first, size.second);
  // Read from the zooms just built, so this has to follow the line that makes them.
  scene->motion_blur = scene->zooms->motion_blur;
  scene->pointers = ScenePointers::build(working, folder);
  if (std::optional<kit_style::KitStyle> style = kit_style::KitStyle::for_project(working, folder.folder()))
    scene->kit_style = std::make_shared<const kit_style::KitStyle>(std::move(*style));
  // Comes after the fields above are set, because it is handed the whole scene.
  graphics_cache::attach(*scene);

  return BuiltComposition{plan.instructions,
                          std::move(lanes),
                          std::move(warnings.messages),
                          std::move(sound),
                          std::nullopt,
                          std::move(scene),
                          size,
                          plan.duration};
}

// An explicit output size wins over the named alternate format, which wins over the project's own
// size. Sides are then rounded to even numbers of at least 2: 1081 becomes 1082, and 0 becomes 2.
std::pair<double, double> CompositionAssembler::composition_size() const {
  std::pair<double, double> size{static_cast<double>(project.settings.width),
                                 static_cast<double>(project.settings.height)};
  if (output_size) {
    size = *output_size;
  } else if (const OutputFormat* alternate = clip_formats::output_format_named(project.settings, format)) {
    size = {static_cast<double>(alternate->width), static_cast<double>(alternate->height)};
  }
  const auto even = [](double side) { return std::max(2.0, 2 * std::round(side / 2)); };
  return {even(size.first), even(size.second)};
}

// Finds the largest scale at which a clip may be shown, so that a reduced decode still has enough
// pixels at the closest moment. It takes the greatest of the fixed scale and all numeric scale
// keyframes, then multiplies in the strongest zoom for camera and screen media.
double CompositionAssembler::shown_scale(const Clip& clip, const std::optional<MediaItem>& media, const Track* zooms) {
  double scale = clip.video ? clip.video->transform.scale : 1;
  if (const auto keyframes = clip.keyframes.find("video.transform.scale"); keyframes != clip.keyframes.end())
    for (const Keyframe& keyframe : keyframes->second)
      if (const double* value = keyframe.value.as_number(); value && *value > scale) scale = *value;
  // Zooms target the camera or screen pane, so other media, and clips without media, depend on
  // their own scale alone.
  if (!media || (media->role != MediaRole::camera && media->role != MediaRole::screen)) return scale;

  const LayoutSource pane = media->role == MediaRole::camera ? LayoutSource::camera : LayoutSource::screen;
  double zoom = 1;
  if (zooms)
    for (const Clip& zoom_clip : zooms->clips) {
      const ZoomRegion* region = zoom_clip.content.as_zoom();
      if (!region || region->target != pane) continue;
      // The smaller side of the rectangle sets the factor: 0.5 by 0.4 gives 1 / 0.4 = 2.5. Sides
      // under 0.25 count as 0.25, which caps this at 4.
      const double factor = region->rect ? 1 / std::max(0.25, std::min(region->rect->width, region->rect->height))
                                         : region->level.value_or(ZoomRegion::kShownLevel);
      zoom = std::max(zoom, factor);
    }
  // A pane's own scale counts as at least 1 and the zoom is held to 1-4: scale 0.5 with zoom 2.5
  // gives 2.5, and scale 1.5 gives 3.75.
  return std::max(1.0, scale) * std::min(4.0, std::max(1.0, zoom));
}

// Picks a smaller size to decode at, or none to keep the natural one. The result is in the stored
// orientation, before the track's transform: 3840x2160 turned upright for a 1080x1920 output is
// shown as 2160x3840, needs a factor of 0.5 and decodes at 1920x1080.
std::optional<av::FrameSize> CompositionAssembler::fitted_decode_size(double scale, double width, double height,
                                                                      const av::quicktime::TrackTransform& transform,
                                                                      std::pair<double, double> output) {
  // Written as a negated test so that NaN is refused along with zero, negative and tiny values;
  // this also keeps the divisions below from dividing by zero.
  if (!(scale > 0 && width >= 2 && height >= 2)) return std::nullopt;
  // In a quarter turn the transform's b outweighs its a, so width and height swap on screen.
  const bool turned = std::abs(transform.b) > std::abs(transform.a);
  const double shown_width = turned ? height : width;
  const double shown_height = turned ? width : height;
  // The larger ratio is the one that fills the output on both axes, so neither side is decoded too
  // small.
  scale *= std::max(output.first / shown_width, output.second / shown_height);
  // Above 0.7 of the natural size the reduction is skipped.
  if (!std::isfinite(scale) || scale > 0.7) return std::nullopt;
  // Rounds up to an even number and never below 16: a side of 1001 at 0.5 gives 502.
  const auto side = [scale](double natural) {
    return static_cast<std::uint32_t>(std::max(16.0, 2 * std::ceil(natural * scale / 2)));
  };
  return av::FrameSize{side(width), side(height)};
}

}  // namespace corvelin::render
