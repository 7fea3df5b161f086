#include "api/render/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "api/render/catmull_rom.h"
#include "api/render/srgb_table.h"
#include "core/numeric/saturating.h"
#include "media/io/png/png_writer.h"
#include "media/io/stills/still_decoder.h"
#include "media/text/canvas.h"
#include "media/text/fonts/font.h"
#include "media/text/text_renderer.h"
#include "media/text/typeset.h"
#include "media/text/utf16_text.h"

namespace corvelin::contact_sheet {
namespace {

constexpr std::int64_t kGap = 8;
constexpr std::int64_t kLabelBand = 36;
constexpr RGBA kBackground{0.12, 0.12, 0.13, 1.0};
constexpr RGBA kCell{0, 0, 0, 1};
constexpr RGBA kLabel{1, 1, 1, 1};
constexpr double kLabelSize = 16;
constexpr double kLabelWeight = 400;

ServiceError internal(std::string message) {
  return ServiceError::create(ServiceErrorCode::internalError, std::move(message));
}

std::uint8_t to_byte(float v) {
  const float clamped = v > 0 ? std::min(v, 1.0f) : 0.0f;  // NaN counts as 0
  return std::uint8_t(double(clamped * 255) + 0.5);
}

// A decoded still as 8-bit RGBA with straight alpha, rows top first.
struct Picture {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Premultiplied floats (as the still decoder and the resampler give them) as straight 8-bit values; the
// resampler's overshoot is clamped away.
Picture straight_bytes(const std::vector<float>& pixels, std::uint32_t width, std::uint32_t height) {
  Picture picture{std::vector<std::uint8_t>(pixels.size()), width, height};
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const float alpha = std::clamp(pixels[i + 3], 0.0f, 1.0f);
    for (std::size_t c = 0; c < 3; ++c) picture.rgba[i + c] = alpha > 0 ? to_byte(pixels[i + c] / alpha) : 0;
    picture.rgba[i + 3] = to_byte(alpha);
  }
  return picture;
}

// The still fitted into a cell of `cell_width` × `cell_height`: resampled when its drawn size (each side rounded,
// at least 1) differs from its own. Also gives the unrounded drawn size the placement is worked out from.
struct Fitted {
  Picture picture;
  double drawn_width = 0;
  double drawn_height = 0;
};

Fitted fitted(av::stills::StillImage still, std::int64_t cell_width, std::int64_t cell_height) {
  const double scale = std::min(double(cell_width) / still.width, double(cell_height) / still.height);
  Fitted out;
  out.drawn_width = still.width * scale;
  out.drawn_height = still.height * scale;
  const auto target_width =
      std::uint32_t(std::clamp<std::int64_t>(round_half_away<std::int64_t>(out.drawn_width), 1, std::int64_t{1} << 20));
  const auto target_height = std::uint32_t(
      std::clamp<std::int64_t>(round_half_away<std::int64_t>(out.drawn_height), 1, std::int64_t{1} << 20));
  if (target_width == still.width && target_height == still.height) {
    out.picture = straight_bytes(still.pixels, still.width, still.height);
  } else {
    out.picture =
        straight_bytes(catmull_rom::resampled(still.pixels, still.width, still.height, target_width, target_height),
                       target_width, target_height);
  }
  return out;
}

// The picture laid over the canvas with its top-left pixel at (left, top), counted from the canvas's top-left
// corner; its colours go from video to sRGB on the way, its alpha as it is.
void draw(text::Canvas& canvas, const Picture& picture, std::int64_t left, std::int64_t top) {
  const auto& table = video_709_to_srgb::table();
  const std::int64_t width = canvas.width, height = canvas.height;
  const std::int64_t i0 = std::clamp<std::int64_t>(-left, 0, picture.width);
  const std::int64_t i1 = std::clamp<std::int64_t>(width - left, 0, picture.width);
  const std::int64_t j0 = std::clamp<std::int64_t>(-top, 0, picture.height);
  const std::int64_t j1 = std::clamp<std::int64_t>(height - top, 0, picture.height);
  if (i0 >= i1) return;  // wholly off the canvas's sides
  for (std::int64_t j = j0; j < j1; ++j) {
    const std::uint8_t* in = picture.rgba.data() + std::size_t(j) * picture.width * 4;
    // From the first column on the canvas, so no pointer ever lies before the row.
    float* q = canvas.pixels.data() + (std::size_t(top + j) * canvas.width + std::size_t(left + i0)) * 4;
    for (std::int64_t i = i0; i < i1; ++i, q += 4) {
      const std::uint8_t* p = in + i * 4;
      const float a = float(p[3]) / 255.0f;
      const float rest = 1.0f - a;
      q[0] = a * table[p[0]] + rest * q[0];
      q[1] = a * table[p[1]] + rest * q[1];
      q[2] = a * table[p[2]] + rest * q[2];
      q[3] = a + rest * q[3];
    }
  }
}

// One line of white text with its baseline at (x, y), bottom-up.
void label(text::Canvas& canvas, const text::Font& font, const std::string& words, double x, double y) {
  const auto units = text::Utf16Text::create(words);
  const text::Font* fonts[] = {&font};
  const auto typeset = text::Typeset::create(units, fonts, {}, std::nullopt);
  const std::vector<RGBA> colours(units.len, kLabel);
  canvas.draw_line(typeset.line(0, units.len), fonts, colours, std::nullopt, x, y);
}

}  // namespace

std::pair<std::int64_t, std::int64_t> sheet_size(const SheetLayout& layout) {
  const std::int64_t width =
      saturating_add(saturating_mul(layout.columns, saturating_add(layout.cell_width, kGap)), kGap);
  const std::int64_t height =
      saturating_add(saturating_mul(layout.rows, saturating_add(layout.cell_height, kLabelBand)), kGap);
  return {width, height};
}

void fill(text::Canvas& canvas, const PixelRect& rect, const RGBA& colour) {
  const std::int64_t width = canvas.width, height = canvas.height;
  const std::int64_t x0 = std::clamp<std::int64_t>(rect.x, 0, width);
  const std::int64_t x1 = std::clamp<std::int64_t>(saturating_add(rect.x, rect.width), 0, width);
  // Bottom-up rows [y, y + height) are the canvas's rows [H - y - height, H - y) from the top.
  const std::int64_t top =
      std::clamp<std::int64_t>(saturating_sub(height, saturating_add(rect.y, rect.height)), 0, height);
  const std::int64_t bottom = std::clamp<std::int64_t>(saturating_sub(height, rect.y), 0, height);
  if (x0 >= x1 || top >= bottom) return;
  // The canvas keeps premultiplied colour.
  const float value[4] = {float(colour.r * colour.a), float(colour.g * colour.a), float(colour.b * colour.a),
                          float(colour.a)};
  for (std::int64_t row = top; row < bottom; ++row) {
    float* p = canvas.pixels.data() + (std::size_t(row) * canvas.width + std::size_t(x0)) * 4;
    for (std::int64_t x = x0; x < x1; ++x, p += 4) std::copy(value, value + 4, p);
  }
}

Result<std::vector<std::uint8_t>, ServiceError> compose(const std::vector<seams::SheetFrame>& frames,
                                                        const SheetLayout& layout) {
  const auto [width, height] = sheet_size(layout);
  if (width < 1 || height < 1 || width > kLargestSheetPixels || height > kLargestSheetPixels ||
      width * height > kLargestSheetPixels) {
    return unexpected(internal(fmt::format("Couldn't make a {}x{} contact sheet.", width, height)));
  }
  text::Canvas canvas = text::Canvas::create(std::uint32_t(width), std::uint32_t(height));
  fill(canvas, PixelRect{0, 0, width, height}, kBackground);

  // A monospaced face keeps the digits of every label in step; without any face the labels are left out.
  const std::optional<text::Font> font = text::make_font("system-mono", kLabelSize, kLabelWeight);
  const double cap_height = font ? font->cap_height() : 0;

  const std::int64_t cell_width = layout.cell_width, cell_height = layout.cell_height;
  const std::int64_t columns = std::max(1, layout.columns);
  const std::int64_t row_pitch = saturating_add(cell_height, kLabelBand);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const seams::SheetFrame& frame = frames[k];
    const std::int64_t column = std::int64_t(k) % columns, row = std::int64_t(k) / columns;
    const std::int64_t x = saturating_add(kGap, saturating_mul(column, saturating_add(cell_width, kGap)));
    const std::int64_t y = saturating_sub(saturating_sub(saturating_mul(layout.rows, row_pitch), cell_height),
                                          saturating_mul(row, row_pitch));
    fill(canvas, PixelRect{x, y, cell_width, cell_height}, kCell);

    auto still = av::platform::decode_still_bytes(frame.png);
    if (!still || still->width == 0 || still->height == 0) {
      return unexpected(internal(fmt::format("The frame at {} didn't render as a picture.", display_text(frame.time))));
    }
    if (cell_width >= 1 && cell_height >= 1) {
      const Fitted fit = fitted(std::move(*still), cell_width, cell_height);
      const std::int64_t left = round_half_away<std::int64_t>(double(x) + cell_width / 2.0 - fit.drawn_width / 2);
      const double lower = double(y) + cell_height / 2.0 - fit.drawn_height / 2;
      const std::int64_t top = round_half_away<std::int64_t>(double(height) - lower - fit.drawn_height);
      draw(canvas, fit.picture, left, top);
    }
    // The capitals centred 14 pixels under the cell.
    if (font) label(canvas, *font, display_text(frame.time), double(x) + 2, double(y) - 14 - cap_height / 2);
  }

  const text::Bitmap pixels = canvas.make_image();
  auto png = png::premultiplied_png(pixels.width, pixels.height, pixels.data);
  if (!png) return unexpected(internal("Couldn't write the contact sheet as a PNG."));
  return std::move(*png);
}

}  // namespace corvelin::contact_sheet
