/*
 * Turns a stack of planned layers at one time into a single canvas image. compose gathers the
 * person mattes, hands the stack to the look or to compose_plain, then applies the scene's fade
 * and crops. In the plain path each node goes through draw_onto and render, and the result becomes
 * the `below` of the next node, so layer order decides what shows. Depth passes are copies of the
 * composer that differ in `depth` and draw into the same running image. compose_source and placed
 * are separate entries, for one graded source picture and for hit-testing, and the free time
 * functions turn timeline time into source time.
 */
#include "media/render/compose/frame_composer.h"

#include <algorithm>
#include <cmath>

#include "core/colour/rgba.h"
#include "core/framing/zoom_track.h"
#include "core/model/clip_depths.h"
#include "core/model/tri_state.h"
#include "core/numeric/saturating.h"
#include "media/image/holds.h"
#include "media/image/opaque_cover.h"
#include "media/plan/clip_formats.h"
#include "media/plan/planner_stages.h"
#include "media/plan/template_drawers.h"
#include "media/render/colour/source_colour.h"
#include "media/render/compose/frame_sources.h"
#include "media/render/decode/still_images.h"
#include "media/render/effects/effects.h"
#include "media/render/effects/transitions.h"
#include "media/render/geometry/layer_math.h"
#include "media/render/geometry/zoom_resolver.h"
#include "media/render/scene/live_overrides.h"
#include "media/text/resolved_text.h"
#include "media/text/text_animation.h"

namespace corvelin {

using image::Image;
using render::LayerRef;
using render::StackNode;

namespace {

// A media clip whose item is unknown has a null `media` and does not count as a camera, so it gets
// no subject handling.
bool is_camera_media(const SceneClip& clip) {
  return clip.clip.content.as_media() != nullptr && clip.media && clip.media->role == MediaRole::camera;
}

Image translated(const Image& picture, double dx, double dy) {
  return picture.transform(image::Affine{1, 0, 0, 1, dx, dy});
}

}  // namespace

// For a clip that starts at 10 s, reads from 4 s and runs at speed 2, timeline time 13 s gives 4 +
// 3 × 2 = 10 s. The result is neither wrapped nor clamped here; clip_source_time does both.
Time clip_unwrapped_source_time(const SceneClip& scene_clip, Time time) {
  const Clip& clip = scene_clip.clip;
  if (clip.freezeFrame) return clip.sourceStart;
  return clip.sourceStart + render::render_planner::media_time(time - clip.start, clip.speed);
}

std::optional<Time> clip_loop_length(const SceneClip& scene_clip) {
  const Clip& clip = scene_clip.clip;
  // Written as !(speed > 0) so that a NaN speed is refused as well as zero and negative ones.
  if (!flag_or(clip.loop, false) || clip.freezeFrame || !(clip.speed > 0)) return std::nullopt;
  // Lengths of zero or less are refused because wrapped_source_time divides by this value.
  if (!scene_clip.media || !scene_clip.media->duration || scene_clip.media->duration->flicks <= 0) return std::nullopt;
  return scene_clip.media->duration;
}

Time wrapped_source_time(Time time, Time length) {
  // C++'s % keeps the sign of the dividend, so a negative remainder is moved up by one length:
  // with length 10, 23 gives 3 and -3 gives 7.
  const std::int64_t rest = time.flicks % length.flicks;
  return Time{rest < 0 ? rest + length.flicks : rest};
}

Time clip_picture_delay(const SceneClip& scene_clip) {
  return scene_clip.media && scene_clip.media->pictureDelay ? *scene_clip.media->pictureDelay : Time{};
}

Time clip_source_time(const SceneClip& scene_clip, Time time) {
  Time s = clip_unwrapped_source_time(scene_clip, time);
  // Wrapping comes before the delay, and the sum is not wrapped again: with a 10 s loop and a 0.5
  // s delay, 9.8 s becomes 10.3 s, not 0.3 s.
  if (const std::optional<Time> length = clip_loop_length(scene_clip)) s = wrapped_source_time(s, *length);
  return std::max(s + clip_picture_delay(scene_clip), Time{});
}

FrameComposer FrameComposer::for_frames(std::shared_ptr<const RenderScene> scene, bool checks_damage) {
  FrameComposer composer;
  composer.scene = std::move(scene);
  composer.checks_damage = checks_damage;
  return composer;
}

FrameComposer FrameComposer::for_stand_ins(std::shared_ptr<const RenderScene> scene) {
  FrameComposer composer = for_frames(std::move(scene), false);
  composer.stand_ins = true;
  return composer;
}

FrameComposer FrameComposer::for_sources(std::shared_ptr<const RenderScene> scene) {
  return for_frames(std::move(scene), false);
}

Image FrameComposer::compose(const std::vector<StackNode>& layers, Time time, const FrameSources& sources) const {
  const Rect canvas = scene->canvas();
  std::optional<SubjectMattes> mattes;
  // A composer already narrowed to one depth or to the matte is a nested pass, so it builds no
  // sandwich of its own.
  if (!depth && !matte) mattes = sandwich(layers, time, sources);

  const std::optional<LookScene> look = scene->look_in_force();

  Image image;
  if (look) {
    if (mattes) {
      // Under a look, a matte stays only if its clip is known, is not framed in the format and
      // sits on a track that feeds the camera pane.
      std::erase_if(mattes->mattes, [&](const auto& entry) {
        const SceneClip* clip = scene->clip(entry.first);
        if (clip == nullptr || clip_formats::is_framed_in_format(clip->clip, scene->format)) return true;
        const auto source = look->sources.find(clip->track_index);
        return source == look->sources.end() || source->second != LayoutSource::camera;
      });
      // An empty set becomes none, which also drops its `background` flag, so compose_look sees a
      // frame without mattes.
      if (mattes->mattes.empty()) mattes.reset();
    }
    image = compose_look(*look, layers, time, sources, mattes);
  } else {
    image = compose_plain(layers, time, sources, mattes);
  }

  if (scene->fade) {
    const double level = scene->fade->level(time, scene->duration);
    // A level of 0.25 keeps a quarter of each colour value. Levels below 0 are clamped to black,
    // and a level of 1 or more adds no step to the image.
    if (level < 1) image = image.kernel(image::Op::scale_rgb, {image::Vec4{static_cast<float>(std::max(level, 0.0))}});
  }
  return image.cropped(canvas);
}

Image FrameComposer::compose_plain(const std::vector<StackNode>& layers, Time time, const FrameSources& sources,
                                   const std::optional<SubjectMattes>& mattes) const {
  Image image = Image::color(RGBA{0, 0, 0, 1}).cropped(scene->canvas());
  const std::size_t n = layers.size();
  // subject[i] marks a layer whose person is drawn separately: a camera clip with a matte lane and
  // an entry in the mattes. Transitions are not marked, even when a side shows a camera clip.
  std::vector<bool> subject(n, false);
  if (mattes) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto* node = std::get_if<StackNode::Layer>(&layers[i].value);
      if (node == nullptr || !node->ref.matte_lane) continue;
      const SceneClip* clip = scene->clip(node->ref.clip_id);
      subject[i] = clip != nullptr && is_camera_media(*clip) && mattes->mattes.contains(node->ref.clip_id);
    }
  }
  // `image` is captured by reference, so successive passes build on one another although each may
  // use a different composer. A node that draws nothing leaves it unchanged.
  const auto draw = [&](const FrameComposer& composer, std::size_t from, std::size_t to, bool skip_subjects) {
    for (std::size_t i = from; i < to; ++i) {
      if (skip_subjects && subject[i]) continue;
      if (std::optional<Image> drawn = composer.draw_onto(layers[i], image, time, sources)) image = std::move(*drawn);
    }
  };
  if (!mattes && leaves_out_covered) {
    std::vector<std::optional<Image>> kept(n);
    for (std::size_t i = first_shown(layers, image, time, sources, kept); i < n; ++i) {
      // first_shown has already rendered this picture and found that it does not read what lies
      // below, so it only needs blending; rendering it again would ask the sources twice.
      if (kept[i]) {
        image = kept[i]->blended_over(image, blend_of(layers[i]));
      } else if (std::optional<Image> drawn = draw_onto(layers[i], image, time, sources)) {
        image = std::move(*drawn);
      }
    }
    return image;
  }
  if (!mattes) {
    draw(*this, 0, n, false);
    return image;
  }

  // `split` ends up just past the topmost subject, and is 1 when there is none and the stack is
  // not empty. With five layers and subjects at 1 and 3 it is 4: layers 0 to 3 belong to the front
  // pass under the person, layer 4 to the one over it.
  std::size_t split = std::min<std::size_t>(n, 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (subject[i]) split = i + 1;
  }
  FrameComposer pass = *this;
  if (mattes->background) {
    pass.depth = Depth::background;
    draw(pass, 0, n, true);
  }
  // Without a background the camera picture draws whole; with one, the background replaces the camera's own.
  pass.depth = Depth::front;
  draw(pass, 0, split, mattes->background);
  // This pass covers the whole stack, not just the part below `split`, so content meant for behind
  // the person gets there from higher layers too. It has to come after the camera picture and
  // before the person is laid back on.
  pass.depth = Depth::behindSubject;
  draw(pass, 0, n, true);
  for (std::size_t i = 0; i < n; ++i) {
    if (!subject[i]) continue;
    const LayerRef& ref = std::get<StackNode::Layer>(layers[i].value).ref;
    // The entry must exist, since subject[i] was set only for clips found in the mattes.
    const auto found = mattes->mattes.find(ref.clip_id);
    if (std::optional<Image> person = subject_layer(ref, found->second, image, time, sources)) {
      image = person->composited_over(image);
    }
  }
  // What lies above the topmost subject is drawn last, so its front content covers the person as
  // it covers the camera picture.
  pass.depth = Depth::front;
  draw(pass, split, n, false);
  return image;
}

std::size_t FrameComposer::first_shown(const std::vector<StackNode>& layers, const Image& below, Time time,
                                       const FrameSources& sources, std::vector<std::optional<Image>>& kept) const {
  // Walks from the top down to index 1; with four layers it looks at 3, 2 and 1. Layer 0 needs no
  // test because 0 is the answer when nothing above it covers. An empty stack fails the test at
  // once.
  for (std::size_t i = layers.size(); i-- > 1;) {
    // Only a clip's own picture is looked at: a transition mixes two, and a title or a graphic is drawn again
    // for nothing when it covers nothing.
    const auto* node = std::get_if<StackNode::Layer>(&layers[i].value);
    const SceneClip* clip = node != nullptr ? scene->clip(node->ref.clip_id) : nullptr;
    if (clip == nullptr || clip->clip.content.as_media() == nullptr || blend_of(layers[i]) != BlendMode::normal)
      continue;
    std::optional<Image> drawn = render(layers[i], below, time, sources);
    // A picture that does not read what lies under it is the same over anything: it is kept to be laid on.
    if (!drawn || image::holds(*drawn, below)) continue;
    // Worked out before the move, which leaves `drawn` without its picture.
    const bool covers = image::opaque_within(*drawn, scene->canvas());
    kept[i] = std::move(drawn);
    if (covers) return i;
  }
  return 0;
}

// Only a clip's own picture uses the clip's blend mode. Transitions, matte passes and single glass
// draws blend normally. A live override comes before the stored setting, so an edit in progress
// shows at once.
BlendMode FrameComposer::blend_of(const StackNode& node) const {
  const auto* clip_layer = std::get_if<StackNode::Layer>(&node.value);
  if (clip_layer == nullptr || matte || std::holds_alternative<GlassDraw::Single>(glass.value))
    return BlendMode::normal;
  if (scene->live) {
    if (std::optional<VideoProperties> live = scene->live->video(clip_layer->ref.clip_id)) return live->blend;
  }
  if (const SceneClip* clip = scene->clip(clip_layer->ref.clip_id); clip != nullptr && clip->clip.video) {
    return clip->clip.video->blend;
  }
  return BlendMode::normal;
}

std::optional<Image> FrameComposer::render(const StackNode& node, const Image& below, Time time,
                                           const FrameSources& sources) const {
  if (const auto* clip_layer = std::get_if<StackNode::Layer>(&node.value)) {
    return layer(clip_layer->ref, below, time, sources);
  }
  const auto& transition = std::get<StackNode::Transition>(node.value);
  std::optional<Image> from;
  std::optional<Image> to;
  // Both sides see the same `below` and go through render, not draw_onto, so neither is blended
  // before the mix. A side that draws nothing is passed on as none, and the transition drops out
  // only when both are empty.
  if (transition.from) from = render(*transition.from, below, time, sources);
  if (transition.to) to = render(*transition.to, below, time, sources);
  if (!from && !to) return std::nullopt;
  return transition_renderer::render(transition.ref, from, to, time, scene->frame_duration, scene->canvas_width,
                                     scene->canvas_height);
}

std::optional<Image> FrameComposer::draw_onto(const StackNode& node, const Image& below, Time time,
                                              const FrameSources& sources) const {
  std::optional<Image> drawn = render(node, below, time, sources);
  if (!drawn) return std::nullopt;
  return drawn->blended_over(below, blend_of(node));
}

std::optional<Image> FrameComposer::frame(std::size_t row, const std::optional<av::SourceTrack>& track,
                                          const std::optional<TimeRange>& damaged, const SceneClip& clip, Time time,
                                          const FrameSources& sources) const {
  // Placeholders take whatever the source row holds, and a missing one is never decoded.
  if (stand_ins) return sources.frame(row);
  // The damaged range is compared with timeline time and excludes its end, while the leading
  // frames below are looked up by source time. Recovery is tried first in both cases; if it gives
  // nothing, the source's own picture is used.
  if (damaged && damaged->start <= time && time < damaged->end()) {
    if (std::optional<Image> r = recovered(track, clip, time)) return r;
  } else if (track && track->leading_frames && (checks_damage || !sources.is_streaming(row))) {
    if (track->leading_frames->range_at(clip_source_time(clip, time)) != nullptr) {
      if (std::optional<Image> r = recovered(track, clip, time)) return r;
    }
  }
  if (std::optional<Image> f = sources.frame(row)) return f;
  // A row that has failed leaves the layer out instead of being recovered; only a row that is
  // merely missing goes on to the decoder.
  if (sources.failed(row)) return std::nullopt;
  return recovered(track, clip, time);
}

std::optional<Image> FrameComposer::recovered(const std::optional<av::SourceTrack>& track, const SceneClip& clip,
                                              Time time) const {
  if (!track || !scene->decoder) return std::nullopt;
  std::optional<DecodedFrame> picture = scene->decoder->recovered(*track, clip_source_time(clip, time));
  if (!picture) return std::nullopt;
  return Image::decoded(std::move(*picture));
}

Image FrameComposer::oriented(const Image& picture, const image::Affine& orientation) {
  const Rect extent = picture.extent();
  if (!image::is_finite(extent)) return picture;
  Image upright = picture;
  // The turn is worked out from width and height alone, so the picture must start at the origin
  // first.
  if (extent.x != 0 || extent.y != 0) upright = translated(upright, -extent.x, -extent.y);
  if (image::is_identity(orientation)) return upright;
  const double w = extent.width;
  const double h = extent.height;
  const layer_math::Oriented turned = layer_math::orientation(orientation, w, h);
  upright = upright.transform(layer_math::core_image(turned.transform, h, turned.height));
  const Rect moved = upright.extent();
  if (!image::is_finite(moved)) return upright;
  // Rounded so that this last move is by whole pixels; a fraction left over from the turn stays in
  // the extent.
  return translated(upright, -std::round(moved.x), -std::round(moved.y));
}

std::vector<Depth> FrameComposer::depths(const SceneClip& clip) {
  // Camera pictures and adjustments sit at the front whatever clip_depths would say; a camera
  // clip's person is laid back on separately by compose_plain.
  if (is_camera_media(clip) || clip.clip.content.kind() == ClipContent::Kind::adjustment) return {Depth::front};
  return clip_depths(clip.clip);
}

std::optional<PaneZoom> FrameComposer::pane_zoom(const SceneClip& clip, const VideoProperties& video, Time time,
                                                 double width, double height) const {
  if (clip.clip.content.as_media() == nullptr || !clip.media || !scene->zooms || !scene->zooms->zooms) {
    return std::nullopt;
  }
  LayoutSource role;
  if (clip.media->role == MediaRole::camera) {
    role = LayoutSource::camera;
  } else if (clip.media->role == MediaRole::screen) {
    role = LayoutSource::screen;
  } else {
    return std::nullopt;
  }
  const std::optional<ZoomState> zoom = track_zoom(*scene->zooms->zooms, time);
  // The zoom must aim at this clip's own pane. Testing !(amount > 0) also turns away NaN.
  if (!zoom || zoom->target != role || !(zoom->amount > 0)) return std::nullopt;
  const ZoomState adjusted = SceneFollow::adjusted(scene->zooms->follow, *zoom, role, true, time.seconds());
  const Rect crop = layer_math::crop_rect(video.crop, width, height);
  if (!image::is_finite(crop) || crop.width == 0 || crop.height == 0) return std::nullopt;
  const Rect window = zoom_resolver::window(adjusted, crop, width, height);
  // A window as wide as the crop or wider magnifies nothing, so it counts as no zoom. Below that
  // the factor is above 1: a crop 1600 wide with a window 800 wide gives 2.
  if (window.width == 0 || std::isnan(window.width) || !(std::abs(window.width) < std::abs(crop.width))) {
    return std::nullopt;
  }
  return PaneZoom{window, zoom_resolver::pane_map(window, crop), std::abs(crop.width) / std::abs(window.width)};
}

std::optional<Rect> FrameComposer::placed(std::string_view clip_id, Time time) const {
  const SceneClip* scene_clip = scene->clip(clip_id);
  if (scene_clip == nullptr) return std::nullopt;
  const Clip& clip = scene_clip->clip;
  bool live = false;
  std::optional<VideoProperties> video = video_at(*scene_clip, time, &live);
  if (!video) return std::nullopt;
  const double W = scene->canvas_width;
  const double H = scene->canvas_height;

  double pw = 0;
  double ph = 0;
  bool fit = true;
  switch (clip.content.kind()) {
    case ClipContent::Kind::media: {
      const bool still_item = !scene_clip->media || scene_clip->media->kind == MediaKind::image;
      if (scene_clip->still && still_item) {
        const std::optional<Image> stand_in = StillImages::shared().stand_in(*scene_clip->still);
        if (!stand_in) return std::nullopt;
        pw = stand_in->extent().width;
        ph = stand_in->extent().height;
      } else if (scene_clip->media) {
        if (!scene_clip->media->width || !scene_clip->media->height) return std::nullopt;
        pw = static_cast<double>(*scene_clip->media->width);
        ph = static_cast<double>(*scene_clip->media->height);
        if (!image::is_identity(scene_clip->orientation)) {
          const layer_math::Oriented turned = layer_math::orientation(scene_clip->orientation, pw, ph);
          pw = turned.width;
          ph = turned.height;
        }
      } else {
        return std::nullopt;
      }
      break;
    }
    case ClipContent::Kind::text: {
      FrameComposer laying_out = *this;
      laying_out.stand_ins = true;
      std::optional<TextPicture> text = laying_out.text_picture(*scene_clip, *video, live, time);
      if (!text) return std::nullopt;
      pw = text->drawn.image.extent().width;
      ph = text->drawn.image.extent().height;
      video = std::move(text->video);
      fit = false;
      break;
    }
    case ClipContent::Kind::graphic: {
      const std::string& name = clip.content.as_graphic()->template_name;
      if (name != "sectionCard" && !graphics::draws_template(name)) return std::nullopt;
      pw = W;
      ph = H;
      break;
    }
    case ClipContent::Kind::solid:
      pw = W;
      ph = H;
      break;
    default: return std::nullopt;
  }
  // Also refuses NaN sizes, which fail every comparison.
  if (!(pw > 0) || !(ph > 0)) return std::nullopt;

  const Crop& crop = video->crop;
  Rect kept{0, 0, pw, ph};
  if (crop.left != 0 || crop.top != 0 || crop.right != 0 || crop.bottom != 0) {
    kept = layer_math::crop_rect(crop, pw, ph);
  }
  if (image::is_null(kept) || kept.width == 0 || kept.height == 0) return std::nullopt;
  // The placement is computed from the full picture size and then applied to the kept part, so a
  // crop trims the box without shifting or rescaling what remains.
  return image::applying(kept, layer_math::placement(video->transform, fit, pw, ph, W, H));
}

std::optional<SourceComposite> FrameComposer::compose_source(const std::vector<StackNode>& layers,
                                                             std::string_view media_id, Time time,
                                                             const FrameSources& sources) const {
  // Transitions are flattened into their clips, so a source shown only inside one can still be
  // chosen. The chosen `ref` points into this vector, which must stay unchanged while it is in
  // use.
  std::vector<LayerRef> flat;
  for (const StackNode& node : layers) {
    for (LayerRef& ref : node.layers()) flat.push_back(std::move(ref));
  }
  const auto chosen_where = [&](auto&& wanted) -> std::pair<const LayerRef*, const SceneClip*> {
    for (const LayerRef& ref : flat) {
      const SceneClip* clip = scene->clip(ref.clip_id);
      if (ref.lane && clip != nullptr && clip->media && wanted(*clip->media)) return {&ref, clip};
    }
    return {nullptr, nullptr};
  };
  // The first match in layer order wins. Only clips with a source lane qualify, which is why
  // *ref->lane can be read below without a check.
  auto [ref, clip] = chosen_where([&](const MediaItem& item) { return item.id == media_id; });
  if (ref == nullptr)
    std::tie(ref, clip) = chosen_where([](const MediaItem& item) { return item.role == MediaRole::camera; });
  if (ref == nullptr) return std::nullopt;

  std::optional<Image> picture = frame(*ref->lane, clip->picture_track, clip->picture_damage, *clip, time, sources);
  if (!picture) return std::nullopt;
  const Image upright = source_colour::converted(oriented(*picture, clip->orientation), clip->media->sourceEncoding);

  const double w = upright.extent().width;
  const double h = upright.extent().height;
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  // A grading view's picture holds at most 1920 pixels on its long side, 1920 × 1080 in area.
  const std::pair<double, double> shown = layer_math::viewer_size(w, h);
  const double sw = shown.first;
  const double sh = shown.second;
  const double ux = sw / w;
  const double uy = sh / h;

  std::vector<Effect> look =
      scene->live ? scene->live->look(*clip->media).value_or(clip->media->look) : clip->media->look;
  // Effects run on the full-size picture before it is scaled, so their scale is divided by `ux` to
  // make up for the later shrinking. For 3840 × 2160 shown at 1920 × 1080, `ux` is 0.5 and the
  // scale is 1080 / 1080 / 0.5 = 2: a 10-pixel effect covers 20 source pixels and 10 in the view.
  const EffectContext context{scene->registry.get(), scene->folder.get(), std::max(std::min(sw, sh), 1.0) / 1080 / ux};
  const Image graded = effect_renderer::apply(look, upright, context);

  const Rect size{0, 0, sw, sh};
  const Image black = Image::color(RGBA{0, 0, 0, 1}).cropped(size);
  // Both pictures take the same path, so graded and ungraded line up pixel for pixel; transparent
  // parts turn black.
  const auto fitted = [&](const Image& p) {
    return p.transform(image::Affine{ux, 0, 0, uy, 0, 0}, ux < 0.75).composited_over(black).cropped(size);
  };
  return SourceComposite{clip->media->id, fitted(graded), fitted(upright), sw, sh};
}

}  // namespace corvelin
