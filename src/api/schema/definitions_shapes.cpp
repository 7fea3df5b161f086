/*
 * Builds the JSON schemas of the small geometry and picture shapes through the S builders, a fresh
 * value on each call. Shapes refer to one another by name, not by nesting: a transform holds a
 * "$ref" to Point and a cutout an array of "$ref"s to Mask, so those names must match the keys
 * under "$defs". The objects are closed, so a new field must be listed here before a document may
 * carry it.
 */
#include "api/schema/definitions_shapes.h"

#include "api/schema/schema_builder.h"

namespace corvelin::command_schema {

namespace {

// nullopt fills the description's place, so 0 and 1 land as minimum and maximum; both ends are
// allowed.
JSONValue fraction() { return S::number(std::nullopt, 0, 1); }

}  // namespace

JSONValue point() {
  return S::object({{"x", S::number()}, {"y", S::number()}}, {"x", "y"},
                   "Canvas units: (0, 0) top left, (1, 1) bottom right.", Closed::yes);
}

JSONValue rect() {
  return S::object({{"x", S::number()}, {"y", S::number()}, {"width", S::number()}, {"height", S::number()}},
                   {"x", "y", "width", "height"}, "Source units, 0...1 from the top left.", Closed::yes);
}

// Alpha is left out of the required names, so {"r": 1, "g": 0, "b": 0} matches.
JSONValue rgba() {
  return S::object({{"r", fraction()}, {"g", fraction()}, {"b", fraction()}, {"a", fraction()}}, {"r", "g", "b"},
                   "0...1 per channel; a defaults to 1.", Closed::yes);
}

// No edge is required: {"left": 0.1} alone matches.
JSONValue crop() {
  return S::object({{"left", fraction()}, {"top", fraction()}, {"right", fraction()}, {"bottom", fraction()}}, {},
                   "Fractions of the source hidden at each edge.", Closed::yes);
}

JSONValue transform() {
  return S::object(
      {
          {"position", S::ref_("Point")},
          {"scale", S::number("1 fits the canvas; the camera bubble (applyLayout pipRight) is 0.24.")},
          {"rotation", S::number("Degrees clockwise.")},
      },
      {}, std::nullopt, Closed::yes);
}

// Only rect must be sent; it is the full Rect shape, with its own four required members.
JSONValue mask() {
  return S::object(
      {
          {"shape", S::enumeration(into_names({"rectangle", "roundedRectangle", "ellipse"}))},
          {"mode", S::enumeration(into_names({"include", "exclude"}))},
          {"rect", S::ref_("Rect")},
          {"cornerRadius", S::number()},
          {"feather", S::number()},
      },
      {"rect"}, std::nullopt, Closed::yes);
}

JSONValue cutout() {
  return S::object(
      {
          {"enabled", S::typed("boolean")},
          {"mode", S::enumeration(into_names({"person", "personAndProps"}))},
          {"edgeFeather", S::number()},
          {"choke", S::number()},
          {"repairMasks", S::array(S::ref_("Mask"))},
      },
      {}, "The AI portrait cutout.", Closed::yes);
}

JSONValue format_override() {
  return S::object({{"transform", S::ref_("Transform")}, {"crop", S::ref_("Crop")}, {"hidden", S::typed("boolean")}},
                   {}, std::nullopt, Closed::yes);
}

}  // namespace corvelin::command_schema
