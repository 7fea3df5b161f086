#pragma once
// The older documents' camera placement: a picture-in-picture box of a given height in one corner of
// the canvas, kept off the edges by a margin. Newer documents store a camera layer instead
// (EditCameraLayer::legacy converts).

#include <array>
#include <string_view>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"

namespace corvelin::format {

enum class EditPiPCorner { topLeft, topRight, bottomLeft, bottomRight };

struct EditPiPPlacement {
  EditPiPCorner corner = EditPiPCorner::bottomRight;
  double relative_height = 0.24;  // of the canvas height
  double margin = 0.03;           // of the canvas's shorter side

  friend bool operator==(const EditPiPPlacement&, const EditPiPPlacement&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::EditPiPCorner> {
  using E = format::EditPiPCorner;
  static constexpr std::string_view type_name = "EditPiPCorner";
  static constexpr std::array words = {
      EnumWord<E>{E::topLeft, "topLeft"},
      EnumWord<E>{E::topRight, "topRight"},
      EnumWord<E>{E::bottomLeft, "bottomLeft"},
      EnumWord<E>{E::bottomRight, "bottomRight"},
  };
};

// "corner", "relativeHeight" and "margin", each optional (absent or null takes the default); a corner
// word that is not one of the four fails. Read only: newer documents store a camera layer.
template <>
struct JsonCodec<format::EditPiPPlacement> {
  static Result<format::EditPiPPlacement, DecodeError> read(const Json& j);
};

}  // namespace corvelin
