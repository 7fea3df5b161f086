#pragma once
// What the inspector's graphics renderer card shows for the renderer's state: not offered here, a failed
// download, a download under way, put off with "Not now", or the question.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/graphics_renderer/graphics_renderer.h"

namespace corvelin::app::graphics_renderer {

struct CardButton {
  std::string id;
  std::string label;
  bool primary = false;
  friend bool operator==(const CardButton&, const CardButton&) = default;
};

struct RendererCard {
  enum class View : std::uint8_t { later, failed, downloading, put_off, asking };
  View view = View::asking;
  std::string heading;  // empty: no heading line
  std::string body;
  std::optional<double> progress;  // downloading: the line under the body
  std::vector<CardButton> buttons;
  bool privacy = false;  // the privacy link follows the buttons
  friend bool operator==(const RendererCard&, const RendererCard&) = default;
};

RendererCard renderer_card(const GraphicsRenderer& renderer);

}  // namespace corvelin::app::graphics_renderer
