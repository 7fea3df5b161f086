#pragma once
// A graphic a user places on the timeline and fills in: an HTML composition whose texts, numbers, lists and
// colours come from named fields, with its settings. Pack templates are put together from their files with
// the pack's shared style and script; saved templates are read back as they were written.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/graphic_templates/template_file.h"
#include "core/result.h"

namespace corvelin::graphic_templates {

// The marker comments a pack composition holds where the shared style and script go.
inline constexpr std::string_view kBaseMarker = "<!-- nimbrello:base -->";
inline constexpr std::string_view kRuntimeMarker = "<!-- nimbrello:runtime -->";

struct GraphicTemplate : TemplateFile {
  std::string id;                   // the pack entry's id, or a saved template's name within its pack
  std::optional<std::string> pack;  // a content pack's id, "my", or "kit/" and a kit's name
  std::string composition;          // the HTML a clip of the template renders
  std::optional<std::vector<unsigned char>> poster_image;  // PNG

  // A pack template: fields declared as composition variables on the html element, the base style and the
  // runtime script put in at their markers. No pack is set. Errors begin with the id.
  static Result<GraphicTemplate, std::string> from_files(std::string_view id, std::string_view settings,
                                                         std::string_view composition, std::string_view base_style,
                                                         std::string_view runtime_script,
                                                         std::optional<std::vector<unsigned char>> poster);
  // A saved template, whose composition must already declare every field; it is kept unchanged.
  static Result<GraphicTemplate, std::string> from_saved(std::string_view pack, std::string_view id,
                                                         std::string_view settings, std::string_view composition,
                                                         std::optional<std::vector<unsigned char>> poster);

  // "{pack}/{id}", or the id alone without a pack.
  std::string full_id() const;
  // Saved by the user: with savedAt, or in the pack "my" or a pack under "kit/".
  bool is_saved() const;
  // The first field with that id.
  const TemplateField* field(std::string_view field_id) const;
  // What a clip with these parameters shows in the field: its own value where it can be read as the field's
  // kind, else the default; none when the template has no such field.
  std::optional<FieldValue> field_value(std::string_view field_id,
                                        const std::map<std::string, ParamValue>& params) const;
  // The clip's "motion.speed", when it is or reads as a finite number.
  static std::optional<double> speed_value(const std::map<std::string, ParamValue>& params);
  // The clip's value for the slot: a text trimmed, when not empty, or a colour as "#RRGGBB".
  static std::optional<std::string> style_value(const std::map<std::string, ParamValue>& params, StyleSlot slot);
  // The given field values, in key order, checked and turned into clip parameters; nulls are skipped. Fails at
  // the first key that names no field or whose value the field refuses.
  Result<std::map<std::string, ParamValue>, std::string> check_fields(const Object& given) const;
  // The settings file.
  Json file_json() const { return settings_json(*this); }

  friend bool operator==(const GraphicTemplate&, const GraphicTemplate&) = default;
};

}  // namespace corvelin::graphic_templates
