#pragma once
// The failure of a picture the engine drew twice and could not trust either time: its text names both
// failures. Callers that have no error path of their own treat the picture as missing and report the text.

#include <string>

namespace corvelin::image {

struct RenderError {
  std::string text;

  friend bool operator==(const RenderError&, const RenderError&) = default;
};

}  // namespace corvelin::image
