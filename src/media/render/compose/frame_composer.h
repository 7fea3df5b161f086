#pragma once
// One moment of a planned composition as one lazy image the size of the canvas. A composer is a small value,
// cloned for each nested drawing pass (one depth, the person's matte, one glass shape); clones share the frozen
// scene. Nothing here touches pixels: every step builds image nodes that the image context renders later.
// Missing pieces (an unknown clip, a clip hidden in the format, no source frame, an empty crop) leave a layer
// out and the frame keeps what lies below.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geometry/rect.h"
#include "core/model/highlights.h"
#include "core/model/picture_words.h"
#include "core/model/video_properties.h"
#include "core/params/effect.h"
#include "core/time/time.h"
#include "media/image/image.h"
#include "media/plan/render_plan.h"
#include "media/render/compose/depth_sandwich.h"
#include "media/render/scene/render_scene.h"
#include "media/text/text_renderer.h"

namespace corvelin {

class FrameSources;
namespace text {
struct ResolvedText;
struct TextAnimationState;
}  // namespace text

// One source picture, graded and not, for the grading and scope views.
struct SourceComposite {
  std::string media_id;
  image::Image graded;
  image::Image ungraded;
  double width = 0;  // the size both pictures are scaled to
  double height = 0;
};

// A zoom window of a pane: the part of the picture shown (picture pixels, layout space), the map that carries
// it onto the crop's place, and the magnification.
struct PaneZoom {
  Rect window;
  image::Affine map;
  double factor = 1;
};

// A pane's picture and the opacity it is drawn with.
struct SourcePicture {
  image::Image image;
  double opacity = 1;
};

// One clip's pane picture, with the size it had before its crop.
struct SizedPicture {
  image::Image image;
  double opacity = 1;
  double width = 0;
  double height = 0;
};

class FrameComposer {
 public:
  GlassDraw glass;
  std::shared_ptr<const RenderScene> scene;
  std::optional<image::Image> matte;  // draw media clips' person matte in place of their picture
  bool checks_damage = false;         // recover damaged frames even while the sources stream
  bool stand_ins = false;             // placeholders instead of real pixels
  std::optional<Depth> depth;         // draw only what sits at this depth
  // Without a look or mattes, leave out the layers under one that covers the whole canvas, opaque, by itself: no
  // picture of theirs is asked for (an export's sources then decode none of them) and none of them would show.
  bool leaves_out_covered = false;

  // The composers of frame, stand-in and source composition.
  static FrameComposer for_frames(std::shared_ptr<const RenderScene> scene, bool checks_damage);
  static FrameComposer for_stand_ins(std::shared_ptr<const RenderScene> scene);
  static FrameComposer for_sources(std::shared_ptr<const RenderScene> scene);

  // The whole frame, always the canvas's size: opaque black where nothing draws.
  image::Image compose(const std::vector<render::StackNode>& layers, Time time, const FrameSources& sources) const;
  // The picture of one media item (else the first camera) of the layers, at most 1920 pixels long and 1920 ×
  // 1080 in area.
  std::optional<SourceComposite> compose_source(const std::vector<render::StackNode>& layers, std::string_view media_id,
                                                Time time, const FrameSources& sources) const;
  // Where the clip's visible picture lies on the canvas (canvas pixels, y down), for hit-testing.
  std::optional<Rect> placed(std::string_view clip_id, Time time) const;

  std::optional<image::Image> render(const render::StackNode& node, const image::Image& below, Time time,
                                     const FrameSources& sources) const;
  // The node blended onto `below`; none when it draws nothing.
  std::optional<image::Image> draw_onto(const render::StackNode& node, const image::Image& below, Time time,
                                        const FrameSources& sources) const;

  // A source row's picture, recovered when it is damaged or missing.
  std::optional<image::Image> frame(std::size_t row, const std::optional<av::SourceTrack>& track,
                                    const std::optional<TimeRange>& damaged, const SceneClip& clip, Time time,
                                    const FrameSources& sources) const;
  std::optional<image::Image> recovered(const std::optional<av::SourceTrack>& track, const SceneClip& clip,
                                        Time time) const;
  // The picture turned upright and moved to start at the origin.
  static image::Image oriented(const image::Image& picture, const image::Affine& orientation);
  static std::vector<Depth> depths(const SceneClip& clip);
  std::optional<PaneZoom> pane_zoom(const SceneClip& clip, const VideoProperties& video, Time time, double width,
                                    double height) const;

  // The depth sandwich.
  std::optional<SubjectMattes> sandwich(const std::vector<render::StackNode>& layers, Time time,
                                        const FrameSources& sources) const;
  // The person alone, where and as large as the clip shows it.
  std::optional<image::Image> subject_layer(const render::LayerRef& layer, const image::Image& matte,
                                            const image::Image& below, Time time, const FrameSources& sources) const;

  // The clip layer: one clip as an image in canvas space, cropped to the canvas.
  std::optional<image::Image> layer(const render::LayerRef& layer, const image::Image& below, Time time,
                                    const FrameSources& sources) const;
  static std::optional<image::Image> cached_layer(const RenderScene& scene, bool stand_ins, const SceneClip& clip,
                                                  Time time, const FrameSources& sources);
  // The text drawn `render_scale` times larger than its stored size at the layer's `scale`; the glyphs shifted
  // by `offset` pixels when given.
  std::optional<text::TextImage> text_image(const text::ResolvedText& text, Time local_time,
                                            const text::TextAnimationState& animation,
                                            std::optional<std::pair<double, double>> offset, double render_scale,
                                            double scale) const;
  std::vector<Effect> media_look(const SceneClip& clip) const;
  // Keyed highlight graphics drawn into the picture, in its own pixels.
  image::Image highlighted(const image::Image& picture, const SceneClip& clip, Time time,
                           const FrameSources& sources) const;
  static image::Image glowed(const RenderScene& scene, const image::Image& image, const SceneClip& clip,
                             const std::optional<Glow>& glow);

  // Steps drawn by their own modules.
  image::Image compose_look(const LookScene& look, const std::vector<render::StackNode>& layers, Time time,
                            const FrameSources& sources, const std::optional<SubjectMattes>& mattes) const;
  // The pane a node feeds: the one source all its clips give (media clips, and graphics on a visual track);
  // none when they differ, when one gives none, or when it stacks no clip.
  std::optional<LayoutSource> look_source(const render::StackNode& node, const LookScene& look) const;
  // A pane node's picture: a clip's, or a transition between its sides' pictures at the incoming side's size.
  std::optional<SourcePicture> source_picture(const render::StackNode& node, Time time, const FrameSources& sources,
                                              bool draws_pointer) const;
  // A clip's picture for its pane: upright, camera-moved, with its effects, spotlight, ripples (and the pointer
  // when `draws_pointer`), cropped and moved to the origin. None for a hidden clip or an empty crop.
  std::optional<SizedPicture> source_picture_sized(const render::LayerRef& layer, Time time,
                                                   const FrameSources& sources, bool draws_pointer) const;
  // A camera clip's person mask, placed and cropped like its `width` × `height` picture.
  std::optional<image::Image> source_matte(std::string_view clip_id, const image::Image& matte, Time time, double width,
                                           double height) const;
  // The picture of a clip that shows no video frames: a still or its graphics.
  std::optional<image::Image> visual_picture(const SceneClip& clip, Time time, const FrameSources& sources) const;
  // The part of a `width` × `height` picture that the crop keeps, moved to the origin; none when it keeps nothing.
  static std::optional<image::Image> crop_kept(const image::Image& picture, const Crop& crop, double width,
                                               double height);
  image::Image camera_moved(const image::Image& picture, const render::LayerRef& layer, const SceneClip& clip,
                            Time time, const FrameSources& sources, bool is_matte) const;
  // The part of the picture a clip's camera move shows at a time (fractions, origin top-left); none without a move.
  std::optional<Rect> camera_window_at(const SceneClip& clip, Time time) const;
  // The camera windows across the frame's shutter, when motion blur is on and the move is fast enough.
  std::optional<std::vector<Rect>> camera_blur_windows(const SceneClip& clip, Time time) const;
  // The picture zoomed so that `window` (fractions, origin top-left) fills its extent, blurred across
  // `blur_windows` when there are at least two.
  static image::Image windowed(const image::Image& picture, const Rect& window,
                               const std::optional<std::vector<Rect>>& blur_windows);
  image::Image matte_mask(const image::Image& matte, const Cutout& cutout, double width, double height,
                          double scale) const;
  image::Image cutout(const image::Image& picture, const image::Image& matte, const Cutout& cutout, double width,
                      double height, double scale) const;
  // The picture kept where the person mask is white.
  static image::Image masked(const image::Image& picture, const image::Image& mask);
  // A clip's person matte, upright and moved with its picture; none without a matte row or frame.
  std::optional<image::Image> placed_matte(const render::LayerRef& layer, const SceneClip& clip, Time time,
                                           const FrameSources& sources) const;
  // The person mask of a clip's `width` × `height` picture by its cut-out settings (the defaults without them),
  // shared by the spotlight and the cut-out.
  std::optional<image::Image> subject_mask(const render::LayerRef& layer, const SceneClip& clip,
                                           const VideoProperties& video, Time time, const FrameSources& sources,
                                           double width, double height, double scale) const;
  static image::Image spotlit(const image::Image& picture, const std::optional<image::Image>& mask,
                              const VideoProperties& video, double scale);
  std::optional<image::Image> pointer_overlay(const SceneClip& clip, Time time, bool show_pointer, bool show_ripples,
                                              double width, double height) const;
  image::Image pointed(const image::Image& picture, const SceneClip& clip, Time time, bool show_pointer,
                       bool show_ripples, double width, double height) const;
  // Motion blur of a look pane: the windows (fractions) its picture passes through during the shutter, the
  // picture it shows (blurred when the window moves, the pointer drawn sharp over it) and a clip's pointer alone,
  // in its cropped picture's space. `fill` is the screen pane's fill window.
  std::optional<std::vector<Rect>> blur_windows_pane(const PaneDraw& pane, const std::optional<Rect>& fill,
                                                     Time time) const;
  image::Image pane_content(const image::Image& picture, const PaneDraw& pane,
                            const std::optional<image::Image>& pointer, const std::optional<Rect>& fill,
                            Time time) const;
  std::optional<image::Image> pointer_picture(const render::LayerRef& layer, const SceneClip& clip, Time time,
                                              const FrameSources& sources) const;
  // A ripple's base radius in the source picture's pixels: 21 pixels of a 1080-pixel-high canvas.
  double ripple_base_radius(const SceneClip& clip, double width, double height) const;

 private:
  // Without a look: every node in order onto black, through the depth sandwich when there are mattes.
  image::Image compose_plain(const std::vector<render::StackNode>& layers, Time time, const FrameSources& sources,
                             const std::optional<SubjectMattes>& mattes) const;
  // The first of the layers that can show over `below`: the topmost clip picture that covers the whole canvas,
  // opaque and drawn normally, without reading what lies under it, hides every layer under it; else the first.
  // The pictures it drew on the way that do not read what lies under them go into `kept` (one a layer), so that
  // none is asked for twice.
  std::size_t first_shown(const std::vector<render::StackNode>& layers, const image::Image& below, Time time,
                          const FrameSources& sources, std::vector<std::optional<image::Image>>& kept) const;
  // How a layer is drawn onto what lies under it.
  BlendMode blend_of(const render::StackNode& node) const;

  // A text clip's drawing and the placement and opacity it is drawn with.
  struct TextPicture {
    text::TextImage drawn;
    VideoProperties video;
    double opacity = 1;
  };

  std::optional<TextPicture> text_picture(const SceneClip& clip, VideoProperties video, bool live, Time time) const;
  std::optional<image::Image> layer_picture(const render::LayerRef& layer, const SceneClip& clip,
                                            const image::Image& below, Time time, const FrameSources& sources) const;
  std::optional<image::Image> glass_layer(const render::LayerRef& layer, const SceneClip& clip,
                                          const image::Image& below, Time time, const FrameSources& sources) const;
  std::optional<VideoProperties> video_at(const SceneClip& clip, Time time, bool* live) const;
  std::optional<image::Image> graphic_picture(const SceneClip& clip, Time time, const FrameSources& sources,
                                              std::optional<Rect>* glass_box) const;
  bool passes_depth(const SceneClip& clip, const graphics::SceneGraphic& graphic) const;
  // A media clip's source frame turned upright in the working colours; a still picture with its highlights.
  std::optional<image::Image> upright_frame(const render::LayerRef& layer, const SceneClip& clip, Time time,
                                            const FrameSources& sources) const;
  std::optional<image::Image> still_picture(const SceneClip& clip, Time time, const FrameSources& sources) const;
  // One graphic's frame without its glass part, or a stand-in once its cache entry is ready.
  std::optional<image::Image> graphic_contribution(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                                   Time time, const FrameSources& sources) const;
  // A built-in section card of that size; none for any other template.
  std::optional<image::Image> section_card(const GraphicContent& content, Time local_time, Time length, double width,
                                           double height) const;
  // Whether a pane's pointer waits until after the pane's motion blur.
  bool pointer_after_blur(const LookScene& look, LayoutSource source, Time time) const;
  // Effect sizes are given for a 1080-pixel canvas; this converts them to a `width` × `height` picture's pixels.
  double picture_effect_scale(double width, double height) const;
};

// The source time a clip reads at timeline time `time` before looping and the picture delay: its source start
// plus the elapsed time at its speed in whole 48 kHz samples; the source start alone for a freeze frame.
Time clip_unwrapped_source_time(const SceneClip& clip, Time time);
// The media's length a looping clip wraps its source time by; none when the clip doesn't loop (a freeze frame,
// a speed not above 0 or media of no known length).
std::optional<Time> clip_loop_length(const SceneClip& clip);
// The non-negative remainder of `time` by a positive `length`.
Time wrapped_source_time(Time time, Time length);
// The media's picture delay; zero without one.
Time clip_picture_delay(const SceneClip& clip);

// The source time a clip shows at timeline time `time`: quantised to whole 48 kHz samples, wrapped into the
// media for a looping clip, delayed by the media's picture delay, never negative.
Time clip_source_time(const SceneClip& clip, Time time);

}  // namespace corvelin
