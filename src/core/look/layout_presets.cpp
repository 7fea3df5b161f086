/*
 * Turns a layout choice into the arrangement to draw, holds the catalogue of built-in presets and
 * writes choices and regions as short texts. `resolved` runs in two steps: `choose` picks an
 * arrangement from the preset, the written-out arrangement or the kind, then `available` sanitises
 * it and removes sources the take lacks. The catalogue is built on first use and shared from then
 * on. `fitted_arrangement` adapts a preset to the current bubble, and both `choose` and `summary`
 * rely on it.
 */
#include "core/look/layout_presets.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// `freeCenter` stays absent, so a frame made here is placed by its anchor.
LayoutFrame frame(double width, double height, double margin, LayoutAnchor anchor, LayoutShape shape, LayoutFit fit,
                  std::optional<double> aspect = std::nullopt) {
  LayoutFrame f;
  f.anchor = anchor;
  f.width = width;
  f.height = height;
  f.margin = margin;
  f.aspectRatio = aspect;
  f.shape = shape;
  f.fit = fit;
  return f;
}

LayoutArrangement split_of(LayoutSource first, LayoutSource second, double ratio, LayoutSplitAxis axis) {
  LayoutSplit s;
  s.first = first;
  s.second = second;
  s.ratio = ratio;
  s.gap = 0.02;
  s.axis = axis;
  LayoutArrangement a;
  a.split = s;
  return a;
}

// A base with a framed overlay whose bubble is the default one in the frame's shape.
LayoutArrangement framed_overlay(LayoutSource base, LayoutSource over, const LayoutFrame& f) {
  LayoutOverlay o;
  o.source = over;
  o.bubble = LayoutBubble::defaults();
  o.bubble.shape = f.shape;
  o.frame = f;
  LayoutArrangement a;
  a.base = base;
  a.overlay = o;
  return a;
}

LayoutArrangement framed_base(LayoutSource base, const LayoutFrame& f) {
  LayoutArrangement a;
  a.base = base;
  a.baseFrame = f;
  return a;
}

LayoutArrangement base_only(LayoutSource base) {
  LayoutArrangement a;
  a.base = base;
  return a;
}

// The screen with the camera bubble over it when the bubble shows; the camera alone without a screen.
LayoutArrangement scene(const LayoutBubble& bubble, AvailableSources av) {
  // The camera is named without asking whether it exists; `available` settles that later in
  // `resolved`. A take with only a visual therefore ends up with an empty arrangement here.
  if (!av.screen) return base_only(LayoutSource::camera);
  LayoutArrangement a = base_only(LayoutSource::screen);
  if (bubble.visible) a.overlay = LayoutOverlay{LayoutSource::camera, bubble, std::nullopt};
  return a;
}

// Builds the arrangement for a kind without using any preset. An absent kind counts as a scene,
// and so does custom, since no written-out arrangement reaches this function.
LayoutArrangement by_kind(std::optional<LayoutKind> kind, const LayoutBubble& bubble, AvailableSources av) {
  if (!kind) return scene(bubble, av);
  switch (*kind) {
    case LayoutKind::scene:
    case LayoutKind::custom: return scene(bubble, av);
    case LayoutKind::cameraFull: return base_only(LayoutSource::camera);
    case LayoutKind::screenFull:
    case LayoutKind::swap:
    case LayoutKind::sideBySide: break;
  }
  // The remaining three kinds need the screen, so without one they all become the camera alone.
  if (!av.screen) return base_only(LayoutSource::camera);
  if (*kind == LayoutKind::screenFull) return base_only(LayoutSource::screen);
  if (*kind == LayoutKind::swap) {
    // Only the centre and height carry over. Shape, visibility and mirroring stay at their
    // defaults, so the screen inset shows even when the camera bubble is hidden, and is not
    // mirrored with it.
    LayoutBubble b;
    b.center = bubble.center;
    b.relativeHeight = bubble.relativeHeight;
    LayoutArrangement a = base_only(LayoutSource::camera);
    a.overlay = LayoutOverlay{LayoutSource::screen, b, std::nullopt};
    return a;
  }
  return split_of(LayoutSource::screen, LayoutSource::camera, 0.62, LayoutSplitAxis::horizontal);
}

// Order of precedence: a known preset whose sources are missing gives the scene, then a stored
// arrangement wins, then the kind, then the catalogue entry. An unknown preset id is no error: it
// falls through to the arrangement or the kind, and to the scene when there is neither.
LayoutArrangement choose(const LayoutChoice& choice, const LayoutBubble& bubble, AvailableSources av) {
  if (choice.preset) {
    const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(*choice.preset);
    // Comes before the stored arrangement, so a customised copy of an unavailable preset is passed
    // over as well.
    if (entry && !entry->is_available(av)) return scene(bubble, av);
    if (choice.arrangement) return *choice.arrangement;
    if (!choice.kind && entry) return entry->fitted_arrangement(bubble);
    return by_kind(choice.kind, bubble, av);
  }
  // Without a preset, a kind other than custom beats the arrangement: cameraFull with an
  // arrangement stored beside it shows the camera alone.
  if (choice.arrangement && (!choice.kind || *choice.kind == LayoutKind::custom)) return *choice.arrangement;
  return by_kind(choice.kind, bubble, av);
}

}  // namespace

// Checks the sources the entry lists, not those its arrangement draws. The visual presets list
// only the visual, so they stay available without a camera, and `available` later drops the camera
// pane.
bool LayoutPresetEntry::is_available(AvailableSources av) const {
  return std::all_of(sources.begin(), sources.end(), [&](LayoutSource s) { return av.has(s); });
}

// Works on a copy, so the shared catalogue entry is not changed. Presets without an overlay ignore
// the bubble.
LayoutArrangement LayoutPresetEntry::fitted_arrangement(const LayoutBubble& bubble) const {
  LayoutArrangement a = arrangement;
  if (a.overlay) {
    LayoutBubble& b = a.overlay->bubble;
    b.center = bubble.center;
    b.relativeHeight = bubble.relativeHeight;
    // The frame's shape wins, which keeps the bubble in step with the frame that places the
    // overlay.
    b.shape = a.overlay->frame ? a.overlay->frame->shape : bubble.shape;
    b.visible = true;
    // Mirroring belongs to the camera picture; a screen overlay stays unmirrored even when the
    // bubble is mirrored.
    b.mirrored = a.overlay->source == LayoutSource::camera && bubble.mirrored;
  }
  return a.sanitized();
}

std::vector<LayoutPresetEntry> LayoutPresetCatalog::make_built_in() {
  using enum LayoutSource;
  using enum LayoutAnchor;
  constexpr LayoutShape rounded = LayoutShape::rounded;
  constexpr LayoutShape circle = LayoutShape::circle;
  constexpr LayoutFit fit = LayoutFit::fit;
  constexpr LayoutFit fill = LayoutFit::fill;
  constexpr LayoutSplitAxis horizontal = LayoutSplitAxis::horizontal;
  constexpr LayoutSplitAxis vertical = LayoutSplitAxis::vertical;
  const std::vector<LayoutSource> both = {screen, camera};

  auto bubble_at = [&](LayoutAnchor anchor) {
    // On a 1920 by 1080 area the box is 537.6 by 302.4, which the circle cuts to a 302.4 square.
    return framed_overlay(screen, camera, frame(0.28, 0.28, 0.04, anchor, circle, fill));
  };
  // The camera fills the area and the screen is the inset, so the anchor is opposite to the side
  // in the id: present-r pins the screen to the left.
  auto presenter = [&](LayoutAnchor anchor) {
    return framed_overlay(camera, screen, frame(0.54, 0.62, 0.04, anchor, rounded, fit));
  };
  auto visual_with_camera = [&](LayoutAnchor anchor) {
    // On 1920 by 1080 the box is 576 by 604.8, and the aspect ratio of 0.8 narrows it to 483.84 by
    // 604.8.
    return framed_overlay(visual, camera, frame(0.3, 0.56, 0.04, anchor, rounded, fill, 0.8));
  };

  // Ids are what a LayoutChoice stores and `entry` looks up, so renaming one turns existing
  // choices into unknown presets. Split ratios belong to the first pane: split-l puts the camera
  // first at 0.38, leaving the screen the same 0.62 share it has in split-r.
  std::vector<LayoutPresetEntry> entries = {
      {"split-r", "Split right", split_of(screen, camera, 0.62, horizontal), both},
      {"split-l", "Split left", split_of(camera, screen, 0.38, horizontal), both},
      {"equal-r", "Equal split", split_of(screen, camera, 0.5, horizontal), both},
      {"stack", "Stacked", split_of(screen, camera, 0.55, vertical), both},
      {"present-r", "Presenter right", presenter(centerLeft), both},
      {"present-l", "Presenter left", presenter(centerRight), both},
      {"present-full", "Presenter full",
       framed_overlay(camera, screen, frame(0.44, 0.49, 0.05, centerLeft, rounded, fit)), both},
      {"bubble-br", "Bottom right", bubble_at(bottomRight), both},
      {"bubble-bl", "Bottom left", bubble_at(bottomLeft), both},
      {"bubble-tr", "Top right", bubble_at(topRight), both},
      {"bubble-tl", "Top left", bubble_at(topLeft), both},
      {"bubble-bc", "Bottom center", bubble_at(bottomCenter), both},
      {"bubble-pill", "Portrait inset",
       framed_overlay(screen, camera, frame(0.32, 0.45, 0.04, bottomRight, rounded, fill, 0.5625)), both},
      {"bubble-square", "Rounded inset",
       framed_overlay(screen, camera, frame(0.24, 0.28, 0.04, bottomRight, rounded, fill, 0.8)), both},
      {"camera-full", "Full camera", framed_base(camera, frame(1, 1, 0, center, rounded, fit)), {camera}},
      {"camera-card", "Camera card", framed_base(camera, frame(0.84, 0.84, 0.04, center, rounded, fit)), {camera}},
      {"camera-circle", "Camera circle", framed_base(camera, frame(0.65, 0.65, 0.04, center, circle, fill)), {camera}},
      {"screen-full", "Full screen", framed_base(screen, frame(1, 1, 0, center, rounded, fit)), {screen}},
      {"screen-card", "Screen card", framed_base(screen, frame(0.88, 0.88, 0.04, center, rounded, fit)), {screen}},
      {"screen-wide", "Wide margin", framed_base(screen, frame(0.74, 0.74, 0.04, center, rounded, fit)), {screen}},
      {"visual-full-camera-right", "Visual, camera right", visual_with_camera(centerRight), {visual}},
      {"visual-full-camera-left", "Visual, camera left", visual_with_camera(centerLeft), {visual}},
      {"visual-split", "Visual split", split_of(visual, camera, 0.62, horizontal), {visual}},
      {"visual-bubble",
       "Visual, camera bubble",
       framed_overlay(visual, camera, frame(0.28, 0.28, 0.04, bottomRight, circle, fill)),
       {visual}},
      {"visual-stack", "Visual over camera", split_of(visual, camera, 0.5, vertical), {visual}},
      {"visual-full", "Full visual", framed_base(visual, frame(1, 1, 0, center, rounded, fit)), {visual}},
  };
  for (LayoutPresetEntry& e : entries) e.arrangement = e.arrangement.sanitized();
  return entries;
}

// The vector is const and lives until the program ends, so references to it and the pointers
// `entry` hands out stay valid.
const std::vector<LayoutPresetEntry>& LayoutPresetCatalog::built_in() {
  // A function-local static: built once under the compiler's thread-safe initialisation.
  static const std::vector<LayoutPresetEntry> catalogue = make_built_in();
  return catalogue;
}

// Searches in catalogue order, ignoring case, and gives null for an unknown id, which callers must
// check.
const LayoutPresetEntry* LayoutPresetCatalog::entry(std::string_view id) {
  for (const LayoutPresetEntry& e : built_in())
    if (case_insensitive_eq(e.id, id)) return &e;
  return nullptr;
}

// Whatever `choose` returns still passes through `available`. With only a screen, bubble-br first
// becomes the scene, then loses its camera overlay and leaves the screen alone.
LayoutArrangement resolved(const LayoutChoice& choice, const LayoutBubble& bubble, AvailableSources av) {
  return available(choose(choice, bubble, av), av);
}

std::string summary(const LayoutChoice& choice) {
  if (choice.preset) {
    const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(*choice.preset);
    if (entry && choice.arrangement) {
      // The preset is fitted to the arrangement's own bubble before comparing, so a moved, resized
      // or mirrored camera bubble does not count as customised. A changed split ratio or frame
      // does, and so does a hidden bubble.
      const LayoutBubble own =
          choice.arrangement->overlay ? choice.arrangement->overlay->bubble : LayoutBubble::defaults();
      if (entry->fitted_arrangement(own) != *choice.arrangement) return fmt::format("{}, customised", *choice.preset);
    }
    return *choice.preset;
  }
  // Reached only without a preset; an absent kind reads as custom whether or not an arrangement is
  // present.
  if (!choice.kind) return "custom";
  return std::string(word_of(*choice.kind));
}

// A cut is written without a time, as in "layout split-r, cut". Other styles print the stored
// duration, not the clamped one from `resolved_duration`.
std::string summary(const LayoutRegion& region) {
  const LayoutTransition& t = region.transition;
  const std::string transition = t.style == LayoutTransitionStyle::cut
                                     ? std::string("cut")
                                     : fmt::format("{} {} s", word_of(t.style), short_number(t.duration.seconds()));
  return fmt::format("layout {}, {}", summary(region.choice()), transition);
}

}  // namespace corvelin
