// Section cards from graphic clips: props read from fuzzed parameter maps, drawn at small frame sizes and any
// times, directly and through the built-in graphics entry, on DejaVu faces.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "core/model/graphic_content.h"
#include "core/section_card/section_card_motion.h"
#include "core/section_card/section_card_props.h"
#include "media/render/section_card/built_in_graphics.h"
#include "media/render/section_card/section_card_renderer.h"
#include "media/text/testing/test_font_config.h"

using namespace corvelin;

namespace {

// The consumed floating-point numbers below are finite, so NaN and the infinities reach the code
// only through this and the pick list.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double number(FuzzedDataProvider& in) {
  // Half the draws come from this list, since values such as exactly 0, NaN or 1e300 would rarely
  // turn up in raw input bytes.
  static constexpr std::array<double, 12> kPicks = {0, 1, 0.5, 0.6, 1.2, 3, 6, -1, kNaN, kInf, -kInf, 1e300};
  return in.ConsumeBool() ? kPicks[in.ConsumeIntegralInRange<std::size_t>(0, kPicks.size() - 1)]
                          : in.ConsumeFloatingPoint<double>();
}

// The kind is drawn without regard to the key it will be stored under, so a title may hold a point
// and a color a boolean.
ParamValue value(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return ParamValue::number(number(in));
    case 1: return ParamValue::boolean(in.ConsumeBool());
    case 2: return ParamValue::string(in.ConsumeRandomLengthString(64));
    case 3: return ParamValue::point(Point{number(in), number(in)});
    default: return ParamValue::color(RGBA{number(in), number(in), number(in), number(in)});
  }
}

// Small sizes, with the odd unusable one.
double side(FuzzedDataProvider& in) {
  // One draw in ten is any number, NaN and negatives included; the rest run from 0 to 48.5 in half
  // steps, which keeps those frames cheap to draw.
  return in.ConsumeIntegralInRange<int>(0, 9) == 0 ? number(in)
                                                   : in.ConsumeIntegralInRange<int>(0, 48) + 0.5 * in.ConsumeBool();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static, so the fonts are set up once per process, before the first draw.
  static const bool configured = (text::test_fonts::use_test_font_config(), true);
  (void)configured;
  FuzzedDataProvider in(data, size);
  static constexpr std::array<const char*, 12> kKeys = {"title", "subtitle", "number",     "total",  "kicker", "accent",
                                                        "band2", "band3",    "background", "cursor", "font",   "other"};
  GraphicContent content;
  content.template_name = in.ConsumeBool() ? "sectionCard" : in.ConsumeRandomLengthString(16);
  // The value is consumed before the key, as the right side of an assignment is evaluated first. A
  // key drawn twice keeps its later value.
  for (int n = in.ConsumeIntegralInRange<int>(0, 12); n > 0; --n)
    content.props[kKeys[in.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)]] = value(in);
  const auto props = SectionCardProps::from_props(content.props);

  const double width = side(in), height = side(in), t = number(in), length = number(in);
  // Width may be 0 or NaN here, so the ratio need not be finite either.
  const auto motion = SectionCardMotion::create(length, height / width);
  if (const auto frame = section_card::SectionCardRenderer::shared().draw(props, motion, width, height, t)) {
    // A frame that is drawn must be tightly packed at four bytes a pixel: 48 by 20 gives 3840
    // bytes. The cast makes the product a size_t.
    if (frame->data.size() != std::size_t(frame->width) * frame->height * 4) __builtin_trap();
  }
  // Unlike the direct draw above, this call also sees the template name, which may be arbitrary
  // text.
  built_in_graphics::image(content, Time::from_seconds(t), Time::from_seconds(length), width, height);
  return 0;
}
