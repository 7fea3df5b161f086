/*
 * Works out which cache entries each graphic clip of a scene uses and stores them on the clip.
 * `attach` finds a renderer, takes the clip's times from its saved form, puts the frame grid and
 * picture size into an EntrySpec, and has `entries` build the renderer's graphics and those of
 * each alternate from that one spec. It then chooses between them by what GraphicStore reports as
 * ready. Results are held back until all clips are worked out, so the renderers are asked about a
 * scene that doesn't change under them.
 */
#include "media/graphics_cache/attach.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/model/clip.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/plan/clip_formats.h"
#include "media/render/graphics/glass.h"

namespace corvelin::graphics_cache {

namespace {

using graphics::GraphicGlass;
using graphics::SceneGraphic;
using Wide = __int128;

// Division rounded up, for either sign. C++ division drops the fraction, which already rounds a
// negative quotient up: -7 / 2 gives -3 and stays, while 7 / 2 gives 3 and becomes 4.
Wide ceil_div(Wide a, Wide b) {
  Wide q = a / b;
  if (a % b != 0 && ((a < 0) == (b < 0))) ++q;
  return q;
}

// Only the exact text "0" switches the cache off; an unset variable, "00" or "false" leaves it on.
bool cache_switched_off() {
  const char* value = std::getenv("CORVELIN_GRAPHIC_CACHE");
  return value != nullptr && std::string_view(value) == "0";
}

bool attach_traced() { return std::getenv("CORVELIN_GRAPHIC_TRACE") != nullptr; }

// A size in whole pixels, halves away from zero, within what an entry can hold.
std::uint32_t whole(double v) {
  const double r = std::round(v);
  // Written as a negation so that NaN, which fails every comparison, gives 0 too. Both range tests
  // must come before the cast, since casting a double that doesn't fit is undefined.
  if (!(r > 0)) return 0;
  if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

// Clamps to the 64-bit range, where a plain cast would wrap to an unrelated time.
std::int64_t narrowed(Wide v) {
  if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// The picture size of a clip's graphics: the canvas, the look's visual box for a graphic on the visual pane,
// or the clip's own target box.
std::pair<std::uint32_t, std::uint32_t> picture_size(const SceneClip& clip, const RenderScene& scene, Time start,
                                                     Time duration) {
  std::pair<std::uint32_t, std::uint32_t> size{whole(scene.canvas_width), whole(scene.canvas_height)};
  if (scene.look_scene && clip.clip.content.as_graphic() != nullptr &&
      !clip_formats::is_framed_in_format(clip.clip, scene.format)) {
    const auto pane = scene.look_scene->sources.find(clip.track_index);
    if (pane != scene.look_scene->sources.end() && pane->second == LayoutSource::visual) {
      // The box is looked up once, at the middle of the clip, because an entry has one size for
      // its whole length. The sum is made in 128 bits as the start may be near the limit.
      const Time middle{narrowed(Wide{start.flicks} + duration.flicks / 2)};
      if (const std::optional<Rect> box =
              LookScene::visual_box(*scene.look_scene, middle, scene.canvas_width, scene.canvas_height)) {
        // A box under two pixels either way is ignored and the canvas size stays.
        if (std::abs(box->width) >= 2 && std::abs(box->height) >= 2)
          size = {whole(std::abs(box->width)), whole(std::abs(box->height))};
      }
    }
  }
  // Comes last so that the clip's own box overrides both sizes above. Sides are raised to at least
  // 2, so a NaN or negative side becomes 2 and 640.5 becomes 641.
  if (clip.key) {
    const auto at_least_two = [](double v) { return std::max<std::uint32_t>(whole(v), 2); };
    size = {at_least_two(clip.key->box.width), at_least_two(clip.key->box.height)};
  }
  return size;
}

SceneGraphic graphic_of(const std::shared_ptr<const graphics::GraphicRenderer>& renderer, graphics::GraphicStage stage,
                        const RenderScene& scene, const EntrySpec& spec, std::string key_text,
                        std::optional<GraphicGlass> glass) {
  SceneGraphic graphic;
  graphic.glass = std::move(glass);
  // The key and the stem are both taken from `key_text` before it is moved into the graphic. The
  // single stem set here is replaced in `attach` by those of the whole family.
  graphic.key = key_of(key_text);
  graphic.folder = spec.root / graphic.key;
  graphic.stems = {stem(key_text)};
  graphic.key_text = std::move(key_text);
  graphic.width = spec.width;
  graphic.height = spec.height;
  graphic.frame_duration = scene.frame_duration.flicks;
  graphic.phase = spec.phase;
  graphic.frames = spec.frames;
  graphic.stage = stage;
  graphic.renderer = renderer;
  return graphic;
}

bool all_ready(const Entries& entries) {
  const std::vector<const SceneGraphic*> all = entries.all();
  // Without this, all_of over nothing would report an empty set as ready.
  if (all.empty()) return false;
  return std::all_of(all.begin(), all.end(), [](const SceneGraphic* g) { return GraphicStore::is_ready(g->folder); });
}

bool has_panels(const Entries& entries) {
  const std::vector<const SceneGraphic*> all = entries.all();
  return std::any_of(all.begin(), all.end(), [](const SceneGraphic* g) { return g->has_panels(); });
}

}  // namespace

// The pointers lead into this object, so they are good only until it is moved or destroyed or its
// layers change.
std::vector<const SceneGraphic*> Entries::all() const {
  std::vector<const SceneGraphic*> out;
  if (graphic) out.push_back(&*graphic);
  for (const SceneGraphic& layer : layers) out.push_back(&layer);
  return out;
}

GraphicGlass layer_glass(const GlassMaterial& material) {
  GraphicGlass glass;
  glass.kind = 1;
  const std::optional<RGBA> tint = material.tint ? glass::css_colour(*material.tint) : std::nullopt;
  if (tint) {
    // The colour's alpha is split off into `tint_alpha` and the tint itself is made opaque:
    // rgba(255, 0, 0, 0.5) gives opaque red and 0.5.
    glass.tint = RGBA{tint->r, tint->g, tint->b, 1};
    glass.tint_alpha = tint->a;
  } else {
    glass.tint = RGBA{1, 1, 1, 1};
    glass.tint_alpha = 0.2;
  }
  // Infinite and NaN values count as missing and take the default before any limit is applied. An
  // infinite edge therefore gives 0.6, while an edge of 3 is clamped to 1.
  glass.blur = material.blur && std::isfinite(*material.blur) ? std::max(*material.blur, 0.0) : 24.0;
  glass.edge = std::clamp(material.edge && std::isfinite(*material.edge) ? *material.edge : 0.6, 0.0, 1.0);
  glass.shade = glass.tint_alpha;
  glass.whole = true;
  glass.shadow = 1;
  return glass;
}

// Writes the clip to JSON and reads it back. `attach` takes the key and the frame grid from the
// result, so a time difference finer than the saved form can't lead to another entry.
Clip as_saved(const Clip& clip) {
  Result<Clip, DecodeError> read = from_json<Clip>(to_json(clip));
  if (!read) return clip;
  return std::move(read).value();
}

Entries entries(const std::shared_ptr<const graphics::GraphicRenderer>& renderer, graphics::GraphicStage stage,
                const SceneClip& live, const SceneClip& saved, const RenderScene& scene, const EntrySpec& spec) {
  const std::optional<GraphicGlass> own_glass = renderer->glass(live, scene);
  KeyParts parts;
  parts.renderer = std::string(renderer->name());
  parts.stage = stage;
  parts.renderer_key_text = renderer->key_text(saved, scene);
  parts.width = spec.width;
  parts.height = spec.height;
  parts.frame_duration = scene.frame_duration.flicks;
  parts.phase = spec.phase;
  parts.frames = spec.frames;
  parts.duration = saved.clip.duration.flicks;
  parts.codec_word = spec.codec_word;
  // Only the renderer's own glass enters the key. Glass from a layer's material doesn't, so
  // changing that material leaves the key text built here as it was.
  parts.glass = own_glass.has_value();
  const std::string text = key_text(parts);

  Entries out;
  const GraphicContent* content = live.clip.content.as_graphic();
  // An empty list for the reference below to bind to when the clip has no graphic content or the
  // renderer doesn't draw layers. It has to outlive that reference.
  const std::vector<GraphicLayer> none;
  const std::vector<GraphicLayer>& layers = content != nullptr && renderer->renders_layers() ? content->layers : none;
  if (layers.size() >= 2) {
    for (const GraphicLayer& layer : layers) {
      // Here the layer's material comes first and the renderer's glass fills the gap; for a single
      // graphic further down the order is reversed. The layer id is added to the key text to give
      // each layer its own entry.
      std::optional<GraphicGlass> glass = layer.glass ? std::optional(layer_glass(*layer.glass)) : own_glass;
      SceneGraphic graphic =
          graphic_of(renderer, stage, scene, spec, fmt::format("{}|layer {}", text, layer.id), std::move(glass));
      graphic.layer = std::pair(layer.id, layer.depth);
      out.layers.push_back(std::move(graphic));
    }
    return out;
  }
  std::optional<GraphicGlass> glass = own_glass;
  // A lone layer is treated as a whole-clip graphic: its key gets no layer suffix, but its glass
  // material is still used.
  if (!glass && layers.size() == 1 && layers.front().glass) glass = layer_glass(*layers.front().glass);
  out.graphic = graphic_of(renderer, stage, scene, spec, text, std::move(glass));
  return out;
}

void attach(RenderScene& scene) { attach(scene, graphics::GraphicRenderers::shared()); }

void attach(RenderScene& scene, const graphics::GraphicRenderers& renderers) {
  if (cache_switched_off()) return;
  // NaN is no size either.
  if (!(scene.canvas_width >= 2) || !(scene.canvas_height >= 2) || !scene.folder) return;
  const std::filesystem::path root = scene.folder->cache_folder() / "graphic";
  if (GraphicStore::housekeeping()) GraphicStore::migrate_once(root);
  const std::string codec = std::string(codec_word(graphics_cache::codec()));
  const bool trace = attach_traced();

  std::vector<std::pair<std::string, Entries>> kept;
  for (const auto& [id, clip] : scene.clips) {
    const std::optional<graphics::RendererStage> found = renderers.find(clip, scene);
    if (!found) continue;
    SceneClip saved = clip;
    saved.clip = as_saved(clip.clip);
    const Wide start = saved.clip.start.flicks;
    const Wide duration = saved.clip.duration.flicks;
    // A frame duration below 1 counts as 1, which keeps the divisions from dividing by zero. The
    // key still records the scene's own value.
    const Wide fd = scene.frame_duration.flicks > 1 ? scene.frame_duration.flicks : 1;
    // Frames lie at multiples of `fd`; this is the first one at or after the start, and `count` is
    // how many fall before the end. With start 14,700, duration 44,100 and fd 14,699, `first` is 2
    // and the end rounds up to 5, so there are 3 frames and the phase is 29,398 - 14,700 = 14,698.
    const Wide first = ceil_div(start, fd);
    const Wide count = ceil_div(start + duration, fd) - first;
    // A clip that lies between two frame times never shows, so it gets no entry and its graphics
    // are left as they were.
    if (count < 1) continue;
    EntrySpec spec;
    spec.root = root;
    spec.codec_word = codec;
    std::tie(spec.width, spec.height) = picture_size(clip, scene, saved.clip.start, saved.clip.duration);
    spec.phase = narrowed(first * fd - start);
    spec.frames = narrowed(count);

    Entries main = entries(found->first, found->second, clip, saved, scene, spec);
    std::vector<Entries> alternates;
    for (const graphics::RendererStage& alternate : renderers.alternates(clip, scene, found->first->name()))
      alternates.push_back(entries(alternate.first, alternate.second, clip, saved, scene, spec));

    // Collects the stems of the renderer's entries and then the alternates', whichever are chosen.
    // This has to happen before the chosen set is moved out below.
    std::vector<std::string> family;
    const auto add_stems = [&](const Entries& e) {
      for (const SceneGraphic* g : e.all()) family.insert(family.end(), g->stems.begin(), g->stems.end());
    };
    add_stems(main);
    for (const Entries& e : alternates) add_stems(e);

    Entries* chosen = &main;
    // The renderer's own entries win when ready. Otherwise the first ready alternate is taken,
    // unless the graphic has panels and the alternate has none. If no alternate fits, the unready
    // entries stay chosen and are still to be made.
    if (!all_ready(main)) {
      const bool needs_panels = has_panels(main);
      for (Entries& alternate : alternates) {
        if (all_ready(alternate) && (!needs_panels || has_panels(alternate))) {
          chosen = &alternate;
          break;
        }
      }
    }
    Entries use = std::move(*chosen);
    if (use.graphic) use.graphic->stems = family;
    for (SceneGraphic& layer : use.layers) layer.stems = family;
    if (trace) {
      const std::size_t n = use.all().size();
      // The name printed is that of the renderer found first, even when an alternate's entries
      // were taken.
      std::fprintf(stderr, "graphics cache: %s drawn ahead by %s (%zu entries, ready %s)\n", id.c_str(),
                   std::string(found->first->name()).c_str(), n, all_ready(use) ? "true" : "false");
    }
    kept.emplace_back(id, std::move(use));
  }
  for (auto& [id, use] : kept) {
    const auto at = scene.clips.find(id);
    if (at == scene.clips.end()) continue;
    // Both fields are written each time, so a clip that went from layers to a single graphic, or
    // back, keeps nothing of its former kind.
    at->second.graphic = std::move(use.graphic);
    at->second.graphics = std::move(use.layers);
  }
}

}  // namespace corvelin::graphics_cache
