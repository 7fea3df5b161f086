/*
 * Turns a time into a drawn frame and keeps both the frame and the pictures it was made from.
 * Picture chooses the stream sources, running ones for a short step forward and new ones for a
 * jump, and wraps them in a Recording; `draw` composes through that wrapper and renders the
 * result, and `keep` stores the two together. A redraw takes the same path with HeldSources in
 * place of the streams. Recording and HeldSources both find graphics through `graphic_key`, so a
 * change to the key reaches both sides.
 */
#include "media/playback/viewer.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "core/model/project.h"
#include "media/composition/built_composition.h"
#include "media/composition/render_context.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/image/context.h"
#include "media/image/readback.h"
#include "media/image/same_picture.h"
#include "media/render/decode/idle_trim.h"
#include "media/render/geometry/layer_math.h"
#include "media/render/renderers/graphic_renderer.h"
#include "media/render/scene/render_scene.h"

namespace corvelin::playback {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Rounds towards minus infinity, where C++ division rounds towards zero: -7 / 3 gives -2 with a
// remainder, so the result is -3. Times before 0 thus fall in frame -1 and not in frame 0. `b`
// must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Drawn with the viewer's options: 8-bit RGBA, and a frame whose fused programs aren't made yet drawn plainly
// meanwhile instead of waiting for them.
FrameTexture drawn(image::Context& context, const image::Image& picture, const Rect& output) {
  image::DrawnFrame frame = context.draw_with(picture, output, image::TextureFormat::rgba8, false, true);
  context.submit_frame(frame.frame, false);
  return frame.output.texture();
}

}  // namespace

// Looks for the object itself first, so that two equal graphics of one clip keep separate keys,
// and by value after that, for a copy. The third graphic of clip "a" gets "a#2"; one found neither
// way gets the plain clip id.
std::string graphic_key(const SceneClip& clip, const graphics::SceneGraphic& graphic) {
  const std::vector<const graphics::SceneGraphic*> all = clip.all_graphics();
  auto at = std::find(all.begin(), all.end(), &graphic);
  if (at == all.end()) at = std::find_if(all.begin(), all.end(), [&](const auto* g) { return *g == graphic; });
  if (at == all.end() || at == all.begin()) return clip.clip.id;
  return fmt::format("{}#{}", clip.clip.id, at - all.begin());
}

// An empty answer is recorded as well, so a lane without a picture isn't asked twice. The maps are
// mutable because the FrameSources interface is const.
std::optional<image::Image> Recording::frame(std::size_t lane) const {
  if (const auto found = frames_.find(lane); found != frames_.end()) return found->second;
  return frames_.emplace(lane, inner_.frame(lane)).first->second;
}

// Asks the inner sources each time and notes just the lanes that answered yes; a lane noted once
// stays noted.
bool Recording::is_streaming(std::size_t lane) const {
  const bool streaming = inner_.is_streaming(lane);
  if (streaming) streaming_.insert(lane);
  return streaming;
}

// The time is not part of the key: a second request for the same graphic gets the first picture
// whatever its time. A Recording therefore serves a single compose.
std::optional<image::Image> Recording::graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                               Time time) const {
  std::string key = graphic_key(clip, graphic);
  if (const auto found = graphics_.find(key); found != graphics_.end()) return found->second;
  return graphics_.emplace(std::move(key), inner_.graphic(clip, graphic, time)).first->second;
}

// Moves the maps out, which is why it can be called on an expiring Recording alone; nothing may be
// asked of it afterwards.
Held Recording::held(Time time) && {
  return Held{time, std::move(frames_), std::move(streaming_), std::move(graphics_)};
}

// A lane the compose never asked for answers like a lane that had no picture.
std::optional<image::Image> HeldSources::frame(std::size_t lane) const {
  const auto found = held_.frames.find(lane);
  return found != held_.frames.end() ? found->second : std::nullopt;
}

std::optional<image::Image> HeldSources::graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                                 Time) const {
  const auto found = held_.graphics.find(graphic_key(clip, graphic));
  return found != held_.graphics.end() ? found->second : std::nullopt;
}

std::optional<std::int64_t> graphic_seek_index(Time r, Time fs, std::int64_t n, Time o, bool renders_file) {
  // Keeps the step from being zero in the divisions below and the clamp's upper bound from falling
  // under its lower one.
  if (fs.flicks < 1 || n < 1) return std::nullopt;
  // 128 bits, because doubling the time or multiplying an index by the step could overflow 64.
  const __int128 x = static_cast<__int128>(r.flicks) - o.flicks;  // the time into the graphic's frames
  const __int128 step = fs.flicks;
  // The nearest frame index, halves going up.
  __int128 k = (2 * x + step) / (2 * step);
  // Division rounds towards zero, so a negative quotient with a remainder is taken down by one.
  // With a step of 10 and x = -6, -2 / 20 gives 0 and becomes -1; x = -5 divides evenly and stays
  // at 0, the half going up.
  if ((2 * x + step) % (2 * step) != 0 && 2 * x + step < 0) --k;
  const __int128 e = x - k * step;
  if (e >= -kGraphicTolerance.flicks && e <= kGraphicTolerance.flicks) {
    if (r.flicks >= 0 && k == -1) return 0;
    if (k == n) return n - 1;
    if (k >= 0 && k < n) return static_cast<std::int64_t>(k);
  }
  // With a step of 100,000, n = 5 and x = 470,000, k is 5 and lies 30,000 away, just outside the
  // tolerance. A whole-file graphic still gets frame 4 here, while a graphic of another kind gets
  // none.
  if (renders_file && r.flicks >= 0 && -step <= x && x <= n * step)
    return static_cast<std::int64_t>(std::clamp<__int128>(k, 0, n - 1));
  return std::nullopt;
}

Shown draw(const render::BuiltComposition& composition, const Rect& output, Time time, const FrameSources& sources,
           const std::optional<std::string>& source_view, const Shown* previous, bool keep_unchanged) {
  const Clock::time_point start = Clock::now();
  Shown shown;
  shown.time = time;
  std::optional<SourceComposite> single;
  // When the composition has no such source at this time, `single` stays empty: the whole frame is
  // composed and the view key is left unset.
  if (source_view) single = composition.compose_source(time, *source_view, sources);
  shown.picture = single ? single->graded : composition.compose(time, false, sources);
  if (single) shown.view_key = single->media_id;

  const Clock::time_point composed = Clock::now();
  image::Context& context = idle_trim::shared_context();
  // A frame drawn for another view can't stand in for this one, even at the same time.
  const bool same_view = previous != nullptr && previous->view_key == shown.view_key;
  // A frame whose picture is the one on show (a timeline of sound alone, a still) is not drawn again: that is a
  // full canvas of pixels, and the screen copies and stretches every new frame after it.
  if (keep_unchanged && same_view && previous->frame && image::same_picture(previous->picture, shown.picture))
    shown.frame = previous->frame;
  else
    shown.frame = drawn(context, shown.picture, output);
  if (single) {
    shown.second_picture = single->ungraded;
    // `show` passes the shown frame with keep_unchanged, so the ungraded pictures are compared.
    // `redraw` passes it without, and the second frame is taken over uncompared while the first is
    // drawn again. `compose_at` and `seek` pass no previous frame and draw both.
    const bool reusable = same_view && previous->second != nullptr &&
                          (!keep_unchanged || image::same_picture(previous->second_picture, shown.second_picture));
    shown.second = reusable ? previous->second : drawn(context, shown.second_picture, output);
  }
  shown.compose_seconds = seconds_between(start, composed);
  shown.draw_seconds = seconds_between(composed, Clock::now());
  return shown;
}

render::RenderContext viewer_context(Project project, project_folder::ProjectFolder folder,
                                     std::shared_ptr<const render::RenderAssets> analysis,
                                     std::shared_ptr<LiveVideoOverrides> live_overrides) {
  // Worked out before the project is moved into the context below.
  const std::pair<double, double> size = layer_math::viewer_size(static_cast<double>(project.settings.width),
                                                                 static_cast<double>(project.settings.height));
  render::RenderContext context =
      render::RenderContext::create(std::move(project), std::move(folder), std::move(analysis), true, std::nullopt);
  context.assembler.output_size = size;
  context.assembler.fit_decode_sizes = true;
  context.assembler.live_overrides = std::move(live_overrides);
  return context;
}

// The later initialisers read the member and not the parameter, which has been moved from by then;
// this relies on composition_ being declared first. The frame duration is at least 1, also without
// a scene, because frame_time divides by it.
Picture::Picture(std::shared_ptr<const render::BuiltComposition> composition, render::StreamSources::Seams seams)
    : composition_(std::move(composition)),
      seams_(std::move(seams)),
      output_{0, 0, composition_->size.first, composition_->size.second},
      frame_duration_{std::max<std::int64_t>(composition_->scene ? composition_->scene->frame_duration.flicks : 0, 1)} {
}

// The last frame is the one holding the final unit of the duration: 30 full frames give (30 * fd -
// 1) / fd = 29. Passing the duration itself therefore returns the last frame's start, and an empty
// composition gives 0.
Time Picture::frame_time(Time t) const {
  const std::int64_t fd = frame_duration_.flicks;
  const std::int64_t last = floor_div(std::max<std::int64_t>(composition_->duration.flicks - 1, 0), fd);
  return Time{std::clamp<std::int64_t>(floor_div(t.flicks, fd), 0, last) * fd};
}

const Shown& Picture::show(Time t) {
  const Time f = frame_time(t);
  // The time alone is compared, so display refreshes that fall in one frame cost a single compose.
  // A view changed by set_source_view doesn't show through here until the frame changes; redraw or
  // compose_at brings it in at once.
  if (!shown_ || shown_->time != f) compose(f, true);
  return *shown_;
}

// The origin moves to each composed frame, so the two seconds count from the last compose and not
// from where the streams were opened. A step of exactly kReach still follows; any step back
// doesn't.
bool Picture::follows(Time t) const {
  const Time since = t - stream_origin_;
  return streams_ != nullptr && since >= Time{} && since <= kReach;
}

// Takes t as it is, without snapping; the caller passes a frame start, or the next `show` finds a
// different time and composes again.
const Shown& Picture::compose_at(Time t) { return compose(t, false); }

const Shown& Picture::compose(Time t, bool keep_unchanged) {
  if (!follows(t)) {
    // The old streams go before new ones are made, so the two sets don't exist side by side.
    // Opening streams after reset_streams, or for the first frame, doesn't count as a restart.
    if (streams_) {
      streams_.reset();
      ++stream_restarts_;
    }
    streams_ = new_streams(t);
  }
  streams_->set_now(t);
  stream_origin_ = t;

  Recording recording(*streams_);
  Shown shown = draw(*composition_, output_, t, recording, source_view_, keep_unchanged && shown_ ? &*shown_ : nullptr,
                     keep_unchanged);
  prepare_seconds_ = shown.compose_seconds;
  draw_seconds_ = shown.draw_seconds;
  // Comes after the draw, so that opening streams for later frames doesn't delay this one.
  streams_->open_ahead(t, kReach);
  keep(std::move(shown), std::move(recording).held(t));
  return *shown_;
}

const Shown& Picture::seek(Time t) {
  ++seeks_;
  t = frame_time(t);
  const Clock::time_point start = Clock::now();
  // The new streams stay local until the frame is drawn: should composing throw, streams_, shown_
  // and held_ are still those of the frame before.
  std::unique_ptr<render::StreamSources> streams = new_streams(t);
  open_for_frame(*streams, t);

  Recording recording(*streams);
  Shown shown = draw(*composition_, output_, t, recording, source_view_, nullptr);
  // Counts the opening of the streams along with the compose: 5 ms to open, 20 ms to compose and 8
  // ms to draw make 33 - 8 = 25 ms.
  prepare_seconds_ = std::max(seconds_between(start, Clock::now()) - shown.draw_seconds, shown.compose_seconds);
  draw_seconds_ = shown.draw_seconds;
  streams->open_ahead(t, kReach);
  streams_ = std::move(streams);
  stream_origin_ = t;
  keep(std::move(shown), std::move(recording).held(t));
  return *shown_;
}

const Shown* Picture::redraw() {
  if (!shown_ || !held_) return nullptr;
  // `draw` reads the old frame through the pointer and returns a new one before the assignment
  // replaces it.
  shown_ = draw(*composition_, output_, held_->time, HeldSources(*held_), source_view_, &*shown_);
  return &*shown_;
}

std::unique_ptr<render::StreamSources> Picture::new_streams(Time t) const {
  return std::make_unique<render::StreamSources>(*composition_, t, composition_->duration, std::nullopt, seams_);
}

void Picture::open_for_frame(render::StreamSources& streams, Time t) const {
  for (std::size_t lane = 0; lane < composition_->lanes.size(); ++lane) {
    for (const render::PlacedSegment& segment : composition_->lanes[lane]) {
      // The end is exclusive: at a cut, the incoming segment's stream is opened and the outgoing
      // one's is not.
      if (!(segment.start <= t && t < segment.start + segment.duration) || segment.start >= composition_->duration)
        continue;
      const SceneClip* clip = composition_->scene ? composition_->scene->clip(segment.clip_id) : nullptr;
      if (segment.clip_id.empty() || clip == nullptr) continue;
      render::StreamKey key = render::StreamSources::stream_key(segment, *clip, t);
      if (streams.has_stream(lane, key)) continue;
      const render::StreamRange range = streams.stream_range(segment.start, segment.duration, *clip, t);
      // The compose waits for it through the sources when it first asks for the lane.
      if (std::optional<render::StreamHandoff> handoff = streams.open_on_thread(segment, range.start, range.duration))
        streams.add_pending(lane, std::move(key), std::move(*handoff));
    }
  }
  if (!composition_->scene) return;
  for (const auto& [id, clip] : composition_->scene->clips) {
    for (const graphics::SceneGraphic* graphic : clip.all_graphics()) {
      const bool renders_file = graphic->renderer && graphic->renderer->renders_file();
      // Every clip of the scene is walked, not just those under t; an empty index is what leaves
      // out graphics with no frame near this time.
      const std::optional<std::int64_t> index = graphic_seek_index(t - clip.clip.start, Time{graphic->frame_duration},
                                                                   graphic->frames, Time{graphic->phase}, renders_file);
      if (!index || !graphics_cache::GraphicStore::is_ready(graphic->folder)) continue;
      const std::string name = render::StreamSources::graphic_name(clip, *graphic);
      if (streams.has_graphic(name, graphic->key)) continue;
      if (std::optional<render::StreamHandoff> handoff = streams.open_graphic(*graphic, *index))
        streams.add_graphic(name, graphic->key, std::move(*handoff), *index);
    }
  }
}

void Picture::keep(Shown shown, Held held) {
  // Counts composes and seeks; a redraw doesn't come through here. The record and the frame are
  // replaced together, because redraw takes its time and pictures from the record.
  ++composed_;
  held_ = std::move(held);
  shown_ = std::move(shown);
}

}  // namespace corvelin::playback
