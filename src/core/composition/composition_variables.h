#pragma once
// The variables an HTML composition declares (texts, numbers, colours, switches, choices, fonts, images),
// which the user fills in per clip, and the visual source of an HTML visual clip: its composition file and
// declarations, kept as one JSON text in the clip's graphic content.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json.h"
#include "core/model/graphic_content.h"
#include "core/params/param_value.h"
#include "core/result.h"

namespace corvelin::composition {

// The graphic template word of HTML visuals.
inline constexpr std::string_view kVisualTemplate = "hyperframes";

enum class VariableKind { string, number, color, boolean, enumeration, font, image };

// Who draws a visual: the headless-browser renderer add-on or the system web view.
enum class RendererChoice { addon, webkit };

}  // namespace corvelin::composition

namespace corvelin {

template <>
struct EnumWords<composition::VariableKind> {
  static constexpr std::string_view type_name = "VariableKind";
  using K = composition::VariableKind;
  static constexpr std::array words = {
      EnumWord<K>{K::string, "string"},   EnumWord<K>{K::number, "number"},    EnumWord<K>{K::color, "color"},
      EnumWord<K>{K::boolean, "boolean"}, EnumWord<K>{K::enumeration, "enum"}, EnumWord<K>{K::font, "font"},
      EnumWord<K>{K::image, "image"},
  };
};

template <>
struct EnumWords<composition::RendererChoice> {
  static constexpr std::string_view type_name = "RendererChoice";
  using R = composition::RendererChoice;
  static constexpr std::array words = {EnumWord<R>{R::addon, "addon"}, EnumWord<R>{R::webkit, "webkit"}};
};

}  // namespace corvelin

namespace corvelin::composition {

// The seven words, matched exactly: no trimming, case counts.
std::optional<VariableKind> variable_kind_from_raw(std::string_view word);
// "webkit" or "addon" after trimming; anything else gives none.
std::optional<RendererChoice> renderer_choice_from_raw(std::string_view text);

// One declared variable.
struct VariableDecl {
  std::string id;     // the name under which the composition reads the value
  std::string label;  // the name shown to the user
  VariableKind kind = VariableKind::string;
  ParamValue default_value;          // a Number for numbers, a Bool for switches, a Text for every other kind
  std::vector<std::string> options;  // the choices of an enum

  // Reads {"id", "label", "type", "default", "options"}; none when anything required is missing or does not
  // fit the kind. Options that are numbers become their text; other elements that are not texts are dropped.
  static std::optional<VariableDecl> read(const Json& j);
  // Writes "options" only when there are some, or for an enum, which cannot be read back without them.
  Json to_json() const;
  // The value to store for a candidate, or the message "{label} ({id}) takes {expected}.".
  Result<ParamValue, std::string> check(const ParamValue& candidate) const;

  friend bool operator==(const VariableDecl&, const VariableDecl&) = default;
};

// A JSON array of declarations read leniently: elements that do not read are dropped; none read from
// anything that is not an array.
std::vector<VariableDecl> read_declarations(const Json& j);
Json declarations_json(const std::vector<VariableDecl>& declarations);

// Whether the text is a kit token reference: "{name}" around a design token name.
bool is_token_reference(std::string_view text);

// The content of an HTML visual clip.
struct VisualSource {
  std::string composition;  // the composition file's path as stored in the clip
  std::vector<VariableDecl> variables;

  // The source of a graphic whose template is "hyperframes" and whose propsJSON is an object with a string
  // "composition"; none for any other graphic. Declarations that do not read are dropped.
  static std::optional<VisualSource> of(const GraphicContent& graphic);

  // The clip's own value of the variable, else the first declaration's default, else none.
  std::optional<ParamValue> value(const GraphicContent& graphic, std::string_view id) const;
  // The first declaration of that id, or null.
  const VariableDecl* variable(std::string_view id) const;

  // The stored JSON texts, compact: "composition" and "variables"; for a template also "renderer" (only
  // "webkit", when asked for) and "template" (when given).
  std::string props_json() const;
  std::string props_json_for_template(bool webkit, const std::optional<std::string>& template_id) const;

  // The renderer the graphic's propsJSON asks for: webkit only for a string "renderer" that trims to
  // "webkit", the add-on otherwise (a missing or broken propsJSON included).
  static RendererChoice renderer(const GraphicContent& graphic);
  // The non-empty "template" string of the graphic's propsJSON.
  static std::optional<std::string> template_name(const GraphicContent& graphic);

  friend bool operator==(const VisualSource&, const VisualSource&) = default;
};

// The values handed to a renderer: every entry of the graphic's props in key order, colours as "#RRGGBB"
// and every other value in its JSON form.
Json variables_json(const GraphicContent& graphic);

}  // namespace corvelin::composition
