#pragma once
// What makes a clip a graphic: the template it is drawn from, its property values and the layers of its
// composition, each placed around the person and optionally drawn as frosted glass.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/model/picture_words.h"
#include "core/params/param_value.h"

namespace corvelin {

// Drawn in place of the layer's own pixels: what lies under its shape, blurred and tinted, with a lit edge.
struct GlassMaterial {
  std::optional<double> blur;
  std::optional<std::string> tint;
  std::optional<double> edge;

  friend bool operator==(const GlassMaterial&, const GlassMaterial&) = default;
};

struct GraphicLayer {
  std::string id;
  Depth depth = Depth::front;
  std::optional<GlassMaterial> glass;

  friend bool operator==(const GraphicLayer&, const GraphicLayer&) = default;
};

struct GraphicContent {
  std::string template_name;  // JSON key "template"
  std::map<std::string, ParamValue> props;
  std::optional<std::string> propsJSON;  // further properties as one JSON text (HTML visuals keep theirs here)
  std::vector<GraphicLayer> layers;

  friend bool operator==(const GraphicContent&, const GraphicContent&) = default;
};

// As JSON: "blur", "tint", "edge", each optional and written only when present.
template <>
struct JsonCodec<GlassMaterial> {
  static Result<GlassMaterial, DecodeError> read(const Json& j);
  static Json write(const GlassMaterial& g);
};

// As JSON: "id" required; "depth" a word, front when missing, null or naming no depth, always written;
// "glass" optional.
template <>
struct JsonCodec<GraphicLayer> {
  static Result<GraphicLayer, DecodeError> read(const Json& j);
  static Json write(const GraphicLayer& l);
};

// As JSON: "template" required; "props" empty when missing, always written; "propsJSON" optional;
// "layers" empty when missing, written only when not empty.
template <>
struct JsonCodec<GraphicContent> {
  static Result<GraphicContent, DecodeError> read(const Json& j);
  static Json write(const GraphicContent& g);
};

}  // namespace corvelin
