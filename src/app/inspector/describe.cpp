// The panel's one-line read-out for the scripted driver.

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/inspector/grade_control.h"
#include "app/inspector/panel.h"
#include "app/timeline/quoted.h"
#include "core/kit/kit_tokens.h"
#include "core/overloaded.h"

namespace corvelin::app::inspector {
namespace {

// Compared with a note's text letter for letter, so a change of wording where the note is made has
// to be made here too, or the notice drops out of the read-out.
constexpr std::string_view kSpotlightNote =
    "No matte on this take: drawn as a vignette. Make the matte to light just the person.";

// No value means the targets differ, which is written as "mixed" in place of a number.
std::string shown(const Slider& slider) { return slider.value ? slider.format.show(*slider.value) : "mixed"; }

std::string state_word(std::uint8_t state) {
  // Anything beyond 0 and 1 counts as mixed, so there is a word for each possible byte.
  switch (state) {
    case 0: return "off";
    case 1: return "on";
    default: return "mixed";
  }
}

// For choices, where having none is written "-" and not "mixed".
std::string or_dash(const std::optional<std::string>& value) { return value ? *value : "-"; }

// Whole numbers for a puck's place; one that is not a number is written as 0 rather than "nan".
double whole(double v) { return std::isfinite(v) ? v : 0; }

// The row's items; none for rows the read-out leaves out.
void items_of(const Row& row, std::vector<std::string>& out) {
  // Each row kind has its own branch and there is no catch-all, so a new kind won't compile until
  // someone decides how it reads. The empty branches are kinds left out on purpose.
  std::visit(
      Overloaded{
          [&](const Row::Slider& r) { out.push_back(fmt::format("{}={}", r.slider.field.id(), shown(r.slider))); },
          [&](const Row::Segmented& r) { out.push_back(fmt::format("{}={}", r.field.id(), or_dash(r.value))); },
          [&](const Row::Swatches& r) { out.push_back(fmt::format("{}={}", r.field.id(), or_dash(r.value))); },
          [&](const Row::Tiles& r) { out.push_back(fmt::format("{}={}", r.field.id(), or_dash(r.value))); },
          [&](const Row::Chips& r) { out.push_back(fmt::format("{}={}", r.field.id(), or_dash(r.value))); },
          [&](const Row::Toggle& r) { out.push_back(fmt::format("{}={}", r.field.id(), state_word(r.state))); },
          [&](const Row::Stepper& r) {
            out.push_back(fmt::format("{}={}", r.field.id(), r.value ? std::to_string(*r.value) : "mixed"));
          },
          [&](const Row::Font& r) {
            // Quoted, because free text may hold line breaks or the "; " that parts the items; the
            // word for a missing value gets quotes as well.
            out.push_back(fmt::format("{}={}", r.field.id(), timeline::quoted(r.value.value_or("mixed"))));
          },
          [&](const Row::Text& r) {
            out.push_back(fmt::format("{}={}", r.field.id(), timeline::quoted(r.value.value_or("mixed"))));
          },
          [&](const Row::Fact&) {},
          [&](const Row::Action&) {},
          [&](const Row::Render&) {},
          [&](const Row::Note& r) {
            // Other notes are left out. This one is reported in a shorter, fixed wording.
            if (r.text == kSpotlightNote) out.emplace_back(R"(spotlight-notice="no matte: drawn as a vignette")");
          },
          [&](const Row::Looks& r) { out.push_back(fmt::format("colour-look={}", or_dash(r.chosen))); },
          [&](const Row::Wheels& r) {
            // One item for each wheel, as hue/amount/level without decimals: 211.6 and 12.4 with a
            // level of 0.5 read "212/12/50 %".
            for (const colour::WheelView& w : r.wheels)
              out.push_back(
                  fmt::format("{}={:.0f}/{:.0f}/{}", w.puck.id(), whole(w.hue), whole(w.amount), shown(w.level)));
          },
          [&](const Row::Mixer& r) { out.push_back(fmt::format("colour-mixer={}", r.selected)); },
          [&](const Row::Take& r) {
            out.push_back(fmt::format("take {} {}{}", r.take.name, r.take.facts, r.take.marked ? " (on show)" : ""));
          },
          [&](const Row::CopyTo& r) {
            // Views into the row's own names, which stay alive until the text is joined below.
            std::vector<std::string_view> names;
            for (const colour::TakeRow& t : r.takes)
              if (t.marked) names.push_back(t.name);
            out.push_back(fmt::format("copy-to={}", fmt::join(names, ",")));
          },
          [&](const Row::Loudness& r) { out.push_back(r.reading.describe()); },
          [&](const Row::Hold& r) { out.push_back(fmt::format("{}={}", r.field.id(), r.disabled ? "off" : "ready")); },
          [&](const Row::Kit& r) {
            // State 0 is the target's own value and 2 a mixture. Otherwise the mark follows the
            // kit, and both the token it refers to and the value shown are written, or "default"
            // when there is none.
            const KitMark& mark = r.mark;
            std::string state;
            if (mark.state == 0)
              state = "own";
            else if (mark.state == 2)
              state = "mixed";
            else
              state =
                  fmt::format("follows({} {})", corvelin::reference(mark.prop.token()), mark.shown.value_or("default"));
            out.push_back(fmt::format("kit-{}={}", mark.prop.debug(), state));
          },
          [&](const Row::List& r) {
            // The id is made from the list's number, so list 2 reads "tpl-field-2". Items are
            // joined as they are, and a "|" inside one isn't escaped.
            const TemplateControl field{TemplateControl::Field{r.list}};
            out.push_back(fmt::format("{}=[{}]", field.id(), fmt::join(r.items, "|")));
          },
      },
      row.value);
}

}  // namespace

// Writes the header first, then the cards in the order they are drawn, all joined by "; " on one
// line. Card titles aren't written, so a card without rows or a switch leaves no trace.
std::string Panel::describe() const {
  std::vector<std::string> items;
  // The lock is reported only as a word; its reason stays out of the line.
  items.push_back(fmt::format("{}/{} targets {}{}", kind_name(kind), tab_title(tab), targets.clips.size(),
                              locked ? " locked" : ""));
  for (const Card& card : cards) {
    // A grade section that can be switched off says whether it shows, before its rows.
    if (card.head && card.switch_)
      items.push_back(fmt::format("{}={}", Field::grade(colour::Grade{colour::Grade::Switch{card.head->section}}).id(),
                                  card.switch_->on ? "on" : "off"));
    // Appends to the same list, as one row may give no item, one or several.
    for (const Row& row : card.rows) items_of(row, items);
  }
  return fmt::format("{}", fmt::join(items, "; "));
}

}  // namespace corvelin::app::inspector
