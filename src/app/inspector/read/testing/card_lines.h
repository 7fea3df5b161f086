#pragma once
// For tests only: a card as one short line per row, so a test can compare a whole card with a table of the
// lines it expects. A value the targets disagree on reads "mixed"; slider values are written by their
// format.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/inspector/panel.h"
#include "core/overloaded.h"

namespace corvelin::app::inspector::testing {

inline std::string or_mixed(const std::optional<std::string>& value) { return value ? *value : "mixed"; }

inline std::string keys(const std::vector<Choice>& choices) {
  std::vector<std::string> out;
  for (const Choice& c : choices) out.push_back(c.key);
  return fmt::format("{}", fmt::join(out, "|"));
}

inline std::string state_word(std::uint8_t state) { return state == 0 ? "off" : state == 1 ? "on" : "mixed"; }

// "Scale: 100 % (0.05 to 3 by 0.01)", "In: own|fade own", "Cursor: on", "Accent: #E34611 (9 swatches)",
// "chips full|fill mixed", "Sections: 3 (0 to 99)", "Font: mixed or Anton (the card's own)", "Title: A",
// "Template = lower-third", "[Save as Template…]", "note: ...", "render 3", "kit: Own colour",
// "Bullets · 1 to 5 items: a|b, Add bullet, add, remove"; a disabled control ends in " disabled".
inline std::string line(const Row& row) {
  const auto disabled = [](bool d) { return d ? " disabled" : ""; };
  return std::visit(
      Overloaded{
          [&](const Row::Slider& r) {
            const Slider& s = r.slider;
            return fmt::format("{}: {} ({} to {} by {})", s.label, s.value ? s.format.show(*s.value) : "mixed", s.min,
                               s.max, s.step);
          },
          [&](const Row::Segmented& r) {
            return fmt::format("{}: {} {}{}", r.note.value_or(""), keys(r.choices), or_mixed(r.value),
                               disabled(r.disabled));
          },
          [&](const Row::Toggle& r) {
            return fmt::format("{}: {}{}", r.label, state_word(r.state), disabled(r.disabled));
          },
          [&](const Row::Swatches& r) {
            return fmt::format("{}: {} ({} swatches)", r.label, or_mixed(r.value), r.swatches.size());
          },
          [&](const Row::Chips& r) { return fmt::format("chips {} {}", keys(r.choices), or_mixed(r.value)); },
          [&](const Row::Stepper& r) {
            return fmt::format("{}: {} ({} to {})", r.label, r.value ? std::to_string(*r.value) : "mixed", r.min,
                               r.max);
          },
          [&](const Row::Font& r) { return fmt::format("{}: {} or {}", r.label, or_mixed(r.value), r.defaults); },
          [&](const Row::Text& r) { return fmt::format("{}: {}", r.label, or_mixed(r.value)); },
          [&](const Row::Fact& r) { return fmt::format("{} = {}", r.label, r.value); },
          [&](const Row::Action& r) { return fmt::format("[{}]", r.label); },
          [&](const Row::Note& r) { return fmt::format("note: {}", r.text); },
          [&](const Row::Render& r) { return fmt::format("render {}", r.what); },
          [&](const Row::Kit& r) { return fmt::format("kit: {}", r.mark.words()); },
          [&](const Row::List& r) {
            return fmt::format("{} · {}: {}, {}, {}, {}", r.label, r.detail, fmt::join(r.items, "|"), r.add_label,
                               r.can_add ? "add" : "no add", r.can_remove ? "remove" : "no remove");
          },
          [&](const auto&) { return std::string("other"); },
      },
      row.value);
}

inline std::vector<std::string> lines(const Card& card) {
  std::vector<std::string> out;
  for (const Row& row : card.rows) out.push_back(line(row));
  return out;
}

// Each row's field by its id ("Crop(Left)", "tpl-field-0"), "-" for a row without one.
inline std::vector<std::string> fields(const Card& card) {
  std::vector<std::string> out;
  for (const Row& row : card.rows) {
    out.push_back(std::visit(
        [](const auto& r) -> std::string {
          if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Row::Slider>)
            return r.slider.field.id();
          else if constexpr (requires { r.field; })
            return r.field.id();
          else
            return "-";
        },
        row.value));
  }
  return out;
}

inline std::vector<std::string> titles(const std::vector<Card>& cards) {
  std::vector<std::string> out;
  for (const Card& card : cards) out.push_back(card.title);
  return out;
}

// The first row of that kind whose label (or note) is `label`; null when none.
template <class Kind>
const Kind* find_row(const Card& card, std::string_view label) {
  for (const Row& row : card.rows) {
    const Kind* r = std::get_if<Kind>(&row.value);
    if (!r) continue;
    if constexpr (std::is_same_v<Kind, Row::Slider>) {
      if (r->slider.label == label) return r;
    } else if constexpr (std::is_same_v<Kind, Row::Segmented>) {
      if (r->note == label) return r;
    } else {
      if (r->label == label) return r;
    }
  }
  return nullptr;
}

}  // namespace corvelin::app::inspector::testing
