/*
 * Connects the menu-bar model to the toolkit's status item in both directions. On the way out, the
 * model's rows become toolkit rows, each carrying its action as an integer tag. On the way back, a
 * press delivers that tag, which is turned into an action again and queued. The icon is drawn here
 * pixel by pixel, so no image file is needed.
 */
#include "app/shell/menu_bar/status_item.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "app/shell/model/product_name.h"
#include "core/files/suite_names.h"
#include "ui/image/png_bytes.h"
#include "ui/paint/bitmap.h"

namespace corvelin::app::menu_bar {

namespace {

std::string without_nul(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

void queue_press(int row_tag) {
  // A tag that stands for no action is dropped, and nothing is queued.
  if (const auto action = from_tag(row_tag)) push(*action);
}

}  // namespace

Result<std::unique_ptr<ui::StatusItem>, std::string> install_status_item() {
  if (environment_value("CORVELIN_FAKE_STATUS_ITEM") == "1")
    return std::unique_ptr<ui::StatusItem>(std::make_unique<ui::FakeStatusItem>(queue_press));
  const std::string icon = icon_png();
  return ui::install_status_item(std::as_bytes(std::span(icon.data(), icon.size())), std::string(kProductName),
                                 queue_press);
}

ui::StatusMenu status_menu(const Model& model) {
  ui::StatusMenu menu;
  for (const auto& item : model.rows) {
    if (const auto* row = std::get_if<Row>(&item)) {
      menu.rows.emplace_back(ui::StatusRow{without_nul(row->title), row->enabled, tag(row->action)});
    } else {
      menu.rows.emplace_back(ui::StatusSeparator{});
    }
  }
  menu.title = without_nul(model.title);
  return menu;
}

std::string icon_png() {
  constexpr int kSide = 36;
  constexpr float kCentre = kSide / 2.0f;
  ui::Bitmap icon(kSide, kSide);
  // Coverage of each pixel by a ring (radii 13 to 16.5) and a dot (radius 7), one sample per pixel
  // smoothed over a one-pixel edge.
  const auto cover = [](float distance, float inner, float outer) {
    // Fades over half a pixel either side of an edge: with outer 16.5, distance 16 gives 1, 16.5
    // gives 0.5 and 17 gives 0.
    return std::clamp(std::min(distance - inner + 0.5f, outer - distance + 0.5f), 0.0f, 1.0f);
  };
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Measured from the pixel's middle, hence the added half.
      const float d = std::hypot(x + 0.5f - kCentre, y + 0.5f - kCentre);
      // The inner radius of -1 keeps the dot solid: at distance 0 the inner term is already 1.5,
      // so only the outer edge limits it.
      const float alpha = std::max(cover(d, 13.0f, 16.5f), cover(d, -1.0f, 7.0f));
      // Only the top byte, the alpha, is set; the colour bytes stay zero, which is black.
      icon.pixels[static_cast<std::size_t>(y) * kSide + x] = static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24;
    }
  }
  return ui::png_bytes(icon).value_or(std::string());
}

}  // namespace corvelin::app::menu_bar
