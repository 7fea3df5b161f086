#pragma once
// Plain tooltips: a line of text that shows once the pointer has rested on the element for 500 ms, below and to
// the right of the pointer and inside the window, in the theme's popover colours. It goes when the pointer leaves
// the element or presses it (a new rest after the next move shows it again), and never takes the pointer itself.
// A later tooltip on the same element replaces an earlier one.
//
//   tooltip(div().id("save").child(icon), "Save")

#include <optional>
#include <string>
#include <utility>

#include "ui/core/host_clock.h"
#include "ui/element_tree/element.h"
#include "ui/elements/interactivity.h"

namespace corvelin::ui {

class Window;

inline constexpr Delay kTooltipDelay{0, 500'000'000};

// The listeners behind `tooltip`.
Interactivity::Registration tooltip_listener(std::string text);

template <class E>
E&& tooltip(E&& element, std::string text) {
  return std::forward<E>(element).with_input(
      [text = std::move(text)](Interactivity& it) mutable { it.add(tooltip_listener(std::move(text))); });
}

// The tooltip the window shows now, if any: the frame draws it over everything.
std::optional<AnyElement> tooltip_overlay(Window& window);

}  // namespace corvelin::ui
