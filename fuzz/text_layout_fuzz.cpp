// Text clips from projects and agents: any text with fuzzed sizes, widths, colour lists, highlights, reveal
// lengths, paddings and offsets, measured, and drawn when the measure is small, on DejaVu faces.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "media/text/testing/test_font_config.h"
#include "media/text/text_renderer.h"

using namespace corvelin::text;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Half the draws pick from the table. NaN and infinity can come only from there, since
// ConsumeFloatingPoint spans just the finite doubles.
double number(FuzzedDataProvider& in) {
  static constexpr std::array<double, 12> kPicks = {0, 1, 0.55, 12, 40, 300, 1e308, -1, kNaN, kInf, 1e-300, 2};
  return in.ConsumeBool() ? kPicks[in.ConsumeIntegralInRange<std::size_t>(0, kPicks.size() - 1)]
                          : in.ConsumeFloatingPoint<double>();
}

// Gives 0 to 5 values, so a colour or padding list can be empty, too short or too long. About half
// the entries lie in 0 to 1, the others can be anything number() returns.
std::vector<double> list(FuzzedDataProvider& in) {
  std::vector<double> values(in.ConsumeIntegralInRange<std::size_t>(0, 5));
  for (auto& v : values) v = in.ConsumeBool() ? in.ConsumeProbability<double>() : number(in);
  return values;
}

// An absent list and a present but empty one are different inputs, and both occur.
std::optional<std::vector<double>> maybe_list(FuzzedDataProvider& in) {
  if (!in.ConsumeBool()) return std::nullopt;
  return list(in);
}

std::optional<double> maybe_number(FuzzedDataProvider& in) {
  if (!in.ConsumeBool()) return std::nullopt;
  return number(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initialiser runs once per process, before the first layout, and the comma
  // expression only gives it a value to store.
  static const bool configured = (test_fonts::use_test_font_config(), true);
  (void)configured;
  FuzzedDataProvider in(data, size);
  static constexpr std::array<const char*, 5> kFonts = {"", "DejaVu Sans", "SF Mono", "No Such Family", "system-ui"};
  static constexpr std::array<const char*, 5> kAlignments = {"left", "Trailing", "center", "", "justified"};
  TextRendererRequest r;
  r.font = kFonts[in.ConsumeIntegralInRange<std::size_t>(0, kFonts.size() - 1)];
  // Half the inputs get a plain size of 1 to 64, which leaves more measures small enough to be
  // drawn below.
  r.size = in.ConsumeBool() ? double(in.ConsumeIntegralInRange<int>(1, 64)) : number(in);
  r.weight = number(in);
  r.color = list(in);
  r.stroke_color = maybe_list(in);
  r.stroke_width = in.ConsumeBool() ? double(in.ConsumeIntegralInRange<int>(0, 8)) : number(in);
  r.background_color = maybe_list(in);
  r.alignment = kAlignments[in.ConsumeIntegralInRange<std::size_t>(0, kAlignments.size() - 1)];
  r.shadow = in.ConsumeBool();
  r.line_spacing = in.ConsumeBool() ? 0 : number(in);
  r.max_width = number(in);
  // Both values are 0 to 63 whatever the text's length, so the range can reach past a short text.
  if (in.ConsumeBool())
    r.highlight = Utf16Range{in.ConsumeIntegral<std::size_t>() % 64, in.ConsumeIntegral<std::size_t>() % 64};
  r.highlight_color = list(in);
  if (in.ConsumeBool()) r.visible_length = in.ConsumeIntegral<std::size_t>();
  r.first_line_scale = in.ConsumeBool() ? 1 : number(in);
  r.first_line_color = maybe_list(in);
  r.line_height = maybe_number(in);
  r.box_padding = maybe_list(in);
  r.max_box_width = maybe_number(in);
  r.subpixel_offset = maybe_list(in);
  // Takes every byte still left, so it must stay the last read: a field read after it would get
  // only default values.
  r.text = in.ConsumeRemainingBytesAsString();

  const auto measure = TextRenderer::lay_out(r, false);
  // The cap is on area, not on each side: 1024 by 64 is 65536 and still gets drawn, as a bitmap of
  // 262144 bytes at four per pixel. A refused measure ends the run normally.
  if (measure && std::size_t(measure->width) * measure->height <= 256 * 256) {
    const auto drawing = TextRenderer::lay_out(r, true);
    if (!drawing || !drawing->bitmap || drawing->width != measure->width || drawing->height != measure->height ||
        drawing->bitmap->data.size() != std::size_t(drawing->width) * drawing->height * 4)
      __builtin_trap();  // a drawing must have the size its measure promised
  }
  return 0;
}
