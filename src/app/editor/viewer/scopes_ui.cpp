// The scopes' images made from the scope maths' pixel buffers, the timing line logged when a project
// closes, and the images handed back for the window to release.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/canvas/viewer_ui.h"
#include "app/inspector/colour/view_rules.h"
#include "app/seeing/scopes.h"
#include "ui/image/image.h"

namespace corvelin::app::editor {
namespace {

// The scope's B, G, R, A bytes as opaque 0xAARRGGBB words; none when the buffer is shorter than its size.
std::shared_ptr<const ui::Image> image_of(const seeing::ScopeImage& scope) {
  const std::size_t cells = std::size_t{scope.width} * scope.height;
  if (cells == 0 || scope.pixels.size() / 4 < cells) return nullptr;
  std::vector<std::uint32_t> words(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    const std::uint8_t* p = &scope.pixels[i * 4];
    words[i] = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
  auto made = ui::Image::from_pixels(static_cast<int>(scope.width), static_cast<int>(scope.height), std::move(words));
  return made ? *made : nullptr;
}

}  // namespace

std::shared_ptr<const ScopeImages> ScopeImages::of(const seeing::Scopes& scopes) {
  auto images = std::make_shared<ScopeImages>();
  images->waveform = image_of(scopes.waveform);
  images->parade = image_of(scopes.parade);
  images->vectorscope = image_of(scopes.vectorscope);
  if (!images->waveform || !images->parade || !images->vectorscope) return nullptr;
  images->luma = scopes.luma;
  images->red = scopes.red;
  images->green = scopes.green;
  images->blue = scopes.blue;
  images->fingerprint = scopes.fingerprint;
  return images;
}

std::optional<std::string> ScopesUi::summary() const {
  return inspector::colour::scopes_summary(waiting_count, reading_ms, maths_ms);
}

std::vector<std::shared_ptr<const ui::Image>> ScopesUi::into_images() && {
  std::vector<std::shared_ptr<const ui::Image>> out;
  if (images && images->waveform && images->parade && images->vectorscope) {
    out = {images->waveform, images->parade, images->vectorscope};
  }
  *this = ScopesUi{};
  return out;
}

}  // namespace corvelin::app::editor
