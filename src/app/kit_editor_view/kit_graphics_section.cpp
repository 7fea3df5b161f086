// The Graphics section: the eight graphics tokens, each a row of chips or a pixel slider, with the chip
// that leaves the corners to each template; and, in the right column while it is selected, posters of the
// lower third and the stat template drawn in the kit as it is being edited. The posters are cached by the
// kit's look: the cache changes style only when the kit's render key does, so each look is drawn once.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor/kit_section_reads.h"
#include "app/kit_editor_view/graphics_preview_task.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "app/library_tabs/posters/graphics_preview.h"
#include "app/library_tabs/posters/poster_states.h"
#include "core/files/suite_names.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/kit/graphics_tokens.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

using library_tabs::posters::PosterCache;

constexpr std::string_view kGraphicsNote =
    "What the graphic templates draw their cards with: the lower third, chapter card, stat, checklist, quote and "
    "callout. A graphic's own colours, fonts and motion still win. Glass blurs your picture under the card (Glass "
    "blur: how much) with a tint of your surface colour, a lit edge and the shadow; this preview has no picture under "
    "it, so it shows the tint. Projects on this kit take the new style when they update, except what was set by hand "
    "in a project.";

// Gives the part after the first dot, so "graphics.radius" becomes "radius" in mark names such as
// kit-graphics-radius-designed. A name without a dot comes back whole: find gives npos, and npos +
// 1 wraps to 0.
std::string_view short_name(std::string_view name) { return name.substr(name.find('.') + 1); }

// The chips call this when they are clicked, which is after the draw that made them, so the sheet
// is looked up again and a click with no sheet open does nothing. An empty value takes the token
// out of the kit's hands, and the corners then read "as designed".
void set_token(KitEditorView& e, std::string_view name, std::optional<ParamValue> value) {
  if (e.brands.sheet) e.brands.sheet->set_graphics(name, value);
}

ui::Div chip_row(std::string_view label) {
  return ui::div().flex().flex_row().items_center().gap(10).padding_y(2).child(row_label(std::string(label)));
}

// A token holding Choices becomes a line of chips, and one holding Pixels becomes a slider. The
// chip whose value equals `shown` is drawn as chosen, so `shown` has to be spelled the way the
// choices spell their values.
ui::AnyElement token_row(KitEditorView& e, const GraphicsToken& token, const std::string& shown, KitEditorHost& host) {
  // The click handlers run after this function has returned, so they capture this owned string and
  // not a view or the token reference.
  const std::string name(token.name);
  const std::string_view key = short_name(token.name);
  if (const auto* choices = std::get_if<GraphicsToken::Choices>(&token.values)) {
    ui::Div chips = ui::div().flex().flex_row().flex_wrap().gap(6);
    for (const GraphicsChoice& choice : choices->choices) {
      chips.child(e.kit_chip(
          std::string(choice.label), fmt::format("kit-graphics-{}-{}", key, choice.value), shown == choice.value,
          [name, value = std::string(choice.value)](KitEditorView& v) {
            set_token(v, name, ParamValue::string(value));
          },
          host));
    }
    return ui::AnyElement(chip_row(token.label).child(std::move(chips)));
  }
  // std::get throws if the token holds neither Choices nor Pixels, so a third kind of token needs
  // its own branch above this line.
  const auto& pixels = std::get<GraphicsToken::Pixels>(token.values);
  const kit_editor::GraphicsBar bar = kit_editor::graphics_bar(token, shown);
  auto setter = std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
      [name](kit_editor::KitEditor& kit, double value) {
        // When whole_pixels gives no number the kit is left as it was; otherwise the whole number
        // is stored, not the raw position of the slider.
        if (const std::optional<double> whole = kit_editor::whole_pixels(value))
          kit.set_graphics(name, ParamValue::number(*whole));
      });
  ui::AnyElement slider = e.kit_bar(std::string(key), std::string(token.label), bar.text, std::move(setter), bar.value,
                                    pixels.minimum, pixels.maximum, host);
  // A token with a default needs no way back to "unset", so its slider stands alone. One without
  // gets the "As each template has it" chip below, which clears the token by sending std::nullopt.
  if (token.defaults) return slider;
  return ui::AnyElement(
      ui::div()
          .flex()
          .flex_col()
          .gap(4)
          .child(std::move(slider))
          .child(ui::div().flex().flex_row().padding_left(120).child(e.kit_chip(
              "As each template has it", fmt::format("kit-graphics-{}-designed", key), shown == "as designed",
              [name](KitEditorView& v) { set_token(v, name, std::nullopt); }, host))));
}

// One preview tile: the poster over the dark gradient, with a badge while the kit's own is being drawn.
ui::AnyElement preview_tile(const graphic_templates::GraphicTemplate& graphic, KitEditorHost& host) {
  // The optional is dereferenced unchecked: kit_graphics_previews fills it before it makes the
  // first tile, and a new caller has to do the same.
  PosterCache& cache = *host.posters();
  library_tabs::posters::PosterAnswer answer = cache.picture(graphic);
  // A job in the answer means this call has been handed the drawing. It must end in one of two
  // ways, passed to draw_graphics_preview or given back with abandon.
  if (answer.job) {
    if (const graphic_templates::GraphicTemplate* found = packs::graphic(answer.job->template_id)) {
      // The process id keeps two running copies of the app out of each other's scratch path, and
      // the template's name does the same for two posters drawn at once.
      const std::filesystem::path scratch =
          std::filesystem::temp_directory_path() / fmt::format("nimbrello-kit-preview-{}-{}", ::getpid(), found->name);
      std::fputs(fmt::format("corvelin-app: kit editor: drawing the {} preview\n", found->name).c_str(), stderr);
      kit_editor::PosterDrawing drawing{found->composition, answer.job->path, scratch, answer.job->style,
                                        found->length};
      draw_graphics_preview(host, *answer.job, std::move(drawing));
    } else {
      // Given back, or no other poster would ever be drawn while the cache lives.
      cache.abandon(*answer.job);
      // Nobody is drawing this poster now, so the flag is cleared to keep the "drawing" badge off
      // the tile.
      answer.waiting = false;
    }
  }
  const std::string id = fmt::format("kit-graphics-preview-{}", graphic.id);
  ui::Div tile = ui::div()
                     .id(ui::ElementId(id))
                     .relative()
                     .w_full()
                     .h(170)
                     .rounded(8)
                     .border(1)
                     .border_colour(ui::rgb(0x262626))
                     .overflow_hidden()
                     .bg(ui::linear_gradient(180, {ui::rgb(0x4A4744), 0}, {ui::rgb(0x232120), 1}));
  // The picture and the badge are tested separately, so a tile can show a picture with the badge
  // over it, the badge alone, the picture alone, or just the gradient.
  if (answer.path) {
    tile.child(ui::img(answer.path->string()).object_fit(ui::ObjectFit::contain).absolute().inset(0).size_full());
  }
  if (answer.waiting) {
    tile.child(ui::div()
                   .absolute()
                   .top(8)
                   .right(8)
                   .padding_x(7)
                   .padding_y(2)
                   .rounded(6)
                   .bg(ui::rgba(0x000000B3))
                   .child(ui::text("drawing").text_size(10.5f).text_colour(ui::rgb(0xEDEDED))));
  }
  // The mark carries the same name as the tile, which is how a driver script or a test finds it,
  // for example kit-graphics-preview-stat.
  return ui::AnyElement(std::move(tile).child(controls::named_mark(id, host.marks())));
}

}  // namespace

ui::AnyElement KitEditorView::kit_graphics_section(const kit_editor::KitEditor& sheet, ui::Window&,
                                                   KitEditorHost& host) {
  // Read once, so the rows below all show the same state of the kit.
  const Tokens tokens{sheet.current().tokens};
  ui::Div column = ui::div().flex().flex_col().gap(6);
  for (const GraphicsToken& token : kGraphicsTokens)
    column.child(token_row(*this, token, graphics_shown(tokens, token.name), host));
  column.child(small_label(std::string(kGraphicsNote)).padding_top(6));
  return ui::AnyElement(std::move(column));
}

std::vector<ui::AnyElement> KitEditorView::kit_graphics_previews(const kit_editor::KitEditor& sheet, ui::Window&,
                                                                 KitEditorHost& host) {
  // This is a reference to the host's own optional, so the cache made here outlives the draw and
  // is found again by the next one. Closing the sheet empties it.
  std::optional<PosterCache>& posters = host.posters();
  if (!posters) {
    posters.emplace(SuiteNames::caches(library_tabs::posters::kPostersCache), graphics_cache::available());
  }
  const std::string key = sheet.render_key();
  // An unset posters_key differs from any key, so the first draw after opening always sets the
  // style. The key must be cleared whenever the cache is dropped: a key left over from before
  // would match, set_kit would be skipped, and the new cache would never get this kit's look. The
  // step also has to come before the tiles, whose calls to picture() ask for posters in the
  // current style.
  if (brands.posters_key != key) {
    posters->set_kit(sheet.render_style());
    std::fputs(fmt::format("corvelin-app: kit editor: graphics preview in kit {}\n",
                           library_tabs::posters::style_key(*posters))
                   .c_str(),
               stderr);
    brands.posters_key = key;
  }
  std::vector<ui::AnyElement> elements;
  elements.emplace_back(ui::text("Preview").text_size(11.5f).text_colour(ui::rgb(0xEDEDED)));
  ui::Div tiles = ui::div().flex().flex_col().gap(10);
  // An id that the packs don't know is passed over, so a missing template costs its tile and not
  // the whole column.
  for (const std::string_view id : library_tabs::posters::kPreviewTemplates) {
    if (const graphic_templates::GraphicTemplate* graphic = packs::graphic(id))
      tiles.child(preview_tile(*graphic, host));
  }
  elements.emplace_back(std::move(tiles));
  elements.emplace_back(small_label(std::string(kit_editor::kPostersCaption)));
  return elements;
}

}  // namespace corvelin::app::kit_editor_view
