#pragma once
// What a clip shows: a stretch of a media item, a title, a graphic, a solid colour, an adjustment layer,
// or, on the look tracks, a layout region or a zoom region. Exactly one case; two contents are equal
// only when they hold the same case with equal payloads.

#include <string>
#include <variant>

#include "core/colour/rgba.h"
#include "core/json/json_codec.h"
#include "core/look/layout.h"
#include "core/look/zoom.h"
#include "core/model/graphic_content.h"
#include "core/model/text_content.h"

namespace corvelin {

struct MediaContent {
  std::string mediaID;  // a media item of the project

  friend bool operator==(const MediaContent&, const MediaContent&) = default;
};

struct SolidContent {
  RGBA color{0, 0, 0, 1};

  friend bool operator==(const SolidContent&, const SolidContent&) = default;
};

// Adjusts the picture under it through the clip's properties and effects; no content of its own.
struct AdjustmentContent {
  friend bool operator==(const AdjustmentContent&, const AdjustmentContent&) = default;
};

struct ClipContent {
  // The cases in their fixed order.
  using Value = std::variant<MediaContent, TextContent, GraphicContent, SolidContent, AdjustmentContent, LayoutRegion,
                             ZoomRegion>;
  enum class Kind { media, text, graphic, solid, adjustment, layout, zoom };

  Value value;

  static ClipContent media(std::string mediaID) { return ClipContent{MediaContent{std::move(mediaID)}}; }
  static ClipContent text(TextContent t) { return ClipContent{std::move(t)}; }
  static ClipContent graphic(GraphicContent g) { return ClipContent{std::move(g)}; }
  static ClipContent solid(RGBA color) { return ClipContent{SolidContent{color}}; }
  static ClipContent adjustment() { return ClipContent{AdjustmentContent{}}; }
  static ClipContent layout(LayoutRegion r) { return ClipContent{std::move(r)}; }
  static ClipContent zoom(ZoomRegion r) { return ClipContent{r}; }

  Kind kind() const { return static_cast<Kind>(value.index()); }
  const MediaContent* as_media() const { return std::get_if<MediaContent>(&value); }
  const TextContent* as_text() const { return std::get_if<TextContent>(&value); }
  const GraphicContent* as_graphic() const { return std::get_if<GraphicContent>(&value); }
  const SolidContent* as_solid() const { return std::get_if<SolidContent>(&value); }
  const LayoutRegion* as_layout() const { return std::get_if<LayoutRegion>(&value); }
  const ZoomRegion* as_zoom() const { return std::get_if<ZoomRegion>(&value); }

  friend bool operator==(const ClipContent&, const ClipContent&) = default;
};

// As JSON: an object whose one key names the case: {"media": {"mediaID": text}}, {"text": TextContent},
// {"graphic": GraphicContent}, {"solid": {"color": RGBA}} (opaque black when missing or null),
// {"adjustment": {}} (any value read), {"layout": LayoutRegion}, {"zoom": ZoomRegion}.
//
// Reading takes the first key in byte order that names a case ("adjustment" < "graphic" < "layout" <
// "media" < "solid" < "text" < "zoom") and ignores every other key; without one it fails "Clip content
// needs one of: media, text, graphic, solid, adjustment, layout, zoom". Errors inside a text, graphic,
// layout or zoom payload carry the case key in their path; those of a media or solid payload only the
// inner key ("mediaID"), and a media or solid value that is not an object fails "expected an object".
template <>
struct JsonCodec<ClipContent> {
  static Result<ClipContent, DecodeError> read(const Json& j);
  static Json write(const ClipContent& c);
};

}  // namespace corvelin
