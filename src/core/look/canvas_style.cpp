/*
 * Checks, stores and patches the look of a canvas: its backdrop, padding and the framing of its
 * screen, camera and optional visual. The codecs only decode and fill in defaults; ranges and
 * preset names are judged by CanvasStyle::problem(), which hands the parts to the helpers above
 * it. plainly_patched() applies a JSON patch straight to the fields, and its defaults must agree
 * with those in the codecs' read(). The gradient presets form one table that lookup, messages and
 * the default backdrop share.
 */
#include "core/look/canvas_style.h"

#include <array>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/json/json_value.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// No slack here: a stored value either lies in its range or not. NaN and infinities never do.
bool in_range(double v, double high) { return v >= 0 && v <= high; }

std::optional<std::string> framing_problem(const ItemFraming& f, std::string_view key) {
  if (!in_range(f.cornerRadius, 0.5))
    return fmt::format("{}.cornerRadius must be 0 to {}", key, shortest_double_text(0.5));
  if (!in_range(f.inset, 0.02)) return fmt::format("{}.inset must be 0 to {}", key, shortest_double_text(0.02));
  if (!in_range(f.shadow, 1)) return fmt::format("{}.shadow must be 0 to 1", key);
  return std::nullopt;
}

std::string preset_ids() {
  std::string ids;
  for (const BackdropGradient& g : BackdropGradient::presets()) {
    if (!ids.empty()) ids += ", ";
    ids += g.id;
  }
  return ids;
}

// None and a solid colour match no branch and so have no problem. A custom angle may be any finite
// number, negative or above 360 too.
std::optional<std::string> backdrop_problem(const CanvasBackdrop& b) {
  if (const auto* g = std::get_if<CanvasBackdrop::Gradient>(&b.value)) {
    if (!BackdropGradient::preset(g->preset))
      return fmt::format("no backdrop gradient \"{}\"; the presets are {}", g->preset, preset_ids());
  } else if (const auto* c = std::get_if<CanvasBackdrop::GradientCustom>(&b.value)) {
    if (!std::isfinite(c->angle)) return std::string("the gradient's angle must be a number");
  } else if (const auto* i = std::get_if<CanvasBackdrop::Image>(&b.value)) {
    if (i->path.empty()) return std::string("the backdrop image needs a path");
    if (!in_range(i->blur, 1)) return std::string("the backdrop image's blur must be 0 to 1");
  }
  return std::nullopt;
}

// Text that does not parse gives a default colour and no error, so the rows below must hold valid
// hex texts.
RGBA hex_colour(std::string_view text) { return RGBA::from_hex(text).value_or(RGBA{}); }

// The ids are what styles store, so renaming one leaves saved styles without their preset. They
// must differ by more than case, since the lookup ignores it and takes the first match. "midnight"
// is also named by read_kind() and suggested().
std::vector<BackdropGradient> make_presets() {
  struct Row {
    const char* id;
    const char* name;
    const char* start;
    const char* end;
    GradientDirection direction;
  };
  constexpr GradientDirection vertical = GradientDirection::vertical;
  constexpr GradientDirection diagonal = GradientDirection::diagonal;
  static constexpr Row rows[] = {
      {"midnight", "Midnight", "#1B2735", "#090A0F", vertical},
      {"dusk", "Dusk", "#41295A", "#2F0743", diagonal},
      {"ember", "Ember", "#F12711", "#F5AF19", diagonal},
      {"mint", "Mint", "#00B4A0", "#0F3443", vertical},
      {"tide", "Tide", "#2193B0", "#6DD5ED", diagonal},
      {"blush", "Blush", "#FFAFBD", "#FFC3A0", diagonal},
      {"slate", "Slate", "#485563", "#29323C", vertical},
      {"violet", "Violet", "#654EA3", "#EAAFC8", diagonal},
      {"graphite", "Graphite", "#2C2C34", "#131316", vertical},
      {"obsidian", "Obsidian", "#141E30", "#243B55", diagonal},
      {"indigo", "Indigo", "#4B6CB7", "#182848", vertical},
      {"cobalt", "Cobalt", "#2B5876", "#4E4376", diagonal},
      {"aurora", "Aurora", "#00C9A7", "#3A47D5", diagonal},
      {"lagoon", "Lagoon", "#43C6AC", "#191654", vertical},
      {"moss", "Moss", "#3E5151", "#DECBA4", diagonal},
      {"forest", "Forest", "#134E5E", "#71B280", diagonal},
      {"citrus", "Citrus", "#FDC830", "#F37335", diagonal},
      {"sunset", "Sunset", "#FF512F", "#DD2476", diagonal},
      {"coral", "Coral", "#FF9966", "#FF5E62", vertical},
      {"peach", "Peach", "#FFE8D6", "#FFB4A2", diagonal},
      {"lilac", "Lilac", "#E0C3FC", "#8EC5FC", diagonal},
      {"orchid", "Orchid", "#DA22FF", "#9733EE", vertical},
      {"porcelain", "Porcelain", "#F5F7FA", "#C3CFE2", vertical},
      {"sand", "Sand", "#EACDA3", "#D6AE7B", diagonal},
  };
  std::vector<BackdropGradient> out;
  out.reserve(std::size(rows));
  for (const Row& r : rows) out.push_back({r.id, r.name, hex_colour(r.start), hex_colour(r.end), r.direction});
  return out;
}

// These are the member names used in JSON; read_kind() and the Writer below spell them again, so a
// new kind has to be added in all three places.
constexpr std::array<std::string_view, 5> kBackdropKinds = {"none", "solid", "gradient", "gradientCustom", "image"};

// "none" has no branch and returns the backdrop as constructed. A solid without a colour becomes
// opaque black, while a custom gradient must name both its colours and an image its path.
Result<CanvasBackdrop, DecodeError> read_kind(std::string_view kind, const Obj& o) {
  CanvasBackdrop b;
  if (kind == "solid") {
    b.value = CanvasBackdrop::Solid{TRY(o.get_or<RGBA>("color", RGBA{0, 0, 0, 1}))};
  } else if (kind == "gradient") {
    b.value = CanvasBackdrop::Gradient{TRY(o.get_or<std::string>("preset", "midnight"))};
  } else if (kind == "gradientCustom") {
    CanvasBackdrop::GradientCustom c;
    c.start = TRY(o.req<RGBA>("start"));
    c.end = TRY(o.req<RGBA>("end"));
    c.angle = TRY(o.get_or<double>("angle", 135.0));
    b.value = c;
  } else if (kind == "image") {
    CanvasBackdrop::Image i;
    i.path = TRY(o.req<std::string>("path"));
    i.blur = TRY(o.get_or<double>("blur", 0.0));
    b.value = i;
  }
  return b;
}

// What the general way does to each member, written out: a null member is removed, so the reader gives
// that field its default; an object merges into the field's own object, which is written whole when the
// field is there and starts empty when it is not; any other value replaces the field and is read as it.
// Fields the patch does not name come back unchanged from the general way: numbers are written and read as
// the same double, NaN and infinities included, and texts as the same bytes.

bool patched_number(const JSONValue& value, double& field) {
  if (value.is_null()) {
    field = 0;  // every number a framing or the style reads defaults to 0
    return true;
  }
  const double* n = value.as_number();
  // A value that is not a number leaves the field as it was and returns false, which ends the
  // whole patch.
  if (n) field = *n;
  return n != nullptr;
}

// A colour's channels r, g and b are required and a is 1 when missing; `there` says whether the merge has a
// colour to start from.
bool patched_colour(const JSONValue& value, RGBA& field, bool there) {
  // White is the default that the framing's reader gives a missing inset colour, the one colour
  // patched here.
  if (value.is_null()) {
    field = RGBA{1, 1, 1, 1};
    return true;
  }
  const JSONObject* patch = value.as_object();
  if (!patch) return false;
  // Alpha starts at 1 because the patch may leave it out; r, g and b are placeholders that the
  // patch has to replace.
  if (!there) field = RGBA{0, 0, 0, 1};
  int channels = 0;
  for (const JSONMember& m : *patch) {
    const std::string_view key = m.key;
    if (key == "a") {
      if (m.value.is_null())
        field.a = 1;
      else if (const double* n = m.value.as_number())
        field.a = *n;
      else
        return false;
      continue;
    }
    double* channel = key == "r" ? &field.r : key == "g" ? &field.g : key == "b" ? &field.b : nullptr;
    // A channel cannot be removed, as it has no default, and an unknown key is refused along with
    // a value that is not a number.
    const double* n = m.value.as_number();
    if (!channel || !n) return false;
    *channel = *n;
    ++channels;
  }
  // With a colour to start from, {"r": 0.5} is enough and keeps g, b and a. Without one it counts
  // a single channel and fails, since all three are needed.
  return there || channels == 3;
}

// `there` is handed on to the inset colour, because a framing that exists has a whole colour to
// merge into and a new one has none. On false, members handled earlier may already be changed, so
// the caller has to drop the field.
bool patched_framing(const JSONValue& value, ItemFraming& field, bool there) {
  if (value.is_null()) {
    field = ItemFraming{};
    return true;
  }
  const JSONObject* patch = value.as_object();
  if (!patch) return false;
  if (!there) field = ItemFraming{};
  for (const JSONMember& m : *patch) {
    const std::string_view key = m.key;
    const bool read = key == "cornerRadius" ? patched_number(m.value, field.cornerRadius)
                      : key == "inset"      ? patched_number(m.value, field.inset)
                      : key == "shadow"     ? patched_number(m.value, field.shadow)
                      : key == "insetColor" ? patched_colour(m.value, field.insetColor, there)
                                            : false;
    if (!read) return false;
  }
  return true;
}

}  // namespace

// Reports the first problem only, going from the padding through the framings to the backdrop. A
// missing visual is not a problem.
std::optional<std::string> CanvasStyle::problem() const {
  if (!in_range(padding, 0.2)) return fmt::format("padding must be 0 to {}", shortest_double_text(0.2));
  if (auto p = framing_problem(screen, "screen")) return p;
  if (auto p = framing_problem(camera, "camera")) return p;
  if (visual)
    if (auto p = framing_problem(*visual, "visual")) return p;
  return backdrop_problem(backdrop);
}

// Fields not set here keep their defaults, so there is no visual. The framings are filled by
// position and depend on the order of ItemFraming's fields.
CanvasStyle CanvasStyle::suggested() {
  CanvasStyle s;
  s.backdrop.value = CanvasBackdrop::Gradient{"midnight"};
  s.padding = 0.06;
  s.screen = ItemFraming{0.02, 0.001, RGBA{1, 1, 1, 1}, 0.5};
  s.camera = ItemFraming{0.5, 0, RGBA{1, 1, 1, 1}, 0.5};
  return s;
}

// Built on the first call and never changed afterwards, so the pointers that preset() returns stay
// valid while the program runs.
const std::vector<BackdropGradient>& BackdropGradient::presets() {
  static const std::vector<BackdropGradient> table = make_presets();
  return table;
}

// Null when no preset matches. Case is ignored, so a style that stores "Midnight" finds
// "midnight".
const BackdropGradient* BackdropGradient::preset(std::string_view id) {
  for (const BackdropGradient& g : presets())
    if (case_insensitive_eq(g.id, id)) return &g;
  return nullptr;
}

Result<ItemFraming, DecodeError> JsonCodec<ItemFraming>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ItemFraming f;
  f.cornerRadius = TRY(o.get_or<double>("cornerRadius", 0.0));
  f.inset = TRY(o.get_or<double>("inset", 0.0));
  f.insetColor = TRY(o.get_or<RGBA>("insetColor", RGBA{1, 1, 1, 1}));
  f.shadow = TRY(o.get_or<double>("shadow", 0.0));
  return f;
}

Json JsonCodec<ItemFraming>::write(const ItemFraming& f) {
  return Json::from(ObjOut()
                        .put("cornerRadius", f.cornerRadius)
                        .put("inset", f.inset)
                        .put("insetColor", f.insetColor)
                        .put("shadow", f.shadow));
}

// The kind is told by which member is present, so exactly one known name is required; members with
// other names are passed over.
Result<CanvasBackdrop, DecodeError> JsonCodec<CanvasBackdrop>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // The object's members are in byte order, so the kinds found come out sorted for the message.
  std::vector<std::string_view> found;
  for (const Member& m : o.object())
    for (std::string_view kind : kBackdropKinds)
      if (m.key == kind) found.push_back(kind);
  if (found.empty())
    return unexpected(DecodeError::create("A backdrop needs one of: none, solid, gradient, gradientCustom, image"));
  // With both "solid" and "image" present, the message ends in "not image and solid".
  if (found.size() > 1)
    return unexpected(DecodeError::create(fmt::format("A backdrop is one kind, not {}", fmt::join(found, " and "))));
  // The name was found among the members above, so there is a value to dereference. It must itself
  // be an object, even for "none".
  const Obj inner = TRY(Obj::of(*o.raw(found.front())));
  return read_kind(found.front(), inner);
}

// Wraps the fields in a single member named after the kind, the shape that read() requires.
// std::visit needs an overload for every alternative, so a kind added to the variant will not
// compile until it is written here.
Json JsonCodec<CanvasBackdrop>::write(const CanvasBackdrop& b) {
  struct Writer {
    Json operator()(const CanvasBackdrop::None&) const {
      return Json::from(ObjOut().put_json("none", Json::from(ObjOut())));
    }
    Json operator()(const CanvasBackdrop::Solid& s) const {
      return Json::from(ObjOut().put_json("solid", Json::from(ObjOut().put("color", s.color))));
    }
    Json operator()(const CanvasBackdrop::Gradient& g) const {
      return Json::from(ObjOut().put_json("gradient", Json::from(ObjOut().put("preset", g.preset))));
    }
    Json operator()(const CanvasBackdrop::GradientCustom& c) const {
      return Json::from(ObjOut().put_json(
          "gradientCustom", Json::from(ObjOut().put("start", c.start).put("end", c.end).put("angle", c.angle))));
    }
    Json operator()(const CanvasBackdrop::Image& i) const {
      return Json::from(ObjOut().put_json("image", Json::from(ObjOut().put("path", i.path).put("blur", i.blur))));
    }
  };
  return std::visit(Writer{}, b.value);
}

// Any member may be missing, so an empty object gives a default style. Numbers out of range are
// kept as read.
Result<CanvasStyle, DecodeError> JsonCodec<CanvasStyle>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  CanvasStyle s;
  s.backdrop = TRY(o.get_or<CanvasBackdrop>("backdrop", CanvasBackdrop{}));
  s.padding = TRY(o.get_or<double>("padding", 0.0));
  s.reservesShadowSpace = TRY(o.get_or<bool>("reservesShadowSpace", false));
  s.screen = TRY(o.get_or<ItemFraming>("screen", ItemFraming{}));
  s.camera = TRY(o.get_or<ItemFraming>("camera", ItemFraming{}));
  s.visual = TRY(o.opt<ItemFraming>("visual"));
  return s;
}

Json JsonCodec<CanvasStyle>::write(const CanvasStyle& s) {
  return Json::from(ObjOut()
                        .put("backdrop", s.backdrop)
                        .put("padding", s.padding)
                        .put("reservesShadowSpace", s.reservesShadowSpace)
                        .put("screen", s.screen)
                        .put("camera", s.camera)
                        .put_opt("visual", s.visual));
}

// Returns the patched style, or none as soon as a member cannot be handled here; "backdrop" and
// unknown keys are among those. Ranges are not checked: a padding of 0.9 is taken, and problem()
// would refuse it afterwards.
std::optional<CanvasStyle> plainly_patched(const CanvasStyle& style, const JSONObject& patch) {
  // The helpers may write some fields before a later one fails, so they work on a copy that is
  // dropped on failure.
  CanvasStyle out = style;
  for (const JSONMember& m : patch) {
    const std::string_view key = m.key;
    bool read = false;
    if (key == "padding") {
      read = patched_number(m.value, out.padding);
    } else if (key == "reservesShadowSpace") {
      const bool* b = m.value.as_bool();
      read = b || m.value.is_null();
      // Null turns the flag off, its default when missing.
      if (read) out.reservesShadowSpace = b && *b;
    } else if (key == "screen" || key == "camera") {
      // Screen and camera are plain members and write() puts both out whole, so there is something
      // to merge into.
      read = patched_framing(m.value, key == "screen" ? out.screen : out.camera, true);
    } else if (key == "visual") {
      if (m.value.is_null()) {
        out.visual.reset();
        read = true;
      } else {
        // A missing visual starts from the defaults, so even an empty object brings one into
        // being, while null above takes it away. has_value() is asked before the assignment below,
        // so it still tells whether the style had one.
        ItemFraming visual = out.visual.value_or(ItemFraming{});
        read = patched_framing(m.value, visual, out.visual.has_value());
        out.visual = visual;
      }
    }
    if (!read) return std::nullopt;
  }
  return out;
}

}  // namespace corvelin
