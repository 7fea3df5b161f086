// One clip of the plan as one layer on the canvas, through a fixed order of steps: keyed highlights, camera
// move, effects, spotlight, pointer, zoom window or crop, cut-out, rounded corners, border, placement, drop
// shadow, canvas crop, opacity, glow. Graphics with glass shapes take their own path.

#include <algorithm>
#include <cmath>

#include "core/colour/rgba.h"
#include "core/params/effect_registry.h"
#include "core/section_card/section_card_props.h"
#include "media/plan/clip_formats.h"
#include "media/render/colour/source_colour.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/compose/frame_sources.h"
#include "media/render/decode/still_images.h"
#include "media/render/effects/effects.h"
#include "media/render/effects/light.h"
#include "media/render/geometry/layer_math.h"
#include "media/render/geometry/motion_blur.h"
#include "media/render/graphics/glass.h"
#include "media/render/graphics/graphic_readiness.h"
#include "media/render/scene/live_overrides.h"
#include "media/render/section_card/built_in_graphics.h"
#include "media/text/resolved_text.h"
#include "media/text/text_animation.h"
#include "media/text/utf16_text.h"

namespace corvelin {

using graphics::SceneGraphic;
using image::Image;
using render::LayerRef;

namespace {

// Below this effective scale a layer is too small to draw.
constexpr double kSmallestScale = 1e-4;
// A text placed this close to a whole pixel is drawn without a glyph offset.
constexpr double kGlyphOffset = 0.001;

using Params = std::map<std::string, ParamValue>;

// A value stored under the key with another type counts as absent too, so a mistyped parameter
// falls back to the default instead of throwing.
double number_of(const Params& params, const std::string& key, double absent) {
  const auto found = params.find(key);
  if (found == params.end()) return absent;
  const double* number = std::get_if<double>(&found->second.value);
  return number != nullptr ? *number : absent;
}

RGBA colour_of(const Params& params, const std::string& key, RGBA absent) {
  const auto found = params.find(key);
  if (found == params.end()) return absent;
  const RGBA* colour = std::get_if<RGBA>(&found->second.value);
  return colour != nullptr ? *colour : absent;
}

bool bool_of(const Params& params, const std::string& key) {
  const auto found = params.find(key);
  if (found == params.end()) return false;
  const bool* flag = std::get_if<bool>(&found->second.value);
  return flag != nullptr && *flag;
}

std::vector<double> components(const RGBA& c) { return {c.r, c.g, c.b, c.a}; }

// Keeps a missing colour missing, so the text request can tell "no colour" from a transparent one.
std::optional<std::vector<double>> components(const std::optional<RGBA>& c) {
  if (!c) return std::nullopt;
  return components(*c);
}

// The UTF-16 length of the first `characters` code points of the text.
std::size_t utf16_prefix(const std::string& text, std::size_t characters) {
  // The renderer counts UTF-16 units while the reveal counts code points. For "a", an emoji
  // outside the basic plane and "b", the first two code points are 1 + 2 = 3 units.
  const std::u16string units = text::Utf16Text::create(text).units();
  std::size_t counted = 0;
  std::size_t i = 0;
  while (i < units.size() && counted < characters) {
    // A high surrogate counts as a pair only when a low surrogate follows. The bounds check comes
    // before the read of the next unit, and a lone surrogate advances by one.
    const bool pair = units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                      units[i + 1] < 0xE000;
    i += pair ? 2 : 1;
    ++counted;
  }
  return i;
}

// Counts the UTF-8 bytes that are not continuation bytes (10xxxxxx), so a two-byte letter counts
// once. The cast keeps the mask independent of whether char is signed.
std::size_t code_points(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A placeholder source of a graphic's pixel size.
Image placeholder(std::uint32_t width, std::uint32_t height, std::uint8_t layout) {
  return Image::source(image::SourcePixels{image::SourcePixels::Placeholder{layout}}, width, height);
}

// A graphic's frame without its glass part.
std::optional<Image> without_glass(const SceneClip& clip, const SceneGraphic& graphic, Time time,
                                   const FrameSources& sources) {
  // A frame that is glass as a whole is returned unsplit. Otherwise the first half of the split is
  // the part without glass, and the second half is the shape that graphic_picture uses.
  std::optional<Image> frame = sources.graphic(clip, graphic, time);
  if (!frame || !graphic.glass || graphic.glass->whole) return frame;
  return glass::split(*frame, graphic.width, graphic.height).first;
}

}  // namespace

// Depth filters graphics only when the clip has a graphics list and this composer draws one depth.
// In that case a graphic without a layer of its own is left out.
bool FrameComposer::passes_depth(const SceneClip& clip, const SceneGraphic& graphic) const {
  return clip.graphics.empty() || !depth || (graphic.layer && graphic.layer->second == *depth);
}

// Keyframes are resolved at the time since the clip's start. A live override then replaces the
// resolved properties as a whole rather than merging with them. The flag is only ever set to true,
// so the caller must start it at false.
std::optional<VideoProperties> FrameComposer::video_at(const SceneClip& clip, Time time, bool* live) const {
  std::optional<VideoProperties> video =
      clip_formats::resolved_video_in_format(clip.clip, time - clip.clip.start, scene->format);
  if (!video) return std::nullopt;
  if (scene->live) {
    if (std::optional<VideoProperties> overridden = scene->live->video(clip.clip.id)) {
      video = std::move(overridden);
      if (live != nullptr) *live = true;
    }
  }
  return video;
}

std::optional<Image> FrameComposer::layer(const LayerRef& layer, const Image& below, Time time,
                                          const FrameSources& sources) const {
  const SceneClip* scene_clip = scene->clip(layer.clip_id);
  // Key clips are no layers of their own: highlighted() draws them into the still picture that
  // lists them.
  if (scene_clip == nullptr || scene_clip->key) return std::nullopt;
  if (depth) {
    const std::vector<Depth> at = depths(*scene_clip);
    if (std::find(at.begin(), at.end(), *depth) == at.end()) return std::nullopt;
  }
  // Only a composer set to draw all glass takes the glass path. glass_layer calls this method
  // again on copies set to Only or Single, which fail this test and reach layer_picture, so the
  // recursion ends after one step.
  if (!matte && std::holds_alternative<GlassDraw::All>(glass.value) && !stand_ins &&
      scene_clip->clip.content.kind() == ClipContent::Kind::graphic) {
    for (const SceneGraphic* graphic : scene_clip->all_graphics()) {
      if (graphic->glass.has_value() && passes_depth(*scene_clip, *graphic)) {
        return glass_layer(layer, *scene_clip, below, time, sources);
      }
    }
  }
  return layer_picture(layer, *scene_clip, below, time, sources);
}

// Steps up to the border work in the picture's own pixels and those after placement in canvas
// pixels, so lengths are scaled by k before the transform and by R after it. A missing picture,
// zero opacity, an empty crop or a vanishing scale ends in no layer.
std::optional<Image> FrameComposer::layer_picture(const LayerRef& layer, const SceneClip& scene_clip,
                                                  const Image& below, Time time, const FrameSources& sources) const {
  const Clip& clip = scene_clip.clip;
  bool live = false;
  std::optional<VideoProperties> found = video_at(scene_clip, time, &live);
  if (!found) return std::nullopt;
  VideoProperties v = std::move(*found);
  // A camera move drives position and scale itself, from the stored transform.
  if (clip.video && clip.video->cameraMove) {
    // camera_moved already zooms by the keyframed scale. With the animated scale left in, a push
    // to 2 would end at 2 * 2 = 4.
    v.transform.position = clip.video->transform.position;
    v.transform.scale = clip.video->transform.scale;
  }
  const double W = scene->canvas_width;
  const double H = scene->canvas_height;
  const Rect canvas = scene->canvas();
  const double R = scene->reference_scale();
  const EffectRegistry* registry = scene->registry.get();
  double opacity = v.opacity;

  Image picture;
  bool fit = true;
  const bool media = clip.content.kind() == ClipContent::Kind::media;
  const bool is_text = clip.content.kind() == ClipContent::Kind::text;
  std::optional<Rect> glass_box;
  switch (clip.content.kind()) {
    case ClipContent::Kind::adjustment:
      // An adjustment has no picture of its own: its effects run on what lies below, and it
      // returns here without placement, border or glow.
      return effect_renderer::apply(v.effects, below, EffectContext{registry, scene->folder.get(), R})
          .cropped(canvas)
          .vantle_opacity(opacity);
    case ClipContent::Kind::media:
      if (layer.lane) {
        std::optional<Image> f = upright_frame(layer, scene_clip, time, sources);
        if (!f) return std::nullopt;
        picture = camera_moved(*f, layer, scene_clip, time, sources, false);
      } else {
        std::optional<Image> still = still_picture(scene_clip, time, sources);
        if (!still) return std::nullopt;
        picture = stand_ins ? *still : camera_moved(*still, layer, scene_clip, time, sources, false);
      }
      break;
    case ClipContent::Kind::text: {
      if (!live) {
        // A cached text layer is a finished frame on the canvas, so it skips all later steps,
        // placement and glow included. It is not used during a live edit, because it would not
        // show the edited values.
        if (std::optional<Image> cached = cached_layer(*scene, stand_ins, scene_clip, time, sources)) return cached;
      }
      std::optional<TextPicture> text = text_picture(scene_clip, v, live, time);
      if (!text) return std::nullopt;
      picture = std::move(text->drawn.image);
      // The text step hands back changed properties: the scale is divided by the size the glyphs
      // were drawn at, and the position holds the margin and the animation. Placement must use
      // these and must not fit the text to the canvas.
      v = std::move(text->video);
      opacity = text->opacity;
      fit = false;
      break;
    }
    case ClipContent::Kind::graphic: {
      std::optional<Image> drawn = graphic_picture(scene_clip, time, sources, &glass_box);
      if (!drawn) return std::nullopt;
      picture = std::move(*drawn);
      break;
    }
    // A plain colour has no finite extent, so without the crop the size check below would drop it.
    case ClipContent::Kind::solid: picture = Image::color(clip.content.as_solid()->color).cropped(canvas); break;
    default: return std::nullopt;
  }

  // Written as a negated comparison so that NaN is rejected as well. The size and scale checks
  // below do the same.
  if (!(opacity > 0)) return std::nullopt;
  const double pw = picture.extent().width;
  const double ph = picture.extent().height;
  if (!(pw > 0) || !(ph > 0) || !std::isfinite(pw) || !std::isfinite(ph)) return std::nullopt;

  const std::optional<PaneZoom> zoom = pane_zoom(scene_clip, v, time, pw, ph);
  // Fits the whole picture inside the canvas: 3840x2160 on 1920x1080 gives min(0.5, 0.5) = 0.5.
  // Text is already drawn at canvas size and keeps 1.
  const double f = fit ? std::min(H / ph, W / pw) : 1;
  const double e = f * v.transform.scale * (zoom ? zoom->factor : 1);
  if (!(e > kSmallestScale)) return std::nullopt;
  // Turns a style length into picture pixels. With R = 1 and e = 0.5, k is 2: a radius of 10
  // becomes 20 picture pixels, which the placement shrinks back to 10 on the canvas.
  const double k = R / e;

  const bool drawing_matte = matte && media;
  const bool single_glass = std::holds_alternative<GlassDraw::Single>(glass.value);
  const bool plain = drawing_matte || single_glass;
  if (drawing_matte) {
    const Cutout cut = v.cutout && v.cutout->enabled ? *v.cutout : Cutout{};
    // The mask replaces the picture but keeps its size, so crop, corners and placement below put
    // it exactly where the picture goes. Opacity is set to 1, so a half-faded clip still gives a
    // full matte, while one at zero has already returned.
    picture = matte_mask(*matte, cut, pw, ph, k);
    opacity = 1;
  }

  // The person's mask is fetched once for both the spotlight and the cut-out.
  const bool cuts_out = !matte && v.cutout && v.cutout->enabled && layer.matte_lane;
  std::optional<Image> subject;
  // Kept apart from the mask itself, since a placed matte with an empty extent still yields a
  // mask.
  bool subject_has_area = false;
  if ((!plain && media && v.spotlight) || cuts_out) {
    if (const std::optional<Image> placed = placed_matte(layer, scene_clip, time, sources)) {
      subject_has_area = placed->extent().width > 0 && placed->extent().height > 0;
      subject = matte_mask(*placed, v.cutout.value_or(Cutout{}), pw, ph, k);
    }
  }

  std::optional<std::vector<Rect>> blur_windows;
  if (!plain) {
    // The media's own look comes first and the clip's effects work on its result.
    std::vector<Effect> effects = media_look(scene_clip);
    effects.insert(effects.end(), v.effects.begin(), v.effects.end());
    picture = effect_renderer::apply(effects, picture, EffectContext{registry, scene->folder.get(), k});
    if (media) picture = spotlit(picture, subject, v, k);
    if (zoom && scene->motion_blur > 0) {
      const motion_blur::WindowAt window_at = [&](Time t) -> std::optional<Rect> {
        // Where the zoom has ended the window is the crop's.
        const std::optional<PaneZoom> at = pane_zoom(scene_clip, v, t, pw, ph);
        return at ? at->window : layer_math::crop_rect(v.crop, pw, ph);
      };
      // The window's size times e is its size on the canvas, so the blur is judged by movement as
      // the viewer sees it.
      blur_windows = motion_blur::windows(time, window_at, scene->frame_duration.seconds(), scene->motion_blur,
                                          std::abs(zoom->window.width) * e, std::abs(zoom->window.height) * e);
    }
    // The pointer goes into the picture now unless motion blur will move it.
    if (media) picture = pointed(picture, scene_clip, time, !blur_windows, true, pw, ph);
  }

  // Turns a rectangle measured from the top into image space, where y counts up. In a picture 1080
  // high, y = 100 with height 200 becomes 1080 - 300 = 780. Standardizing first handles negative
  // widths and heights.
  const auto image_space = [ph](const Rect& r) {
    const Rect s = image::standardized(r);
    return Rect{s.x, ph - (s.y + s.height), s.width, s.height};
  };
  if (zoom) {
    const Rect shown = image_space(zoom->window);
    if (blur_windows) {
      std::vector<Rect> windows;
      windows.reserve(blur_windows->size());
      for (const Rect& w : *blur_windows) windows.push_back(image_space(w));
      picture = motion_blur::render(picture, windows, shown, e);
      // pointed() was told to leave the moving pointer out when there are blur windows, so it is
      // laid over the blurred picture here and stays sharp. It is cropped to the window like the
      // picture.
      if (std::optional<Image> overlay = pointer_overlay(scene_clip, time, true, false, pw, ph)) {
        picture = overlay->cropped(shown).composited_over(picture);
      }
    } else {
      picture = picture.cropped(shown);
    }
  } else if (v.crop.left != 0 || v.crop.top != 0 || v.crop.right != 0 || v.crop.bottom != 0) {
    // The zoom window takes the place of the crop, so the stored crop is applied only without a
    // zoom.
    const Rect kept = layer_math::crop_rect(v.crop, pw, ph);
    if (image::is_null(kept) || kept.width == 0 || kept.height == 0) return std::nullopt;
    picture = picture.cropped(image_space(kept));
  }

  // A matte without area cuts nothing away, though the border still follows the cut-out.
  const bool follows_cutout = cuts_out && subject;
  if (follows_cutout && subject_has_area) picture = masked(picture, *subject);

  double corner_radius = 0;
  // Corners are also cut for mattes and single glass shapes, unlike border and shadow, so those
  // shapes keep the outline of the picture. The radius is kept for the border to follow.
  if (const std::optional<Params> corners = effect_renderer::style("roundedCorners", v.effects, registry)) {
    corner_radius = k * number_of(*corners, "radius", 0);
    picture = effect_renderer::rounded_corners(picture, corner_radius);
  }
  if (!plain) {
    if (const std::optional<Params> border = effect_renderer::style("border", v.effects, registry)) {
      picture = effect_renderer::border(picture, colour_of(*border, "color", RGBA{1, 1, 1, 1}), follows_cutout,
                                        bool_of(*border, "inside"), k * number_of(*border, "width", 0), corner_radius);
    }
  }

  // Placement is worked out from the full picture size, not the cropped one, so cropping does not
  // shift what remains.
  image::Affine placement = layer_math::placement(v.transform, fit, pw, ph, W, H);
  // The zoom window is carried onto the place of the crop.
  if (zoom) placement = image::concatenated(zoom->map, placement);
  image::Affine transform = layer_math::core_image(placement, ph, H);
  // Whole-pixel placement avoids resampling the glyphs. The fraction lost here was already drawn
  // into them by text_picture. At other scales or angles the picture is resampled anyway, so the
  // offset stays.
  if (is_text && transform.a == 1 && transform.b == 0 && transform.c == 0 && transform.d == 1) {
    transform.tx = std::round(transform.tx);
    transform.ty = std::round(transform.ty);
  }
  if (!image::is_identity(transform)) picture = picture.transform(transform, e < 0.75);
  // The box is in picture pixels and has to go through the same transform. The negative inset
  // widens it by one pixel on each side, so that soft edges survive the crop.
  if (glass_box) picture = picture.cropped(image::inset_by(image::applying(*glass_box, transform), -1, -1));

  if (!plain) {
    if (const std::optional<Params> shadow = effect_renderer::style("dropShadow", v.effects, registry)) {
      // Canvas pixels: the shadow is drawn after placement.
      picture = effect_renderer::drop_shadow(picture, colour_of(*shadow, "color", RGBA{0, 0, 0, 1}),
                                             R * number_of(*shadow, "distance", 0), number_of(*shadow, "angle", 135),
                                             R * number_of(*shadow, "blur", 0), number_of(*shadow, "opacity", 0) / 100);
    }
  }
  picture = picture.cropped(canvas).vantle_opacity(opacity);
  // On the glass path glass_layer adds the glow once to the joined result. Adding it here too
  // would make each part glow separately.
  if (std::holds_alternative<GlassDraw::All>(glass.value) && !matte) {
    picture = glowed(*scene, picture, scene_clip, v.glow);
  }
  return picture;
}

// Takes the properties by value because it rewrites position and scale for the caller. Those must
// be used together with the image, as the scale only fits the size at which the text was drawn.
std::optional<FrameComposer::TextPicture> FrameComposer::text_picture(const SceneClip& scene_clip, VideoProperties v,
                                                                      bool live, Time time) const {
  const TextContent* content = scene_clip.clip.content.as_text();
  if (content == nullptr) return std::nullopt;
  const text::ResolvedText text = text::ResolvedText::create(*content);
  // The text's own position applies only when neither a live edit nor stored video properties give
  // one.
  if (!live && !scene_clip.clip.video && text.position) v.transform.position = *text.position;
  const Time local = time - scene_clip.clip.start;
  const text::TextAnimationState animation = text::TextAnimationState::at(local, scene_clip.clip.duration, text);

  // Drawn larger than stored so that scaled-up text stays sharp, whatever the animated scale does.
  const double stored = scene_clip.clip.video ? scene_clip.clip.video->transform.scale : 1;
  // Stored scale 2 draws at double size and 0.5 at normal size, while 6 stops at 4 and is enlarged
  // by 1.5 afterwards. NaN is handled first because clamp would pass it through.
  const double render_scale = std::isnan(stored) ? 1 : std::clamp(stored, 1.0, 4.0);
  std::optional<text::TextImage> drawn = text_image(text, local, animation, std::nullopt, render_scale, stored);
  if (!drawn) return std::nullopt;
  v.transform.scale = v.transform.scale * animation.scale / render_scale;

  const double H = scene->canvas_height;
  if (text.safe_margin) {
    const double m = *text.safe_margin;
    // Half the text's height as a fraction of the canvas. With a margin of 0.1 and text 216 high
    // on a canvas of 1080, half is 0.1 and the centre stays between 0.2 and 0.8.
    const double half = drawn->text_height * v.transform.scale * 0.5 / H;
    const double low = m + half;
    const double high = 1 - m - half;
    // Text too tall for both margins makes low exceed high, a range std::clamp does not allow, so
    // the centre goes to high and the edge lands on 1 - m.
    v.transform.position.y = low > high ? high : std::clamp(v.transform.position.y, low, high);
  }
  // Added after the clamp, so an animation may carry the text through the safe margin.
  v.transform.position.y += animation.rise;
  const double opacity = v.opacity * animation.opacity;

  // Glyphs land on the sub-pixel position while the picture itself is placed on whole pixels.
  if (v.transform.scale == 1 && v.transform.rotation == 0) {
    const double pw = drawn->image.extent().width;
    const double ph = drawn->image.extent().height;
    const image::Affine t =
        layer_math::core_image(layer_math::placement(v.transform, false, pw, ph, scene->canvas_width, H), ph, H);
    // For a place of 100.3 the glyphs are drawn again shifted by 0.3 and the picture goes to 100.
    // For 100.7 the shift is -0.3 and the picture goes to 101.
    const double fx = t.tx - std::round(t.tx);
    const double fy = t.ty - std::round(t.ty);
    if (std::abs(fx) > kGlyphOffset || std::abs(fy) > kGlyphOffset) {
      // If the second drawing fails, the first one stays in use, at most half a pixel off.
      if (std::optional<text::TextImage> again =
              text_image(text, local, animation, std::pair{fx, fy}, render_scale, stored)) {
        drawn = std::move(again);
      }
    }
  }
  return TextPicture{std::move(*drawn), std::move(v), opacity};
}

std::optional<text::TextImage> FrameComposer::text_image(const text::ResolvedText& text, Time local_time,
                                                         const text::TextAnimationState& animation,
                                                         std::optional<std::pair<double, double>> offset,
                                                         double render_scale, double scale) const {
  const double W = scene->canvas_width;
  const double H = scene->canvas_height;
  const double pixels = render_scale * scene->reference_scale();
  // Keeps the width limits below finite when the scale is zero or negative.
  const double at_scale = std::max(scale, 0.01);
  const TextStyleResolved& style = text.style;

  text::TextRendererRequest request;
  request.text = text.text;
  request.font = style.font;
  request.size = style.size * pixels;
  request.weight = style.weight;
  request.color = components(style.color);
  request.stroke_color = components(style.stroke_color);
  request.stroke_width = style.stroke_width * pixels;
  request.background_color = components(style.background_color);
  request.alignment = style.alignment;
  request.shadow = style.shadow;
  request.line_spacing = style.line_spacing;
  // The limit is 90 % of the canvas width as finally shown. On a 1920 canvas at scale 0.5 the text
  // may be 3456 wide, which placement halves to 1728. The division uses the stored scale, so line
  // breaks do not change while the text animates.
  request.max_width = render_scale * (W * 0.9) / at_scale;
  if (text.safe_margin) request.max_box_width = render_scale * (W - H * *text.safe_margin) / at_scale;
  request.highlight_color = components(text.highlight_color);
  request.first_line_scale = text.first_line_scale;
  request.first_line_color = components(text.first_line_color);
  request.line_height = text.line_height;
  if (text.box_padding) request.box_padding = std::vector<double>{text.box_padding->x, text.box_padding->y};
  if (animation.reveal < 1) {
    // Reveals whole code points: 10 characters at 0.25 round from 2.5 to 3. The request still
    // holds the full text, and the visible length goes over in UTF-16 units.
    const double shown = std::round(std::max(animation.reveal, 0.0) * static_cast<double>(code_points(text.text)));
    request.visible_length = utf16_prefix(text.text, static_cast<std::size_t>(shown));
  }
  if (text.words) request.highlight = text.utf16_range_of_word(local_time);
  if (offset) request.subpixel_offset = std::vector<double>{offset->first, offset->second};

  if (scene->text) return scene->text(request, stand_ins);
  return stand_ins ? text::TextRenderer::shared().stand_in(request) : text::TextRenderer::shared().image(request);
}

std::optional<Image> FrameComposer::cached_layer(const RenderScene& scene, bool stand_ins, const SceneClip& clip,
                                                 Time time, const FrameSources& sources) {
  // Only a graphic prepared at the layer stage holds the complete layer. Other stages return
  // nothing here, and layer_picture then draws the text itself.
  if (!clip.graphic || clip.graphic->stage != graphics::GraphicStage::layer) return std::nullopt;
  if (stand_ins) {
    if (!graphics::readiness::is_ready(clip.graphic->folder)) return std::nullopt;
    return placeholder(clip.graphic->width, clip.graphic->height, 2).cropped(scene.canvas());
  }
  std::optional<Image> frame = sources.graphic(clip, *clip.graphic, time);
  if (!frame) return std::nullopt;
  return frame->cropped(scene.canvas());
}

// Works in three ways: one glass shape, a stack of chosen graphics, or the clip's main graphic
// with the section card as fallback. The glass box is written only in the first case and otherwise
// stays empty.
std::optional<Image> FrameComposer::graphic_picture(const SceneClip& clip, Time time, const FrameSources& sources,
                                                    std::optional<Rect>* glass_box) const {
  const std::vector<const SceneGraphic*> all = clip.all_graphics();
  const Time local = time - clip.clip.start;

  if (const auto* single = std::get_if<GlassDraw::Single>(&glass.value)) {
    // The index counts in the order of all_graphics(), the same list glass_layer walks, before any
    // depth filter.
    if (single->index >= all.size()) return std::nullopt;
    const SceneGraphic& graphic = *all[single->index];
    std::optional<Image> frame = sources.graphic(clip, graphic, time);
    if (!frame || !graphic.glass) return std::nullopt;
    std::optional<Image> shape = frame;
    if (!graphic.glass->whole) shape = glass::split(*frame, graphic.width, graphic.height).second;
    if (!shape) return std::nullopt;
    const graphics::FrameIndex index = graphic.index(local.flicks);
    // The mask box belongs to one exact frame. Between frames it may not cover the shape, so the
    // shape is returned without a box.
    if (!index.exact) return shape;
    const graphics::MaskBox box = graphic.mask_box(index.index);
    if (std::holds_alternative<graphics::NoGlass>(box)) return std::nullopt;
    // The box counts y from the top and is widened by one pixel on each side. In a graphic 1080
    // high with its origin at 0, y = 100 and height 50 give 1080 - 100 - 50 - 1 = 929 and a height
    // of 52.
    if (const auto* b = std::get_if<graphics::GlassBox>(&box)) {
      const Rect e = shape->extent();
      *glass_box = Rect{e.x + b->x - 1, e.y + graphic.height - b->y - b->height - 1, b->width + 2.0, b->height + 2.0};
    }
    return shape;
  }

  const auto* only = std::get_if<GlassDraw::Only>(&glass.value);
  if (only != nullptr || !clip.graphics.empty()) {
    std::optional<Image> stacked;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const SceneGraphic& graphic = *all[i];
      if (!passes_depth(clip, graphic)) continue;
      if (only != nullptr && std::find(only->indices.begin(), only->indices.end(), i) == only->indices.end()) continue;
      std::optional<Image> drawn = graphic_contribution(clip, graphic, time, sources);
      // Later graphics lie above earlier ones, so the list order is the drawing order. A graphic
      // that cannot be drawn is skipped and does not drop the others.
      if (drawn) stacked = stacked ? drawn->composited_over(*stacked) : *drawn;
    }
    return stacked;
  }

  const GraphicContent* content = clip.clip.content.as_graphic();
  // A layer-stage graphic is a finished layer and is not used as the main picture.
  const SceneGraphic* main =
      clip.graphic && clip.graphic->stage != graphics::GraphicStage::layer ? &*clip.graphic : nullptr;
  if (main != nullptr) {
    if (std::optional<Image> drawn = graphic_contribution(clip, *main, time, sources)) return drawn;
  }
  if (content == nullptr) return std::nullopt;
  return section_card(*content, local, clip.clip.duration, scene->canvas_width, scene->canvas_height);
}

std::optional<Image> FrameComposer::graphic_contribution(const SceneClip& clip, const SceneGraphic& graphic, Time time,
                                                         const FrameSources& sources) const {
  if (!stand_ins) return without_glass(clip, graphic, time, sources);
  if (!graphics::readiness::is_ready(graphic.folder)) return std::nullopt;
  return placeholder(graphic.width, graphic.height, 255);
}

std::optional<Image> FrameComposer::section_card(const GraphicContent& content, Time local_time, Time length,
                                                 double width, double height) const {
  if (!stand_ins) return built_in_graphics::image(content, local_time, length, width, height);
  // The negated comparisons also turn NaN away before the sizes are rounded and cast to unsigned
  // integers.
  if (content.template_name != section_card::template_name || !(width >= 2) || !(height >= 2)) return std::nullopt;
  return placeholder(static_cast<std::uint32_t>(std::round(width)), static_cast<std::uint32_t>(std::round(height)),
                     255);
}

std::optional<Image> FrameComposer::upright_frame(const LayerRef& layer, const SceneClip& clip, Time time,
                                                  const FrameSources& sources) const {
  if (!layer.lane) return std::nullopt;
  std::optional<Image> f = frame(*layer.lane, clip.picture_track, clip.picture_damage, clip, time, sources);
  if (!f) return std::nullopt;
  const std::optional<SourceEncoding> encoding = clip.media ? clip.media->sourceEncoding : std::nullopt;
  // The frame is turned upright first, then converted from the encoding of its media, which may be
  // unknown.
  return source_colour::converted(oriented(*f, clip.orientation), encoding);
}

std::optional<Image> FrameComposer::still_picture(const SceneClip& clip, Time time, const FrameSources& sources) const {
  if (!clip.still) return std::nullopt;
  if (stand_ins) return StillImages::shared().stand_in(*clip.still);
  std::optional<Image> still = StillImages::shared().image(*clip.still);
  if (!still) return std::nullopt;
  return highlighted(*still, clip, time, sources);
}

// Builds the clip from the bottom up. Runs of graphics without glass are gathered in pending and
// drawn together, while each glass shape needs everything beneath it finished first, because its
// material is made from that picture.
std::optional<Image> FrameComposer::glass_layer(const LayerRef& layer, const SceneClip& clip, const Image& below,
                                                Time time, const FrameSources& sources) const {
  const std::optional<VideoProperties> v = video_at(clip, time, nullptr);
  const std::optional<Glow> glow = v ? v->glow : std::nullopt;
  const glass::GlassMode mode = glass::mode();
  const double R = scene->reference_scale();
  const Rect canvas = scene->canvas();

  std::optional<Image> accumulated;
  std::vector<std::size_t> pending;
  const auto flush = [&] {
    if (pending.empty()) return;
    FrameComposer only = *this;
    // The exchange empties pending while handing its indices over, so the next flush starts a new
    // run and does not draw these again.
    only.glass = GlassDraw{GlassDraw::Only{std::exchange(pending, {})}};
    if (std::optional<Image> drawn = only.layer(layer, below, time, sources)) {
      accumulated = accumulated ? drawn->composited_over(*accumulated) : *drawn;
    }
  };
  const std::vector<const SceneGraphic*> all = clip.all_graphics();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const SceneGraphic& graphic = *all[i];
    if (!passes_depth(clip, graphic)) continue;
    if (!graphic.glass) {
      pending.push_back(i);
      continue;
    }
    // What lies under the glass has to be in accumulated before the material is made, or it would
    // not show through.
    flush();
    FrameComposer single = *this;
    single.glass = GlassDraw{GlassDraw::Single{i}};
    if (std::optional<Image> shape = single.layer(layer, below, time, sources)) {
      // The backdrop includes the layers below the clip, but accumulated takes only the clip's own
      // parts, so the result can still be laid over below by the caller.
      const Image behind = accumulated ? accumulated->composited_over(below) : below;
      const Image material = glass::material(behind, *shape, *graphic.glass, canvas, mode, R);
      accumulated = accumulated ? material.composited_over(*accumulated) : material;
    }
    // Its visible pixels draw above its material.
    if (!graphic.glass->whole) pending.push_back(i);
  }
  // Draws the last run. For a plain A, a partly glass B and a plain C, the order is A, the
  // material of B, then B's visible pixels and C in one go.
  flush();
  if (!accumulated) return std::nullopt;
  return glowed(*scene, accumulated->cropped(canvas), clip, glow);
}

// A live look replaces the stored one completely, even when it is an empty list, so an edit can
// switch the look off.
std::vector<Effect> FrameComposer::media_look(const SceneClip& clip) const {
  if (!clip.media) return {};
  if (scene->live) {
    if (std::optional<std::vector<Effect>> live = scene->live->look(*clip.media)) return *live;
  }
  return clip.media->look;
}

Image FrameComposer::highlighted(const Image& picture, const SceneClip& clip, Time time,
                                 const FrameSources& sources) const {
  const Rect extent = picture.extent();
  if (clip.keyed.empty() || stand_ins || !image::is_finite(extent) || extent.width == 0 || extent.height == 0) {
    return picture;
  }
  double sw = extent.width;
  double sh = extent.height;
  // Highlight boxes are in pixels of the source media, whose still may have been decoded at
  // another size. Without a known size the picture's own extent is used and the factors become 1.
  if (clip.media && clip.media->width && clip.media->height && *clip.media->width >= 1 && *clip.media->height >= 1) {
    sw = static_cast<double>(*clip.media->width);
    sh = static_cast<double>(*clip.media->height);
  }
  // Picture pixels for one source pixel. A 4000 wide source decoded at 2000 gives 0.5, so a box at
  // x = 400 starts 200 pixels from the left edge.
  const double gx = extent.width / sw;
  const double gy = extent.height / sh;
  const double x0 = extent.x;
  const double top = extent.y + extent.height;

  Image drawn = picture;
  for (const std::string& id : clip.keyed) {
    const SceneClip* keyed = scene->clip(id);
    if (keyed == nullptr || !keyed->key || !keyed->clip.enabled || !keyed->graphic) continue;
    // The end is exclusive, so of two highlights that meet, just one shows at the shared moment.
    if (time < keyed->clip.start || time >= end_of(keyed->clip)) continue;
    const std::optional<Image> g = sources.graphic(*keyed, *keyed->graphic, time);
    if (!g || !image::is_finite(g->extent()) || image::is_empty(g->extent())) continue;
    const Rect ge = g->extent();
    const Rect& box = keyed->key->box;
    const double sx = gx * box.width / ge.width;
    const double sy = gy * box.height / ge.height;
    // Stretches the graphic's extent onto the box, takes out the extent's own origin and flips y.
    // With factors of 1, a picture 1080 high and a box at y = 100 with height 200, the lower edge
    // lands at 780.
    const image::Affine fitted{
        sx, 0, 0, sy, x0 + gx * box.x - sx * ge.x, top - gy * box.y - gy * box.height - sy * ge.y};
    // Cropping back to the extent keeps a box that hangs over the edge from enlarging the picture,
    // which would change the fit to the canvas.
    drawn = g->transform(fitted).composited_over(drawn).cropped(extent);
  }
  return drawn;
}

Image FrameComposer::glowed(const RenderScene& scene, const Image& image, const SceneClip& clip,
                            const std::optional<Glow>& glow) {
  if (!glow) return image;
  std::optional<RGBA> colour = RGBA::from_hex(glow->color);
  // When the given colour cannot be parsed, as may happen during a live edit, the stored glow's
  // colour is tried, and after that white.
  if (!colour && clip.clip.video && clip.clip.video->glow) colour = RGBA::from_hex(clip.clip.video->glow->color);
  // Strength is a percentage, and a negative size counts as zero. The glow spreads past the
  // layer's edges, so the result is cropped to the canvas again.
  return light::glow(image, colour.value_or(RGBA{1, 1, 1, 1}), glow->strength / 100,
                     std::max(glow->size, 0.0) * scene.reference_scale())
      .cropped(scene.canvas());
}

}  // namespace corvelin
