#pragma once
// One shadow of an element's box, drawn outside its edge or, inset, inside it.

#include "ui/style/colour.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

struct BoxShadow {
  Hsla colour;
  Point offset;
  float blur = 0;
  float spread = 0;
  bool inset = false;

  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

}  // namespace corvelin::ui
