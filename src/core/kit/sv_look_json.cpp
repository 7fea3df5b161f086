/*
 * Translates look objects between the earlier JSON form and this system's values. Readers take
 * members one at a time through the look_json helpers and put a fallback where one does not read.
 * Larger readers call smaller ones: choice and region go through arrangement, which goes through
 * overlay, split and frame. The writers follow the same nesting, and leave out most optional parts
 * that are unset so that they read back as unset. A key or word changed on one side has to change
 * on the other as well.
 */
#include "core/kit/sv_look_json.h"

#include <variant>

#include "core/json/enum_words.h"
#include "core/kit/look_json.h"
#include "core/look/layout_presets.h"

namespace corvelin::sv_look {

using look_json::look_bool;
using look_json::look_field;
using look_json::look_number;
using look_json::look_string;

namespace {

// Colour texts that are known to read.
RGBA known_colour(std::string_view hex) { return RGBA::from_hex(hex).value_or(RGBA{}); }

// The last fallback for both inset colours: the screen's falls back to it directly, the camera's
// by way of the screen's.
const RGBA kOpaqueWhite{1, 1, 1, 1};

RGBA hex_or(const std::optional<RGBA>& read, const RGBA& fallback) { return read ? *read : fallback; }

// A missing member and a text that is no colour both give none, so callers use one fallback for
// the two cases.
std::optional<RGBA> colour_text(const JSONValue& object, std::string_view key) {
  const std::string* text = look_string(object, key);
  return text ? RGBA::from_hex(*text) : std::nullopt;
}

// A word of the format: only an exact word reads, anything else is none.
template <WordEnum E>
std::optional<E> word(const JSONValue& object, std::string_view key) {
  const std::string* text = look_string(object, key);
  return text ? from_word<E>(*text) : std::nullopt;
}

std::optional<LayoutFrame> frame_or_none(const JSONValue& object, std::string_view key) {
  const JSONValue* member = look_field(object, key);
  if (!member) return std::nullopt;
  return frame(*member);
}

JSONValue text(std::string_view s) { return JSONValue(s); }

template <WordEnum E>
JSONValue word_json(E value) {
  return JSONValue(word_of(value));
}

// std::visit needs a call operator for each alternative, so a new kind of backdrop does not
// compile until it is written here. Reading has no such check: backdrop() compares the kind words
// by hand and turns one it does not know into no backdrop.
JSONValue backdrop_json(const CanvasBackdrop& backdrop) {
  struct Writer {
    JSONValue operator()(const CanvasBackdrop::None&) const { return object({{"kind", text("none")}}); }
    JSONValue operator()(const CanvasBackdrop::Solid& s) const {
      return object({{"kind", text("solid")}, {"hex", JSONValue(s.color.hex())}});
    }
    JSONValue operator()(const CanvasBackdrop::Gradient& g) const {
      return object({{"kind", text("gradient")}, {"presetID", JSONValue(g.preset)}});
    }
    JSONValue operator()(const CanvasBackdrop::GradientCustom& g) const {
      return object({{"kind", text("gradientCustom")},
                     {"startHex", JSONValue(g.start.hex())},
                     {"endHex", JSONValue(g.end.hex())},
                     {"angle", JSONValue(g.angle)}});
    }
    JSONValue operator()(const CanvasBackdrop::Image& i) const {
      return object({{"kind", text("image")}, {"fileName", JSONValue(i.path)}, {"blur", JSONValue(i.blur)}});
    }
  };
  return std::visit(Writer{}, backdrop.value);
}

// The bubble goes under "layer", in the form camera_json gives it, which is what overlay() hands
// to bubble() when reading.
JSONValue overlay_json(const LayoutOverlay& overlay) {
  std::vector<JSONMember> members{{"source", word_json(overlay.source)}, {"layer", camera_json(overlay.bubble)}};
  if (overlay.frame) members.push_back({"frame", frame_json(*overlay.frame)});
  return object(std::move(members));
}

// The sources are written as "left" and "right" whatever the axis is, while their frames go under
// "firstFrame" and "secondFrame"; split() expects the same mix.
JSONValue split_json(const LayoutSplit& split) {
  std::vector<JSONMember> members{{"left", word_json(split.first)},
                                  {"right", word_json(split.second)},
                                  {"ratio", JSONValue(split.ratio)},
                                  {"gap", JSONValue(split.gap)},
                                  {"axis", word_json(split.axis)}};
  if (split.firstFrame) members.push_back({"firstFrame", frame_json(*split.firstFrame)});
  if (split.secondFrame) members.push_back({"secondFrame", frame_json(*split.secondFrame)});
  return object(std::move(members));
}

std::optional<LayoutOverlay> overlay(const JSONValue& arrangement) {
  const JSONValue* o = look_field(arrangement, "overlay");
  if (!o) return std::nullopt;
  const auto source = word<LayoutSource>(*o, "source");
  // The source is the one member an overlay cannot do without: with no known word here the whole
  // overlay is dropped, even if its layer and frame would read.
  if (!source) return std::nullopt;
  LayoutOverlay out;
  out.source = *source;
  const JSONValue* layer = look_field(*o, "layer");
  // A missing layer takes LayoutBubble::defaults(), whereas a layer that is present but incomplete
  // has its gaps filled by bubble().
  out.bubble = layer ? bubble(*layer) : LayoutBubble::defaults();
  out.frame = frame_or_none(*o, "frame");
  return out;
}

std::optional<LayoutSplit> split(const JSONValue& arrangement) {
  const JSONValue* s = look_field(arrangement, "split");
  if (!s) return std::nullopt;
  const auto left = word<LayoutSource>(*s, "left");
  const auto right = word<LayoutSource>(*s, "right");
  // Both sources are needed: a known "left" with an unknown "right" gives no split at all, and the
  // ratio, gap, axis and frames are then not looked at.
  if (!left || !right) return std::nullopt;
  LayoutSplit out;
  out.first = *left;
  out.second = *right;
  out.ratio = look_number(*s, "ratio").value_or(0.62);
  out.gap = look_number(*s, "gap").value_or(0.02);
  out.axis = word<LayoutSplitAxis>(*s, "axis").value_or(LayoutSplitAxis::horizontal);
  out.firstFrame = frame_or_none(*s, "firstFrame");
  out.secondFrame = frame_or_none(*s, "secondFrame");
  return out;
}

}  // namespace

CanvasStyle canvas_style(const JSONValue& style) {
  CanvasStyle out;
  out.backdrop = backdrop(look_field(style, "background"));
  out.padding = look_number(style, "padding").value_or(0);

  ItemFraming& screen = out.screen;
  screen.cornerRadius = look_number(style, "cornerRadius").value_or(0);
  screen.inset = look_number(style, "inset").value_or(0);
  screen.insetColor = hex_or(colour_text(style, "insetColorHex"), kOpaqueWhite);
  screen.shadow = look_number(style, "shadowStrength").value_or(0);

  // The camera's inset and its colour follow the screen's unless the style sets its own.
  ItemFraming& camera = out.camera;
  camera.cornerRadius = look_number(style, "pipCornerRadius").value_or(0);
  // The screen's framing has to be filled in before this point. With "inset" 8 and no "pipInset"
  // the camera gets 8, while a "pipInset" of 0 is a value of its own and stays 0. Corner radius
  // and shadow do not follow the screen; they fall back to 0.
  camera.inset = look_number(style, "pipInset").value_or(screen.inset);
  camera.insetColor = hex_or(colour_text(style, "pipInsetColorHex"), screen.insetColor);
  camera.shadow = look_number(style, "pipShadowStrength").value_or(0);

  // When the style does not say, space is reserved only if the screen casts a shadow: a strength
  // of 0.3 gives true, 0 or none gives false. The camera's shadow has no part in this.
  out.reservesShadowSpace = look_bool(style, "automaticallyReservesShadowSpace").value_or(screen.shadow > 0);
  return out;
}

CanvasBackdrop backdrop(const JSONValue* background) {
  if (!background) return CanvasBackdrop{};
  // A background may be a bare text instead of an object. It then names only a kind, so the colour
  // or preset is a fixed one, and "image" reads as no backdrop since there is no file to go with
  // it. "color" is accepted only in this form, not as the "kind" of an object.
  if (const std::string* shorthand = background->as_string()) {
    if (*shorthand == "color" || *shorthand == "solid")
      return CanvasBackdrop{CanvasBackdrop::Solid{known_colour("101014")}};
    if (*shorthand == "gradient") return CanvasBackdrop{CanvasBackdrop::Gradient{"midnight"}};
    return CanvasBackdrop{};
  }
  const std::string* kind = look_string(*background, "kind");
  if (!kind) return CanvasBackdrop{};
  if (*kind == "solid")
    return CanvasBackdrop{CanvasBackdrop::Solid{hex_or(backdrop_hex(*background, "hex"), known_colour("101014"))}};
  if (*kind == "gradient") {
    // The preset id is kept as it stands, with no check here that such a gradient exists; only a
    // missing one becomes "midnight".
    const std::string* preset = look_string(*background, "presetID");
    return CanvasBackdrop{CanvasBackdrop::Gradient{preset ? *preset : std::string("midnight")}};
  }
  if (*kind == "gradientCustom") {
    CanvasBackdrop::GradientCustom g;
    // Each end falls back by itself, so a gradient with only "startHex" keeps that colour and ends
    // in 00C9A7.
    g.start = hex_or(backdrop_hex(*background, "startHex"), known_colour("3A47D5"));
    g.end = hex_or(backdrop_hex(*background, "endHex"), known_colour("00C9A7"));
    g.angle = look_number(*background, "angle").value_or(135);
    return CanvasBackdrop{g};
  }
  if (*kind == "image") {
    const std::string* file = look_string(*background, "fileName");
    // An image needs a file name; without one there is no backdrop, whatever the blur says.
    if (!file || file->empty()) return CanvasBackdrop{};
    return CanvasBackdrop{CanvasBackdrop::Image{*file, look_number(*background, "blur").value_or(0)}};
  }
  return CanvasBackdrop{};
}

// Gives callers outside this file the same colour reading that backdrop() uses, while colour_text
// itself stays local.
std::optional<RGBA> backdrop_hex(const JSONValue& background, std::string_view key) {
  return colour_text(background, key);
}

// The fallbacks are the values a new LayoutBubble starts with, so changing its initial values also
// changes what an incomplete layer reads as.
LayoutBubble bubble(const JSONValue& layer) {
  LayoutBubble out;
  out.visible = look_bool(layer, "isVisible").value_or(out.visible);
  out.shape = word<LayoutShape>(layer, "shape").value_or(out.shape);
  out.center.x = look_number(layer, "centerX").value_or(out.center.x);
  out.center.y = look_number(layer, "centerY").value_or(out.center.y);
  out.relativeHeight = look_number(layer, "relativeHeight").value_or(out.relativeHeight);
  out.mirrored = look_bool(layer, "isMirrored").value_or(out.mirrored);
  return out;
}

// Unlike in bubble(), the fallbacks are spelled out here, so they hold whatever a new
// ScreenPlacement starts with.
ScreenPlacement screen(const JSONValue& layer) {
  ScreenPlacement out;
  out.center.x = look_number(layer, "centerX").value_or(0.5);
  out.center.y = look_number(layer, "centerY").value_or(0.5);
  out.scale = look_number(layer, "scale").value_or(1.0);
  return out;
}

LayoutFrame frame(const JSONValue& frame) {
  LayoutFrame out;
  out.anchor = word<LayoutAnchor>(frame, "anchor").value_or(LayoutAnchor::center);
  out.width = look_number(frame, "relativeWidth").value_or(1.0);
  out.height = look_number(frame, "relativeHeight").value_or(1.0);
  out.margin = look_number(frame, "margin").value_or(0);
  out.shape = word<LayoutShape>(frame, "shape").value_or(LayoutShape::rounded);
  out.fit = word<LayoutFit>(frame, "contentMode").value_or(LayoutFit::fit);
  if (const JSONValue* center = look_field(frame, "freeCenter")) {
    const JSONArray* xy = center->as_array();
    // The size is tested before the elements are touched. [0.2, 0.8] gives the point (0.2, 0.8);
    // [0.2] or [0.2, "x"] leaves the free centre unset, and the anchor has been read in either
    // case.
    if (xy && xy->size() == 2 && (*xy)[0].is_number() && (*xy)[1].is_number())
      out.freeCenter = Point{*(*xy)[0].as_number(), *(*xy)[1].as_number()};
  }
  // There is no fallback here: an absent ratio stays absent, and frame_json then leaves the member
  // out.
  out.aspectRatio = look_number(frame, "aspectRatio");
  return out;
}

LayoutArrangement arrangement(const JSONValue& arrangement) {
  LayoutArrangement out;
  // An unknown or missing base stays unset instead of taking a default source.
  out.base = word<LayoutSource>(arrangement, "base");
  out.baseFrame = frame_or_none(arrangement, "baseFrame");
  out.overlay = overlay(arrangement);
  out.split = split(arrangement);
  return out;
}

LayoutChoice choice(const JSONValue& selection) {
  LayoutChoice out;
  if (const std::string* preset = look_string(selection, "presetID")) out.preset = *preset;
  // Any arrangement member that is present and not null gives an arrangement, so an empty object
  // reads as one with nothing set, which is not the same as none.
  if (const JSONValue* a = look_field(selection, "arrangement")) out.arrangement = arrangement(*a);
  return out;
}

LayoutRegion region(const JSONValue& region) {
  LayoutRegion out;
  // Any word but these five, and no word at all, is the scene.
  out.kind = word<LayoutKind>(region, "kind").value_or(LayoutKind::scene);
  if (const std::string* preset = look_string(region, "presetID")) out.preset = *preset;
  if (const JSONValue* custom = look_field(region, "custom")) out.arrangement = arrangement(*custom);
  // "custom" only says that the region is described by its preset or arrangement when it has one.
  if (out.kind == LayoutKind::custom && (out.preset || out.arrangement)) out.kind.reset();

  const std::string* style = look_string(region, "transitionStyle");
  // Only the exact word "cut" gives a cut; a missing or unknown style eases.
  out.transition.style = style && *style == "cut" ? LayoutTransitionStyle::cut : LayoutTransitionStyle::ease;
  double seconds = look_number(region, "transitionDuration").value_or(0.4);
  // The duration is held to 0 to 2 seconds before it becomes a Time: -1 gives 0, 5 gives 2, and a
  // missing one has already become 0.4.
  if (seconds <= 0) seconds = 0;
  if (seconds > 2) seconds = 2;
  out.transition.duration = Time::from_seconds(seconds);
  return out;
}

JSONValue style_json(const CanvasStyle& style, const JSONValue* existing) {
  JSONObject out;
  // Starting from a copy of the existing object is what keeps the members not set below. An
  // existing value that is not an object is treated as if there were none.
  if (existing)
    if (const JSONObject* kept = existing->as_object()) out = *kept;
  // The background is replaced as a whole, so extra members inside the old one are not kept.
  out.set("background", backdrop_json(style.backdrop));
  out.set("padding", JSONValue(style.padding));
  out.set("automaticallyReservesShadowSpace", JSONValue(style.reservesShadowSpace));
  out.set("cornerRadius", JSONValue(style.screen.cornerRadius));
  out.set("inset", JSONValue(style.screen.inset));
  out.set("insetColorHex", JSONValue(style.screen.insetColor.hex()));
  out.set("shadowStrength", JSONValue(style.screen.shadow));
  out.set("pipCornerRadius", JSONValue(style.camera.cornerRadius));
  // The camera's inset and colour are written even when they came from the screen. A camera that
  // followed an inset of 8 is stored with "pipInset" 8 and no longer follows a later change of
  // "inset" in the document.
  out.set("pipInset", JSONValue(style.camera.inset));
  out.set("pipInsetColorHex", JSONValue(style.camera.insetColor.hex()));
  out.set("pipShadowStrength", JSONValue(style.camera.shadow));
  return JSONValue(std::move(out));
}

// Every member bubble() looks for is written, so reading the layer back does not depend on any
// default.
JSONValue camera_json(const LayoutBubble& bubble) {
  return object({{"isVisible", JSONValue(bubble.visible)},
                 {"shape", word_json(bubble.shape)},
                 {"centerX", JSONValue(bubble.center.x)},
                 {"centerY", JSONValue(bubble.center.y)},
                 {"relativeHeight", JSONValue(bubble.relativeHeight)},
                 {"isMirrored", JSONValue(bubble.mirrored)}});
}

JSONValue screen_json(const ScreenPlacement& screen) {
  return object({{"centerX", JSONValue(screen.center.x)},
                 {"centerY", JSONValue(screen.center.y)},
                 {"scale", JSONValue(screen.scale)}});
}

JSONValue frame_json(const LayoutFrame& frame) {
  std::vector<JSONMember> members{
      {"anchor", word_json(frame.anchor)},         {"relativeWidth", JSONValue(frame.width)},
      {"relativeHeight", JSONValue(frame.height)}, {"margin", JSONValue(frame.margin)},
      {"shape", word_json(frame.shape)},           {"contentMode", word_json(frame.fit)}};
  // Written as an array of x then y, the only form frame() accepts for a free centre.
  if (frame.freeCenter)
    members.push_back(
        {"freeCenter", JSONValue(JSONArray{JSONValue(frame.freeCenter->x), JSONValue(frame.freeCenter->y)})});
  if (frame.aspectRatio) members.push_back({"aspectRatio", JSONValue(*frame.aspectRatio)});
  return object(std::move(members));
}

// Parts that are unset are left out, so an arrangement with nothing set is written as an empty
// object and not as null.
JSONValue arrangement_json(const LayoutArrangement& arrangement) {
  std::vector<JSONMember> members;
  if (arrangement.base) members.push_back({"base", word_json(*arrangement.base)});
  if (arrangement.baseFrame) members.push_back({"baseFrame", frame_json(*arrangement.baseFrame)});
  if (arrangement.overlay) members.push_back({"overlay", overlay_json(*arrangement.overlay)});
  if (arrangement.split) members.push_back({"split", split_json(*arrangement.split)});
  return object(std::move(members));
}

std::optional<JSONValue> selection_json(const LayoutChoice& choice, const LayoutBubble& bubble) {
  // The preset id decides alone: a choice that has only an arrangement is not written either.
  if (!choice.preset) return std::nullopt;
  // An arrangement the choice already carries wins, even one with nothing set; the catalog is
  // asked only when there is none.
  std::optional<LayoutArrangement> written = choice.arrangement;
  if (!written)
    if (const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(*choice.preset))
      written = entry->fitted_arrangement(bubble);
  return object({{"presetID", JSONValue(*choice.preset)},
                 {"arrangement", written ? arrangement_json(*written) : JSONValue(JSONObject{})}});
}

// The id, segment index, start and end come from the caller, and region() does not read them back;
// it restores only the kind, preset, arrangement and transition.
JSONValue region_json(const LayoutRegion& region, std::string_view id, std::int64_t segment_index, double start,
                      double end) {
  const std::string_view style = region.transition.style == LayoutTransitionStyle::cut ? "cut" : "ease";
  // The duration is divided as doubles because whole-number division would turn 0.4 seconds into
  // 0. The segment index is also written as a double, which is exact up to 2^53.
  std::vector<JSONMember> members{
      {"id", JSONValue(id)},
      {"segmentIndex", JSONValue(static_cast<double>(segment_index))},
      {"start", JSONValue(start)},
      {"end", JSONValue(end)},
      {"kind", region.kind ? word_json(*region.kind) : text("custom")},
      {"transitionStyle", JSONValue(style)},
      {"transitionDuration",
       JSONValue(static_cast<double>(region.transition.duration.flicks) / static_cast<double>(Time::per_second))},
  };
  if (region.preset) members.push_back({"presetID", JSONValue(*region.preset)});
  // A region keeps its arrangement under "custom", where a selection uses "arrangement"; region()
  // and choice() each look for their own key.
  if (region.arrangement) members.push_back({"custom", arrangement_json(*region.arrangement)});
  return object(std::move(members));
}

std::string aspect_json(CanvasAspect aspect) {
  // With no default case, a compiler can warn about an aspect added without a word. The return
  // after the switch covers a value that is none of the enumerators.
  switch (aspect) {
    case CanvasAspect::original: return "original";
    case CanvasAspect::ratio16x9: return "landscape16x9";
    case CanvasAspect::ratio9x16: return "portrait9x16";
    case CanvasAspect::ratio1x1: return "square1x1";
    case CanvasAspect::ratio4x5: return "portrait4x5";
  }
  return "original";
}

// The vector is taken by value, so writers that build their members step by step can move them in.
JSONValue object(std::vector<JSONMember> members) { return JSONValue(JSONObject::from_members(std::move(members))); }

}  // namespace corvelin::sv_look
