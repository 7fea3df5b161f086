/*
 * Draws section card clips and keeps their resting pictures for reuse. `stage` picks out the clips
 * this renderer takes, and `key_text` describes a card by its props and the fonts it would be
 * drawn with. `draw` works out the card's motion at the asked time: a moving frame goes straight
 * to the shared card renderer, while a resting one is looked up first in a process-wide table
 * behind a lock. A picture missing from the table is drawn with the lock released, then added.
 */
#include "media/graphics_cache/section_card_graphic.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/section_card/section_card_motion.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"
#include "media/render/section_card/section_card_renderer.h"
#include "media/text/card_fonts.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/text_renderer.h"

namespace corvelin::graphics_cache {

namespace {

// Clip durations and frame times come in flicks: a frame at 30 per second is 23,520,000 of them,
// which this turns into 1/30 s.
constexpr double kFlicksPerSecond = 705'600'000.0;

struct Holds {
  std::mutex lock;
  std::deque<std::pair<std::string, std::optional<text::Bitmap>>> pairs;  // oldest first
};

// Allocated once and never deleted, so a thread still drawing while the process exits doesn't meet
// a destroyed table.
Holds& holds() {
  static Holds* const shared = new Holds();
  return *shared;
}

std::atomic<std::uint64_t> g_resting_drawn{0};

std::optional<text::Bitmap> drawn_card(const SectionCardProps& props, const SectionCardMotion& motion, std::uint32_t w,
                                       std::uint32_t h, double s) {
  return section_card::SectionCardRenderer::shared().draw(props, motion, w, h, s);
}

}  // namespace

std::optional<graphics::GraphicStage> SectionCardGraphic::stage(const SceneClip& clip, const RenderScene&) const {
  const GraphicContent* graphic = clip.clip.content.as_graphic();
  if (graphic == nullptr || graphic->template_name != "sectionCard") return std::nullopt;
  return graphics::GraphicStage::source;
}

std::string SectionCardGraphic::key_text(const SceneClip& saved, const RenderScene&) const {
  const GraphicContent* graphic = saved.clip.content.as_graphic();
  if (graphic == nullptr) return {};
  const SectionCardProps props = SectionCardProps::from_props(graphic->props);
  std::optional<text::Font> title;
  const std::string font_name{trim_whitespace_and_newlines(props.font)};
  // A font named in the props is tried first, in bold. If the name is blank or that font isn't
  // installed, the title falls back to the built-in title face.
  if (!font_name.empty()) {
    (void)text::card_fonts::preset_fonts();
    title = text::platform::installed_font(font_name, 12, 700);
  }
  if (!title) title = text::card_fonts::title(12);
  std::optional<text::Font> body;
  if (const std::optional<text::Font>& sans = text::card_fonts::instrument_sans()) {
    body = text::card_fonts::variable(*sans, 400, 12);
  } else {
    body = text::make_font("system", 12, 400);
  }
  const std::optional<text::Font> mono = text::card_fonts::mono(12, 400);
  std::vector<text::Font> faces;
  for (const std::optional<text::Font>* face :
       std::initializer_list<const std::optional<text::Font>*>{&title, &body, &mono}) {
    if (*face) faces.push_back(**face);
  }
  // The faces stand in the key beside the props, so the same card gets another key when its fonts'
  // identity changes.
  return fmt::format("{}|fonts {}", debug_text(props), graphics::fonts_identity(faces));
}

graphics::DrawnFrame SectionCardGraphic::draw(const graphics::GraphicJob& job, std::int64_t t) const {
  const GraphicContent* graphic = job.clip.clip.content.as_graphic();
  if (graphic == nullptr) return std::optional<text::Bitmap>{};
  const std::uint32_t w = job.graphic.width;
  const std::uint32_t h = job.graphic.height;
  const double d = static_cast<double>(job.clip.clip.duration.flicks) / kFlicksPerSecond;
  const SectionCardProps props = SectionCardProps::from_props(graphic->props);
  // A width of zero gives a ratio of 0 instead of a division by zero; 320 x 180 gives 0.5625.
  const SectionCardMotion motion =
      SectionCardMotion::create(d, w == 0 ? 0.0 : static_cast<double>(h) / static_cast<double>(w));
  const double s = static_cast<double>(t) / kFlicksPerSecond;

  const SectionCardReveal reveal = motion.reveal(s);
  const bool at_rest = !reveal.outside && !reveal.wipe_in && !reveal.wipe_out && motion.bands(s).empty() &&
                       motion.content_progress(s) >= 1.0;
  if (!at_rest) return drawn_card(props, motion, w, h, s);

  const bool cursor = props.cursor && SectionCardMotion::cursor_lit(motion.duration, s);
  // Neither the time nor the clip's duration is in the key: at rest, cards with equal props, size
  // and cursor state share one picture.
  const std::string hold_key = fmt::format("{}|{}|{}|{}", debug_text(props), w, h, cursor ? "true" : "false");
  Holds& table = holds();
  {
    const std::lock_guard guard(table.lock);
    for (const auto& [key, picture] : table.pairs) {
      if (key == hold_key) return picture;
    }
  }
  std::optional<text::Bitmap> picture = drawn_card(props, motion, w, h, s);
  g_resting_drawn.fetch_add(1);
  const std::lock_guard guard(table.lock);
  // Looked up again because another thread may have added the same picture while this one drew
  // without the lock; a second copy would push out a different card's picture.
  const bool added =
      std::any_of(table.pairs.begin(), table.pairs.end(), [&](const auto& pair) { return pair.first == hold_key; });
  if (!added) {
    table.pairs.emplace_back(hold_key, picture);
    // The oldest added goes first, however recently it was used: a hit doesn't move its pair.
    if (table.pairs.size() > kHolds) table.pairs.pop_front();
  }
  return picture;
}

std::uint64_t SectionCardGraphic::resting_drawn() { return g_resting_drawn.load(); }

}  // namespace corvelin::graphics_cache
