/*
 * Settles what a work row says in one place, row_face, and builds both the drawn row and the text
 * read-out from it, so the list and the read-out agree on words and progress. The drawn row adds
 * layout, colours and the bar; the read-out adds the chip's summary, the matte badges and the
 * prompt. Nothing is kept between calls: each result follows from the arguments alone.
 */
#include "app/background/background_view.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "app/shell/model/motion.h"
#include "ui/elements/styled_element.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::background {
namespace {

// Works on its own copy, so the caller's text stays as it was. Runs of spaces keep their length:
// "a b  c" becomes "a_b__c".
std::string spaced(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

}  // namespace

RowFace row_face(const WorkRow& row) {
  RowFace face;
  face.kind = kind_word(row.kind);
  face.label = row.label;
  face.waiting = !row.running;
  // A waiting row leaves fill at its default 0, whatever progress the row carries.
  if (face.waiting) {
    face.progress = "Waiting";
  } else {
    // Words and bar take the progress separately: 0.999 reads "99 %" while the bar is filled to
    // 0.999.
    face.progress = fmt::format("{} %", whole_percent(row.progress));
    face.fill = clamped_progress(row.progress);
  }
  return face;
}

ui::AnyElement row_view(const WorkRow& row, std::size_t index) {
  const RowFace face = row_face(row);
  // Kind and progress keep their natural width. The label between them starts from basis 0 and may
  // shrink below its text's width, so a long one is truncated instead of pushing the progress out
  // of the row.
  ui::Div line =
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(8)
          .text_size(12)
          .child(ui::div().flex_none().text_colour(ui::rgb(0xEDEDED)).child(ui::text(std::string(face.kind))))
          .child(ui::div()
                     .flex_grow()
                     .flex_shrink()
                     .flex_basis(0)
                     .min_w(0)
                     .text_colour(ui::rgb(0xA1A1A1))
                     .child(ui::text(face.label).truncate()))
          .child(ui::div()
                     .flex_none()
                     .font_family("Sometype Mono")
                     .text_size(11)
                     .text_colour(ui::rgb(face.waiting ? 0x8A8A8A : 0xEDEDED))
                     .child(ui::text(face.progress)));
  ui::Div bar = ui::div().h(3).w_full().rounded(2).bg(ui::rgb(0x222222));
  // The fill is a fraction and the width a percentage, so 0.25 becomes 25.
  bar.child(ui::div().h_full().rounded(2).bg(ui::rgb(0xF0562A)).w(ui::percent(static_cast<float>(face.fill * 100))));
  // The id follows the position in the list, not the work, so a row's id changes when one before
  // it goes.
  return ui::AnyElement(ui::div()
                            .id(ui::ElementId(fmt::format("background-row-{}", index)))
                            .flex()
                            .flex_col()
                            .gap(4)
                            .padding_y(6)
                            .padding_x(8)
                            .child(std::move(line))
                            .child(std::move(bar)));
}

ui::Animation chip_entrance(bool reduced) {
  using Seconds = std::chrono::duration<double>;
  // Converting to double seconds keeps the fraction, so 120 ms becomes 0.12. No easing is set on
  // this path.
  if (reduced) return ui::Animation(Seconds(motion::kReducedEntrance).count());
  return ui::Animation(Seconds(motion::kEntrance).count()).with_easing(motion::ease_out_quad);
}

std::string describe(const std::vector<WorkRow>& rows, const std::optional<std::map<std::string, MatteState>>& mattes,
                     bool list_open, const MattePrompt& prompt) {
  const std::optional<Chip> summary = chip(rows);
  std::vector<std::string> lines;
  for (const WorkRow& row : rows) {
    const RowFace face = row_face(row);
    lines.push_back(fmt::format("{}:{}:{}", face.kind, spaced(face.label), spaced(face.progress)));
  }
  // No map at all reads "unknown", an empty map "none", and otherwise the badges come in id order,
  // as "t1=Needs_matte_model".
  std::string badges = "unknown";
  if (mattes) {
    std::vector<std::string> each;
    for (const auto& [id, state] : *mattes) each.push_back(fmt::format("{}={}", id, spaced(state.badge())));
    badges = each.empty() ? "none" : fmt::format("{}", fmt::join(each, ","));
  }
  // The chip's text keeps its spaces inside quotes, and its fill has two decimals: "2 in the
  // background"@0.50.
  return fmt::format("background chip {} list {} rows [{}] mattes [{}] prompt {}",
                     summary ? fmt::format("\"{}\"@{:.2f}", summary->text, summary->progress) : "hidden",
                     list_open ? "open" : "closed", fmt::join(lines, " "), badges, prompt.describe());
}

}  // namespace corvelin::app::background
