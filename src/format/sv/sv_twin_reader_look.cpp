// The reader's look, zoom and layout steps. Wherever the twin still says what the template document said,
// the template's own value goes back word for word, so reading a twin back never rewrites what the earlier
// product wrote.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/framing/zoom_track.h"
#include "core/kit/sv_look_json.h"
#include "core/look/layout_geometry.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "format/sv/sv_look_readback.h"
#include "format/sv/sv_twin_reader.h"

namespace corvelin::format::sv_twin_reading {
namespace {

// Inclusive, and false when either side is NaN, so a NaN never counts as unchanged.
bool within(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

// The earlier editor keeps only a backdrop picture's file name; the twin keeps it under its assets.
CanvasStyle with_backdrop_file_name(CanvasStyle style) {
  // Only a picture has a path: "assets/b/sky.png" becomes "sky.png", and one without a slash stays
  // whole.
  if (auto* image = std::get_if<CanvasBackdrop::Image>(&style.backdrop.value)) {
    const std::size_t slash = image->path.rfind('/');
    if (slash != std::string::npos) image->path.erase(0, slash + 1);
  }
  return style;
}

// The document's ripple colour, unless the twin names another: a document colour of its own that the
// twin no longer carries goes back to the default.
std::string ripple_colour_hex(const std::string& document_hex, const std::optional<RGBA>& twin) {
  static const RGBA standard = PointerStyle::default_ripple_color();
  const auto document = EditColorHex::components(document_hex);
  const bool custom = document && *document != EditColorHex::Components{standard.r, standard.g, standard.b};
  // Default or unreadable document text gives way to the twin's colour, but comes back as it
  // stands when the twin has none.
  if (!custom) return twin ? twin->hex() : document_hex;
  // Components lack alpha, so it is checked apart: a half-transparent green doesn't match
  // "#00FF00" and is written from the twin's value below. A match returns the document's own
  // spelling.
  if (twin && twin->a == 1 && EditColorHex::Components{twin->r, twin->g, twin->b} == *document) return document_hex;
  return twin.value_or(standard).hex();
}

// Fields the twin lacks go to defaults: scale 1.5, hidden when idle, ripples on. The ripple colour
// also depends on the text already in the style, which must still be the document's on entry.
void write_pointer(EditStyle& style, const std::optional<PointerStyle>& pointer) {
  const std::optional<ClickRipples> ripples = pointer ? pointer->ripples : std::nullopt;
  style.pointer_scale = pointer && pointer->scale ? *pointer->scale : 1.5;
  style.pointer_hides_when_idle = !pointer || pointer->hidesWhenIdle.value_or(true);
  style.click_ripples = !ripples || ripples->enabled.value_or(true);
  style.click_ripple_color_hex =
      ripple_colour_hex(style.click_ripple_color_hex, ripples ? ripples->color : std::nullopt);
}

// The earlier editor's usual ramp for a zoom of `length` seconds.
double default_ramp(double length) {
  // Under 1.2 s each ramp is half the length, so the two just meet: 1 s gives 0.5. Both branches
  // give 0.6 at 1.2 s, so nothing jumps there.
  if (length <= 0) return 0;
  return length < 1.2 ? length / 1.2 * 0.6 : 0.6;
}

bool shows_visual(const LayoutArrangement& arrangement) {
  const std::vector<LayoutSource> shown = sources(arrangement);
  return std::find(shown.begin(), shown.end(), LayoutSource::visual) != shown.end();
}

// Either source is enough: an arrangement without the Visual pane doesn't overrule a preset that
// shows it. An unknown preset counts as not showing it.
bool shows_visual(const LayoutRegion& layout) {
  if (layout.arrangement && shows_visual(*layout.arrangement)) return true;
  if (!layout.preset) return false;
  const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(*layout.preset);
  return entry != nullptr && shows_visual(entry->arrangement);
}

}  // namespace

// Compares the project's look with the one the template implies for this same project, piece by
// piece; read_.document must already hold the template's copy, as unchanged pieces are left there.
// When the twin lacks a piece, canvas, camera, screen and aspect keep the document's value, while
// motion blur, pointer and default layout go back to a default or to none.
void Reader::read_look() {
  const ProjectLook p = project_.look.value_or(ProjectLook{});
  const ProjectLook t = look(template_, project_);
  if (p == t) return;
  EditDocument& document = read_.document;

  if (p.canvas != t.canvas || p.motionBlur != t.motionBlur || p.pointer != t.pointer) {
    JSONValue style = JSONValue::from(document.style);
    if (p.canvas && p.canvas != t.canvas) style = sv_look::style_json(with_backdrop_file_name(*p.canvas), &style);
    // Decoding replaces the whole style, so motion blur and pointer must be written after it or
    // they would be lost. They are written even when decoding fails and the old style stays.
    if (std::optional<EditStyle> read = decode<EditStyle>(style)) document.style = std::move(*read);
    document.style.motion_blur = p.motionBlur.value_or(0.5);
    write_pointer(document.style, p.pointer);
  }
  if (p.camera && p.camera != t.camera) {
    const JSONValue under = JSONValue::from(document.camera);
    if (auto read = decode<EditCameraLayer>(merged(sv_look::camera_json(*p.camera), &under))) document.camera = *read;
  }
  if (p.screen && p.screen != t.screen) {
    const JSONValue under = JSONValue::from(document.screen);
    if (auto read = decode<EditScreenLayer>(merged(sv_look::screen_json(*p.screen), &under))) document.screen = *read;
  }
  if (p.aspect && p.aspect != t.aspect) {
    if (const auto aspect = from_word<EditAspect>(sv_look::aspect_json(*p.aspect))) document.aspect = *aspect;
  }
  if (p.reframe != t.reframe) {
    document.reframe = p.reframe == CanvasReframe::fill ? EditReframe::fill : EditReframe::fit;
  }
  if (p.defaultLayout != t.defaultLayout) {
    // Starts empty and is assigned in any case, so a removed layout, or a preset that gives no
    // selection, clears the document's.
    std::optional<EditLayoutSelection> selection;
    if (p.defaultLayout)
      if (const auto json = sv_look::selection_json(*p.defaultLayout, p.camera.value_or(LayoutBubble::defaults())))
        selection = decode<EditLayoutSelection>(*json);
    document.default_layout = std::move(selection);
  }
}

void Reader::read_flags() {
  const Track* screen = project_.track_named("Screen", TrackKind::video);
  const auto on_screen_track = [&](const std::string& group) {
    return screen != nullptr &&
           std::any_of(screen->clips.begin(), screen->clips.end(), [&](const Clip& c) { return c.linkGroup == group; });
  };
  read_.shows_screen = std::any_of(takes_.begin(), takes_.end(), [&](const Take& take) {
    // A linked take goes by its group alone: a camera take counts when a Screen clip shares the
    // group, and its own source is ignored.
    return take.twin_clip.linkGroup ? on_screen_track(*take.twin_clip.linkGroup) : take.source == "screen";
  });
  const Track* camera = project_.track_named("Camera", TrackKind::video);
  // Looks at the track, not the takes, so a camera clip that belongs to no recording counts too.
  read_.has_camera = camera != nullptr && !camera->clips.empty();
}

// Gives each zoom that a take plays two records under one id: a document zoom in segment seconds
// and a timeline entry in project seconds. The id comes from the clip's, which is how the
// template's entry for the same clip is found.
void Reader::read_zooms() {
  std::vector<EditZoom> zooms;
  if (const Track* track = zoom_track(project_)) {
    for (const Clip& clip : track->clips) {
      const ZoomRegion* region = clip.content.as_zoom();
      if (region == nullptr) continue;
      const std::optional<SVTakeSpan> span = segment_span(clip.start, clip.duration, fmt::format("Zoom {}", clip.id));
      if (!span) continue;
      const std::string id = uuid_for_engine_id(clip.id);

      double level = region->level.value_or(ZoomRegion::kShownLevel);
      Point centre = region->center.value_or(Point{0.5, 0.5});
      if (region->rect && !region->level) {
        read_.warnings.push_back(
            fmt::format("Zoom {} is a rect; the document has it as a level and a centre.", clip.id));
        const Rect& r = *region->rect;
        // The longer side sets the level, so the whole rect stays in view: 0.5 by 0.25 at (0.2,
        // 0.2) gives level 2 and centre (0.45, 0.325). The floor keeps an empty rect from dividing
        // by zero.
        level = 1 / std::max({r.width, r.height, 0.000001});
        centre = Point{r.x + r.width / 2, r.y + r.height / 2};
      }
      EditZoom zoom{.id = *Uuid::parse(id),
                    .segment_index = takes_[span->take].segment.index,
                    .start = span->from,
                    .end = span->to,
                    .center_x = centre.x,
                    .center_y = centre.y,
                    .level = level,
                    .ramp_in = region->rampIn.seconds(),
                    .ramp_out = region->rampOut.seconds()};
      const double usual = default_ramp(span->to - span->from);
      // The document leaves usual ramps unsaid. Both must match, or both stay: a 1 s zoom drops
      // 0.5 and 0.5 but keeps 0.5 and 0.4.
      if (within(*zoom.ramp_in, usual, 0.0001) && within(*zoom.ramp_out, usual, 0.0001)) {
        zoom.ramp_in.reset();
        zoom.ramp_out.reset();
      }

      if (template_.zooms) {
        const auto same_id = std::find_if(template_.zooms->begin(), template_.zooms->end(),
                                          [&](const EditZoom& z) { return z.id == zoom.id; });
        if (same_id != template_.zooms->end()) {
          const EditZoom& kept = *same_id;
          // Resolved ramps are compared, so an entry that spells out the usual ramps equals one
          // that leaves them out.
          const auto [kept_in, kept_out] = kept.resolved_ramps();
          const auto [in, out] = zoom.resolved_ramps();
          if (kept.segment_index == zoom.segment_index && within(kept.start, zoom.start, 0.000001) &&
              within(kept.end, zoom.end, 0.000001) && within(kept.level, zoom.level, 0.000000001) &&
              within(kept.center_x, zoom.center_x, 0.000000001) && within(kept.center_y, zoom.center_y, 0.000000001) &&
              within(kept_in, in, 0.0001) && within(kept_out, out, 0.0001))
            zoom = kept;
        }
      }

      read_.clip_ids[id] = clip.id;
      // Precedes the move below because it reads zoom. Level and centre may be the template's own
      // by now, but the ramps are the clip's, which the document may have dropped.
      read_.zooms.push_back(EditorTimelineZoom{.zoom_id = id,
                                               .segment_index = zoom.segment_index,
                                               .timeline_start = clip.start.seconds(),
                                               .timeline_end = end_of(clip).seconds(),
                                               .center_x = zoom.center_x,
                                               .center_y = zoom.center_y,
                                               .level = zoom.level,
                                               .ramp_in = region->rampIn.seconds(),
                                               .ramp_out = region->rampOut.seconds(),
                                               .clipped_start = false,
                                               .clipped_end = false});
      zooms.push_back(std::move(zoom));
    }
  }
  // An empty list still replaces a template's list, so deleting every zoom in the twin deletes
  // them in the document; with no template list and no zooms, the field stays absent.
  if (!zooms.empty() || template_.zooms) read_.document.zooms = std::move(zooms);
}

void Reader::read_layouts() {
  std::vector<EditLayoutRegion> regions;
  if (const Track* track = project_.layout_track()) {
    for (const Clip& clip : track->clips) {
      const LayoutRegion* layout = clip.content.as_layout();
      if (layout == nullptr) continue;
      // Tested before segment_span, so a region that shows the pane and also sits outside the
      // takes raises one warning, not two.
      if (shows_visual(*layout)) {
        read_.warnings.push_back(fmt::format(
            "Layout region {} shows the Visual pane, which is Nimbrello's own: Scrivala's Editor doesn't show it.",
            clip.id));
        continue;
      }
      const std::optional<SVTakeSpan> span =
          segment_span(clip.start, clip.duration, fmt::format("Layout region {}", clip.id));
      if (!span) continue;
      const std::string id = uuid_for_engine_id(clip.id);
      const std::int64_t segment = takes_[span->take].segment.index;
      std::optional<EditLayoutRegion> region =
          decode<EditLayoutRegion>(sv_look::region_json(*layout, id, segment, span->from, span->to));
      if (!region) {
        read_.warnings.push_back(fmt::format("Layout region {} didn't read as Scrivala's.", clip.id));
        continue;
      }

      if (template_.layouts) {
        const auto same_id = std::find_if(template_.layouts->begin(), template_.layouts->end(),
                                          [&](const EditLayoutRegion& r) { return r.id == region->id; });
        // The template's entry is turned into the twin's terms and compared there, so its layout
        // is judged as a whole; the segment and the times are compared apart, the times to within
        // a microsecond.
        if (same_id != template_.layouts->end() && sv_look::region(JSONValue::from(*same_id)) == *layout &&
            same_id->segment_index == region->segment_index && within(same_id->start, region->start, 0.000001) &&
            within(same_id->end, region->end, 0.000001))
          region = *same_id;
      }

      read_.clip_ids[id] = clip.id;
      const EditDocument& document = read_.document;
      // Resolves against the style, camera and screen that read_look left in the document and the
      // flags that read_flags set, so both steps must run first. It reads region, so it also
      // precedes the move.
      read_.layouts.push_back(
          EditorTimelineLayout{.resolved = region->resolved(EditScene{document.style, document.camera, document.screen},
                                                            read_.shows_screen, read_.has_camera),
                               .region_id = id,
                               .clip_id = clip.id,
                               .transition_duration = region->transition_duration,
                               .transition_style = region->transition_style,
                               .segment_index = region->segment_index,
                               .timeline_start = clip.start.seconds(),
                               .timeline_end = end_of(clip).seconds(),
                               .clipped_start = false,
                               .clipped_end = false});
      regions.push_back(std::move(*region));
    }
  }
  if (!regions.empty() || template_.layouts) read_.document.layouts = std::move(regions);
}

}  // namespace corvelin::format::sv_twin_reading
