// A frame inside the project's look: the backdrop, one picture per pane taken from the first layer that feeds
// it, the other layers under or over the panes by their order, and the person of the camera pane drawn again
// over the layers that sit behind them.

#include <algorithm>
#include <cmath>
#include <map>

#include "core/framing/zoom_track.h"
#include "media/image/filter.h"
#include "media/plan/clip_formats.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/compose/frame_sources.h"
#include "media/render/effects/effects.h"
#include "media/render/effects/transitions.h"
#include "media/render/geometry/layer_math.h"
#include "media/render/look/look_renderer.h"
#include "media/render/scene/scene_zooms.h"

namespace corvelin {

using image::Image;
using render::LayerRef;
using render::StackNode;

// Gives the one pane source shared by every clip of the node, or nothing, which makes the node a
// plain layer. A transition brings the clips of both sides, so one from a camera track to a screen
// track feeds no pane.
std::optional<LayoutSource> FrameComposer::look_source(const StackNode& node, const LookScene& look) const {
  std::optional<LayoutSource> common;
  const std::vector<LayerRef> stacked = node.layers();
  for (const LayerRef& ref : stacked) {
    const SceneClip* clip = scene->clip(ref.clip_id);
    if (clip == nullptr) return std::nullopt;
    // A clip framed for the format being drawn (the short's camera filling the portrait frame) keeps that
    // framing: the look's pane would fit the picture into its box and drop the framing.
    if (clip_formats::is_framed_in_format(clip->clip, scene->format)) return std::nullopt;
    const auto track = look.sources.find(clip->track_index);
    if (track == look.sources.end()) return std::nullopt;
    const auto& content = clip->clip.content.value;
    // Media feeds whatever source its track is mapped to, but a graphic feeds only the visual
    // pane. On a camera or screen track it stays a plain layer.
    const bool feeds = std::holds_alternative<MediaContent>(content) ||
                       (std::holds_alternative<GraphicContent>(content) && track->second == LayoutSource::visual);
    if (!feeds || (common && *common != track->second)) return std::nullopt;
    common = track->second;
  }
  return common;
}

// Draws from back to front: backdrop, background layers, early plain layers, panes, layers behind
// the person, the person again, and last the plain layers that came after a pane. Pane pictures
// are gathered before any pane is drawn, because the plan needs their aspect ratios.
Image FrameComposer::compose_look(const LookScene& look, const std::vector<StackNode>& layers, Time time,
                                  const FrameSources& sources, const std::optional<SubjectMattes>& mattes) const {
  const double W = scene->canvas_width;
  const double H = scene->canvas_height;
  const Rect canvas_rect = scene->canvas();
  Image canvas = look_renderer::backdrop(look.canvas.backdrop, scene->folder.get(), W, H);

  // Every layer that feeds no shown pane is a plain layer, drawn as without a look.
  const bool shows_visual = LookScene::shows_visual(look, time);
  std::vector<std::optional<LayoutSource>> pane_of(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const std::optional<LayoutSource> source = look_source(layers[i], look);
    // While the visual pane is not shown, its layers keep an empty entry here and are drawn as
    // plain layers, so they do not vanish.
    if (source && (*source != LayoutSource::visual || shows_visual)) pane_of[i] = source;
  }
  // Works on a copy, so the composer itself keeps its depth. The same plain layers are offered to
  // draw_onto once per depth, and this setting is what tells the passes apart.
  const auto at_depth = [this](Depth depth) {
    FrameComposer pass = *this;
    pass.depth = depth;
    return pass;
  };
  const auto draw_plain = [&](const FrameComposer& composer, std::size_t i) {
    // No image means that the layer adds nothing, and the canvas stays as it was.
    if (std::optional<Image> drawn = composer.draw_onto(layers[i], canvas, time, sources)) canvas = std::move(*drawn);
  };
  const auto draw_all_plain = [&](const FrameComposer& composer) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
      if (!pane_of[i]) draw_plain(composer, i);
    }
  };

  if (mattes && mattes->background) draw_all_plain(at_depth(Depth::background));
  // Without mattes there are no separate depth passes, so the composer is used with the depth it
  // already has.
  const FrameComposer front = mattes ? at_depth(Depth::front) : *this;

  std::map<LayoutSource, SourcePicture> pictures;
  std::map<LayoutSource, Image> pointers;
  std::optional<Image> subject_matte;
  std::vector<std::size_t> later;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (!pane_of[i]) {
      // Plain layers go under the panes until a pane has a picture, then wait in later. For A,
      // camera, B, A is drawn now and B after the panes. If the camera gives no picture, B is
      // drawn now too.
      if (pictures.empty()) {
        draw_plain(front, i);
      } else {
        later.push_back(i);
      }
      continue;
    }
    const LayoutSource source = *pane_of[i];
    // The first layer that yields a picture wins the pane; further layers of the same source are
    // dropped, not drawn as plain ones. One that yielded nothing leaves the pane open for the
    // next.
    if (pictures.contains(source)) continue;
    // Null for a transition, which therefore gets neither a separate pointer nor a matte in this
    // loop.
    const auto* clip_layer = std::get_if<StackNode::Layer>(&layers[i].value);
    const bool separate_pointer = clip_layer != nullptr && pointer_after_blur(look, source, time);

    std::optional<SourcePicture> picture;
    const Image* matte = nullptr;
    if (clip_layer != nullptr && source == LayoutSource::camera && mattes) {
      const auto found = mattes->mattes.find(clip_layer->ref.clip_id);
      if (found != mattes->mattes.end()) matte = &found->second;
    }
    if (matte != nullptr) {
      // The sized variant is needed because the matte has to be scaled to the picture's size
      // before cropping, which the cropped image no longer tells.
      std::optional<SizedPicture> sized = source_picture_sized(clip_layer->ref, time, sources, !separate_pointer);
      if (!sized) continue;
      // This may come back empty, for instance when the crop keeps nothing. The person is then not
      // drawn again, and the camera pane is drawn as usual.
      subject_matte = source_matte(clip_layer->ref.clip_id, *matte, time, sized->width, sized->height);
      picture = SourcePicture{std::move(sized->image), sized->opacity};
    } else {
      picture = source_picture(layers[i], time, sources, !separate_pointer);
      if (!picture) continue;
    }
    pictures.emplace(source, std::move(*picture));
    if (separate_pointer) {
      // The clip can be dereferenced below: a picture was obtained for this layer, and
      // source_picture_sized gives none for an unknown clip.
      const SceneClip* clip = scene->clip(clip_layer->ref.clip_id);
      std::optional<Image> pointer = pointer_picture(clip_layer->ref, *clip, time, sources);
      if (pointer) {
        pointers.insert_or_assign(source, std::move(*pointer));
      } else {
        pointers.erase(source);
      }
    }
  }

  SourceAspects available;
  for (const auto& [source, picture] : pictures) {
    const Rect e = picture.image.extent();
    // A picture without height has no aspect ratio, and dividing by zero would hand the plan an
    // infinite one. It is left out of the available sources instead.
    if (e.height > 0) available[source] = e.width / e.height;
  }
  static const SceneZooms kNoZooms;
  const LookPlan plan = LookScene::plan(look, time, available, scene->zooms ? *scene->zooms : kNoZooms, W, H);

  const auto pointer_of = [&](LayoutSource source) -> std::optional<Image> {
    const auto found = pointers.find(source);
    if (found == pointers.end()) return std::nullopt;
    return found->second;
  };
  // With a background the layers behind the person replace the camera's own surroundings.
  const bool camera_left_out = mattes && mattes->background && subject_matte;
  // Each pane is drawn over the result of the ones before it, so the order of the list is the
  // stacking order. A pane without a picture is skipped and shows what lies under it.
  const auto draw_panes = [&](const std::vector<PaneDraw>& panes, Image under) {
    for (const PaneDraw& pane : panes) {
      const LayoutSource source = pane.placement.source;
      if (camera_left_out && source == LayoutSource::camera) continue;
      const auto picture = pictures.find(source);
      if (picture == pictures.end()) continue;
      const std::optional<Rect> fill = source == LayoutSource::screen ? plan.geometry.fill : std::nullopt;
      const Image content = pane_content(picture->second.image, pane, pointer_of(source), fill, time);
      under = look_renderer::draw(pane.placement, content, under, plan.geometry, picture->second.opacity);
    }
    return under;
  };
  // Both arrangements are drawn over the same image and then mixed, so a change of layout
  // dissolves as a whole. The person's pass below uses it too, which keeps the cutout in step with
  // its pane during the change.
  const auto cross_faded = [&](const auto& drawing, const Image& under) {
    const Image drawn = drawing(plan.panes, under);
    if (!plan.next_panes) return drawn;
    return transition_renderer::dissolve(drawn, drawing(*plan.next_panes, under), canvas_rect, plan.mix);
  };
  canvas = cross_faded(draw_panes, canvas).cropped(canvas_rect);

  // These layers have to come after the panes, to cover the camera, and before the person is
  // drawn, who would otherwise be hidden by them.
  if (mattes) draw_all_plain(at_depth(Depth::behindSubject));

  if (subject_matte) {
    const auto camera = pictures.find(LayoutSource::camera);
    const auto draw_subject = [&](const std::vector<PaneDraw>& panes, Image subject) {
      if (camera == pictures.end()) return subject;
      const std::optional<Image> pointer = pointer_of(LayoutSource::camera);
      const Image clear = Image::color(RGBA{0, 0, 0, 0});
      for (const PaneDraw& pane : panes) {
        if (pane.placement.source != LayoutSource::camera) continue;
        // The camera content and its matte go through the same pane and geometry, so they line up.
        // The pointer is left out of the matte, so it is repeated only where it lies on the
        // person.
        const Image content = pane_content(camera->second.image, pane, pointer, std::nullopt, time);
        const Image drawn = look_renderer::draw(pane.placement, content, clear, plan.geometry, camera->second.opacity);
        const Image mask = look_renderer::draw_mask(
            pane.placement, pane_content(*subject_matte, pane, std::nullopt, std::nullopt, time), plan.geometry);
        // The camera pane is kept where the mask is set and becomes transparent elsewhere, so the
        // layers behind the person stay visible around them.
        subject = drawn.filter(image::Filter{image::Filter::BlendWithMask{clear, mask}})
                      .cropped(canvas_rect)
                      .composited_over(subject);
      }
      return subject;
    };
    const Image subject = cross_faded(draw_subject, Image::color(RGBA{0, 0, 0, 0})).cropped(canvas_rect);
    canvas = subject.composited_over(canvas);
  }

  // Waiting layers use the front depth like the early ones; those meant for other depths had their
  // turn in the passes above.
  for (const std::size_t i : later) draw_plain(front, i);
  return canvas.cropped(canvas_rect);
}

// Tells whether the pointer of a source must be left out of its picture and handed to the pane
// separately. It takes motion blur and pointer clips, plus either an active zoom aimed at this
// source or a screen that fills. A zoom on the camera alone does not separate the screen's
// pointer.
bool FrameComposer::pointer_after_blur(const LookScene& look, LayoutSource source, Time time) const {
  if (!(scene->motion_blur > 0) || scene->pointers.clips.empty()) return false;
  if (scene->zooms && scene->zooms->zooms) {
    const std::optional<ZoomState> zoom = track_zoom(*scene->zooms->zooms, time);
    if (zoom && zoom->target == source && zoom->amount > 0) return true;
  }
  return source == LayoutSource::screen && look.fills;
}

// Gives a single clip its finished picture, and a transition the mix of its two sides, calling
// itself for each side because a side may be a transition too.
std::optional<SourcePicture> FrameComposer::source_picture(const StackNode& node, Time time,
                                                           const FrameSources& sources, bool draws_pointer) const {
  if (const auto* clip_layer = std::get_if<StackNode::Layer>(&node.value)) {
    std::optional<SizedPicture> sized = source_picture_sized(clip_layer->ref, time, sources, draws_pointer);
    if (!sized) return std::nullopt;
    return SourcePicture{std::move(sized->image), sized->opacity};
  }
  const auto& transition = std::get<StackNode::Transition>(node.value);
  const auto side = [&](const std::shared_ptr<const StackNode>& child) -> std::optional<SourcePicture> {
    if (!child) return std::nullopt;
    // Sides draw their own pointer, since compose_look supplies no separate one for a transition.
    return source_picture(*child, time, sources, true);
  };
  const std::optional<SourcePicture> from = side(transition.from);
  const std::optional<SourcePicture> to = side(transition.to);
  if (!from && !to) return std::nullopt;
  const Rect size = (to ? to->image : from->image).extent();
  const double w = size.width;
  const double h = size.height;
  // Both sides meet at the incoming side's size; a side without a size takes part as missing.
  const auto fitted = [&](const std::optional<SourcePicture>& picture) -> std::optional<Image> {
    if (!picture) return std::nullopt;
    const Rect e = picture->image.extent();
    if (!(e.width > 0) || !(e.height > 0)) return std::nullopt;
    // Each side is stretched to the common size, so 1280 × 720 meeting 1920 × 1080 is scaled by
    // 1.5. Opacity is applied here per side, which is why the mix is returned with opacity 1.
    return picture->image.transform(image::Affine{w / e.width, 0, 0, h / e.height, 0, 0})
        .vantle_opacity(picture->opacity);
  };
  const Image mixed =
      transition_renderer::render(transition.ref, fitted(from), fitted(to), time, scene->frame_duration, w, h);
  return SourcePicture{mixed.cropped(Rect{0, 0, w, h}), 1};
}

double FrameComposer::picture_effect_scale(double width, double height) const {
  const double W = scene->canvas_width;
  const double H = scene->canvas_height;
  return std::max(std::min(W, H), 1.0) / 1080 / std::min(H / height, W / width);
}

// Prepares one clip's picture for a pane. The order matters: effects come before the pointer, so
// they do not alter it, and the crop comes last, so it cuts the pointer too.
std::optional<SizedPicture> FrameComposer::source_picture_sized(const LayerRef& layer, Time time,
                                                                const FrameSources& sources, bool draws_pointer) const {
  const SceneClip* clip = scene->clip(layer.clip_id);
  if (clip == nullptr) return std::nullopt;
  const std::optional<VideoProperties> video = video_at(*clip, time, nullptr);
  if (!video || !(video->opacity > 0)) return std::nullopt;
  std::optional<Image> picture =
      layer.lane ? upright_frame(layer, *clip, time, sources) : visual_picture(*clip, time, sources);
  if (!picture) return std::nullopt;
  Image moved = camera_moved(*picture, layer, *clip, time, sources, false);
  const double w = moved.extent().width;
  const double h = moved.extent().height;
  // The size is taken after the camera move and checked here because the effect scale divides by
  // it.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;

  const double k = picture_effect_scale(w, h);
  std::vector<Effect> effects = media_look(*clip);
  // The media's own look is applied before the clip's effects, so the clip's effects work on the
  // already graded picture.
  effects.insert(effects.end(), video->effects.begin(), video->effects.end());
  moved = effect_renderer::apply(effects, moved, EffectContext{scene->registry.get(), scene->folder.get(), k});
  if (video->spotlight) moved = spotlit(moved, subject_mask(layer, *clip, *video, time, sources, w, h, k), *video, k);
  moved = pointed(moved, *clip, time, draws_pointer, true, w, h);
  std::optional<Image> kept = crop_kept(moved, video->crop, w, h);
  if (!kept) return std::nullopt;
  // Width and height are those before the crop, as source_matte expects. Opacity is passed on and
  // not applied, leaving that to whoever draws the picture.
  return SizedPicture{std::move(*kept), video->opacity, w, h};
}

std::optional<Image> FrameComposer::source_matte(std::string_view clip_id, const Image& matte, Time time, double width,
                                                 double height) const {
  const SceneClip* clip = scene->clip(clip_id);
  if (clip == nullptr) return std::nullopt;
  const std::optional<VideoProperties> video = video_at(*clip, time, nullptr);
  if (!video) return std::nullopt;
  const Cutout cut = video->cutout && video->cutout->enabled ? *video->cutout : Cutout{};
  // The matte takes the same size, effect scale and crop as the picture from source_picture_sized.
  // A difference in any of them would shift the cutout against the person.
  return crop_kept(matte_mask(matte, cut, width, height, picture_effect_scale(width, height)), video->crop, width,
                   height);
}

// Serves layers without a source row: stills and graphics. Other kinds of clip, such as solids,
// give no picture for a pane.
std::optional<Image> FrameComposer::visual_picture(const SceneClip& clip, Time time,
                                                   const FrameSources& sources) const {
  switch (clip.clip.content.kind()) {
    case ClipContent::Kind::media: return still_picture(clip, time, sources);
    case ClipContent::Kind::graphic: {
      std::optional<Image> stacked;
      for (const graphics::SceneGraphic* graphic : clip.all_graphics()) {
        if (std::optional<Image> drawn = graphic_contribution(clip, *graphic, time, sources)) {
          // Graphics are stacked in list order, later ones over earlier ones. One without a frame
          // is passed over, and the section card is used only if none of them drew anything.
          stacked = stacked ? drawn->composited_over(*stacked) : std::move(*drawn);
        }
      }
      if (stacked) return stacked;
      // A section card is drawn at the size of the pane that shows it.
      double width = scene->canvas_width;
      double height = scene->canvas_height;
      if (const std::optional<LookScene> look = scene->look_in_force()) {
        std::tie(width, height) = LookScene::visual_size(*look, clip.clip, width, height);
      }
      if (!(width >= 2) || !(height >= 2)) return std::nullopt;
      // The card runs on the clip's own clock: for a clip starting at 10 s, timeline time 12 s is
      // passed as 2 s.
      return section_card(*clip.clip.content.as_graphic(), time - clip.clip.start, clip.clip.duration, width, height);
    }
    default: return std::nullopt;
  }
}

std::optional<Image> FrameComposer::crop_kept(const Image& picture, const Crop& crop, double width, double height) {
  if (crop.left == 0 && crop.top == 0 && crop.right == 0 && crop.bottom == 0) return picture;
  const Rect kept = layer_math::crop_rect(crop, width, height);
  if (!(kept.width > 0) || !(kept.height > 0)) return std::nullopt;
  // The crop rectangle counts y from the top and the image from the bottom, so y is flipped. In a
  // 1080-high picture, cropping a quarter off the bottom keeps y = 0, height 810, which becomes
  // 1080 − 0 − 810 = 270.
  const Rect shown{kept.x, height - kept.y - kept.height, kept.width, kept.height};
  // Moving the kept part back to the origin lets callers treat its extent as a picture of its own,
  // starting at zero.
  return picture.cropped(shown).transform(image::Affine{1, 0, 0, 1, -shown.x, -shown.y});
}

}  // namespace corvelin
