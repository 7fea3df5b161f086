#pragma once
// The settings file of a graphic template (graphic.json): what the template is called, how long a clip of it
// runs, where it sits in depth, who draws it, the fields a user fills in, the style slots and moves a clip may
// change and the parameters a new clip starts with. Read in a fixed order, the first failure ending the read.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/composition/composition_variables.h"
#include "core/json/enum_words.h"
#include "core/model/picture_words.h"
#include "core/params/param_value.h"

namespace corvelin::graphic_templates {

enum class FieldKind { text, number, list, colour };

// The first four take colours, the last two font families.
enum class StyleSlot { accent, surface, text, background, heading, body };

// own keeps the composition's own moves; the others move the whole graphic (none: not at all).
enum class MotionChoice { own, fade, slide, wipe, none };

}  // namespace corvelin::graphic_templates

namespace corvelin {

template <>
struct EnumWords<graphic_templates::FieldKind> {
  static constexpr std::string_view type_name = "FieldKind";
  using K = graphic_templates::FieldKind;
  static constexpr std::array words = {EnumWord<K>{K::text, "text"}, EnumWord<K>{K::number, "number"},
                                       EnumWord<K>{K::list, "list"}, EnumWord<K>{K::colour, "colour"}};
};

template <>
struct EnumWords<graphic_templates::StyleSlot> {
  static constexpr std::string_view type_name = "StyleSlot";
  using S = graphic_templates::StyleSlot;
  static constexpr std::array words = {EnumWord<S>{S::accent, "accent"},   EnumWord<S>{S::surface, "surface"},
                                       EnumWord<S>{S::text, "text"},       EnumWord<S>{S::background, "background"},
                                       EnumWord<S>{S::heading, "heading"}, EnumWord<S>{S::body, "body"}};
};

template <>
struct EnumWords<graphic_templates::MotionChoice> {
  static constexpr std::string_view type_name = "MotionChoice";
  using M = graphic_templates::MotionChoice;
  static constexpr std::array words = {EnumWord<M>{M::own, "own"}, EnumWord<M>{M::fade, "fade"},
                                       EnumWord<M>{M::slide, "slide"}, EnumWord<M>{M::wipe, "wipe"},
                                       EnumWord<M>{M::none, "none"}};
};

}  // namespace corvelin

namespace corvelin::graphic_templates {

// A field's value: Text (colours too), Number or List.
struct FieldValue {
  using Value = std::variant<std::string, double, std::vector<std::string>>;
  Value value;

  static FieldValue text(std::string v) { return FieldValue{Value(std::in_place_index<0>, std::move(v))}; }
  static FieldValue number(double v) { return FieldValue{Value(std::in_place_index<1>, v)}; }
  static FieldValue list(std::vector<std::string> v) { return FieldValue{Value(std::in_place_index<2>, std::move(v))}; }

  const std::string* as_text() const { return std::get_if<0>(&value); }
  const double* as_number() const { return std::get_if<1>(&value); }
  const std::vector<std::string>* as_list() const { return std::get_if<2>(&value); }

  friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

// What a message calls a slot: "Accent", "Card", "Text", "Background", "Heading font", "Body font".
std::string_view title(StyleSlot slot);
// Where a clip keeps the slot's value: "style.accent" and so on.
std::string_view parameter_key(StyleSlot slot);
bool takes_colour(StyleSlot slot);

// Trimmed of white space and line breaks, then the exact word; none otherwise.
std::optional<StyleSlot> style_slot_from_raw(std::string_view text);
std::optional<MotionChoice> motion_choice_from_raw(std::string_view text);

// The still that stands for the template.
struct Poster {
  double at = 0;                     // seconds into the clip
  std::optional<std::string> image;  // the picture's file name

  friend bool operator==(const Poster&, const Poster&) = default;
};

// One value a user fills in.
struct TemplateField {
  std::string id;  // the clip parameter and composition variable that carry the value
  std::string label;
  FieldKind kind = FieldKind::text;
  FieldValue default_value;
  std::optional<std::uint64_t> max_length;  // characters of a text, or of each item of a list
  std::optional<std::uint64_t> min_items;
  std::optional<std::uint64_t> max_items;
  std::uint64_t decimals = 0;  // 0: whole numbers only
  std::optional<double> min;
  std::optional<double> max;
  bool optional = false;           // a text may be left empty
  std::optional<std::string> box;  // CSS selector of what shows the field

  friend bool operator==(const TemplateField&, const TemplateField&) = default;
};

struct TemplateFile {
  std::string name;
  std::string summary;
  composition::RendererChoice renderer = composition::RendererChoice::webkit;
  double length = 0;      // seconds
  double min_length = 0;  // seconds
  Depth depth = Depth::front;
  bool fills_frame = false;
  Poster poster;
  std::vector<TemplateField> fields;
  std::vector<StyleSlot> style;
  std::vector<MotionChoice> motion;  // always begins with own
  std::map<std::string, ParamValue> props;
  std::optional<std::string> saved_at;

  friend bool operator==(const TemplateFile&, const TemplateFile&) = default;
};

// The settings file as written: "formatVersion" 1, motion without its leading own, "props" only when not
// empty and "savedAt" only when present.
Json settings_json(const TemplateFile& file);

}  // namespace corvelin::graphic_templates

namespace corvelin {

// Words with their own messages: "a field kind is text, number, list or colour" and "\"x\" isn't a field
// kind (text, number, list or colour)", matched exactly; style slots and motions trimmed first.
template <>
struct JsonCodec<graphic_templates::FieldKind> {
  static Result<graphic_templates::FieldKind, DecodeError> read(const Json& j);
  static Json write(graphic_templates::FieldKind v) { return Json(word_of(v)); }
};

template <>
struct JsonCodec<graphic_templates::StyleSlot> {
  static Result<graphic_templates::StyleSlot, DecodeError> read(const Json& j);
  static Json write(graphic_templates::StyleSlot v) { return Json(word_of(v)); }
};

template <>
struct JsonCodec<graphic_templates::MotionChoice> {
  static Result<graphic_templates::MotionChoice, DecodeError> read(const Json& j);
  static Json write(graphic_templates::MotionChoice v) { return Json(word_of(v)); }
};

template <>
struct JsonCodec<graphic_templates::Poster> {
  static Result<graphic_templates::Poster, DecodeError> read(const Json& j);
  static Json write(const graphic_templates::Poster& v);
};

template <>
struct JsonCodec<graphic_templates::TemplateField> {
  static Result<graphic_templates::TemplateField, DecodeError> read(const Json& j);
  static Json write(const graphic_templates::TemplateField& v);
};

template <>
struct JsonCodec<graphic_templates::TemplateFile> {
  static Result<graphic_templates::TemplateFile, DecodeError> read(const Json& j);
};

}  // namespace corvelin
