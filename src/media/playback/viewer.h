#pragma once
// The picture half of the viewer: composes the frame of a built composition at a time, draws it and keeps it
// as the shown frame. Pictures come from stream sources that read ahead of the playhead and are kept while
// time moves forward by at most two seconds a frame; every picture a compose used is recorded, so the same
// frame can be drawn again (a new canvas size, a live override, a before/after split) without decoding.
// Used on one thread (the UI's); the streams run their own readers.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/geometry/rect.h"
#include "core/time/time.h"
#include "media/composition/stream_sources.h"
#include "media/image/image.h"
#include "media/playback/frame_output.h"
#include "media/render/compose/frame_sources.h"

namespace corvelin {
class LiveVideoOverrides;
struct Project;
}  // namespace corvelin
namespace corvelin::project_folder {
class ProjectFolder;
}
namespace corvelin::render {
struct BuiltComposition;
class RenderAssets;
struct RenderContext;
}  // namespace corvelin::render

namespace corvelin::playback {

// The pictures one compose used: by lane, the lanes read from a running stream, and graphics by key.
struct Held {
  Time time;
  std::map<std::size_t, std::optional<image::Image>> frames;
  std::set<std::size_t> streaming;
  std::map<std::string, std::optional<image::Image>> graphics;
};

// A drawn frame.
struct Shown {
  std::optional<std::string> view_key;  // the source shown alone; none for the whole composition
  FrameTexture frame;
  // The source's picture without its look, for the before/after split; null when the frame has none.
  FrameTexture second;
  Time time;
  double compose_seconds = 0;
  double draw_seconds = 0;
  // What the two frames were drawn from, so that a frame composing equal pictures can show them again.
  image::Image picture;
  image::Image second_picture;
};

// The key a graphic's picture is recorded under: the clip id for the first of the clip's graphics (in the
// order of SceneClip::all_graphics), "{clip id}#{i}" for the one at position i > 0.
std::string graphic_key(const SceneClip& clip, const graphics::SceneGraphic& graphic);

// How far a seek's time may lie from a cached graphic frame's time and still show that frame: 29,400 units
// (two samples at 48 kHz).
inline constexpr Time kGraphicTolerance{29'400};

// The frame of a cached graphic a seek opens its stream at: `r` into the clip, for frames every `fs` from
// offset `o`, `n` of them. The nearest frame (halves going up) when it lies within the tolerance (the frame
// before the first counts as the first once the clip has begun, the one after the last as the last); else,
// for a graphic rendered as a whole file, the nearest frame clamped into the graphic while r − o lies within
// one frame of it; else none.
std::optional<std::int64_t> graphic_seek_index(Time r, Time fs, std::int64_t n, Time o, bool renders_file);

// Sources that pass the composer's requests on and record every answer; a lane or graphic asked twice in one
// compose is answered from the record.
class Recording final : public FrameSources {
 public:
  explicit Recording(const FrameSources& inner) : inner_(inner) {}

  std::optional<image::Image> frame(std::size_t lane) const override;
  bool is_streaming(std::size_t lane) const override;
  bool failed(std::size_t) const override { return false; }
  std::optional<image::Image> graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                      Time time) const override;

  // What was recorded, as the pictures of the frame at `time`.
  Held held(Time time) &&;

 private:
  const FrameSources& inner_;
  mutable std::map<std::size_t, std::optional<image::Image>> frames_;
  mutable std::set<std::size_t> streaming_;
  mutable std::map<std::string, std::optional<image::Image>> graphics_;
};

// Sources that answer from a record only.
class HeldSources final : public FrameSources {
 public:
  explicit HeldSources(const Held& held) : held_(held) {}

  std::optional<image::Image> frame(std::size_t lane) const override;
  bool is_streaming(std::size_t lane) const override { return held_.streaming.contains(lane); }
  bool failed(std::size_t) const override { return false; }
  std::optional<image::Image> graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                      Time time) const override;

 private:
  const Held& held_;
};

// Composes the frame at `time` from `sources` (the single source `source_view` when it names one the
// composition shows, else the whole frame) and draws it over `output`. A second picture is drawn too, unless
// `previous` shows the same view with one already. With `keep_unchanged`, `previous`'s frames are reused only
// where their pictures are the same as the new ones, and then for the frame too.
Shown draw(const render::BuiltComposition& composition, const Rect& output, Time time, const FrameSources& sources,
           const std::optional<std::string>& source_view, const Shown* previous, bool keep_unchanged = false);

// The render context the viewer's composition is built with: proxies preferred, the canvas capped by
// layer_math::viewer_size, decode sizes fitted to what is shown, and the live overrides.
render::RenderContext viewer_context(Project project, project_folder::ProjectFolder folder,
                                     std::shared_ptr<const render::RenderAssets> analysis,
                                     std::shared_ptr<LiveVideoOverrides> live_overrides);

class Picture {
 public:
  // How far ahead of the last compose the streams still serve, and how far they read ahead: two seconds.
  static constexpr Time kReach{2 * Time::per_second};

  // `seams` stand in for the process-wide decoder and still cache of the stream sources.
  explicit Picture(std::shared_ptr<const render::BuiltComposition> composition,
                   render::StreamSources::Seams seams = {});
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // The start of the frame holding t, within the composition.
  Time frame_time(Time t) const;

  // The frame holding t, composed when it isn't the one shown. Playback's step: a frame whose picture is the
  // same as the one on show keeps the drawn frame.
  const Shown& show(Time t);
  // Playback and refresh: the frame at t from the running streams when they reach it, else from new ones.
  const Shown& compose_at(Time t);
  // A jump: new streams, opening only what the frame at t needs before it is composed.
  const Shown& seek(Time t);
  // Whether `compose_at(t)` would keep the running streams: t lies at most `kReach` after their origin.
  bool follows(Time t) const;
  // The shown frame drawn again from the held pictures; decodes nothing. Null before anything was shown.
  const Shown* redraw();

  // Drops the streams; the next compose opens new ones.
  void reset_streams() { streams_.reset(); }
  // Replaces the view without drawing.
  void set_source_view(std::optional<std::string> view) { source_view_ = std::move(view); }

  const std::optional<Shown>& shown() const { return shown_; }
  const std::optional<Held>& held() const { return held_; }
  const std::optional<std::string>& source_view() const { return source_view_; }
  bool has_streams() const { return streams_ != nullptr; }
  std::uint64_t composed() const { return composed_; }
  std::uint64_t stream_restarts() const { return stream_restarts_; }
  std::uint64_t seeks() const { return seeks_; }
  // The preparing and drawing seconds of the last frame composed.
  double prepare_seconds() const { return prepare_seconds_; }
  double draw_seconds() const { return draw_seconds_; }

 private:
  const Shown& compose(Time t, bool keep_unchanged);
  std::unique_ptr<render::StreamSources> new_streams(Time t) const;
  // Starts the streams the frame at t needs, each on its own thread.
  void open_for_frame(render::StreamSources& streams, Time t) const;
  void keep(Shown shown, Held held);

  // First, so that the streams reading it go before it.
  std::shared_ptr<const render::BuiltComposition> composition_;
  render::StreamSources::Seams seams_;
  std::optional<Held> held_;
  std::optional<std::string> source_view_;
  std::optional<Shown> shown_;
  std::unique_ptr<render::StreamSources> streams_;
  Time stream_origin_;
  Rect output_;
  Time frame_duration_;
  std::uint64_t composed_ = 0;
  std::uint64_t stream_restarts_ = 0;
  std::uint64_t seeks_ = 0;
  double prepare_seconds_ = 0;
  double draw_seconds_ = 0;
};

}  // namespace corvelin::playback
