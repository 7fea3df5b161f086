#pragma once
// The small widgets every editor view is built from, each a plain function that returns a new element (or
// a text) with its sizes, colours and type fixed here once: buttons and their bare shape, the selectable
// pill, the label-and-value line of an information card, a titled card section, the small bar button
// shape and a toolbar's separator, and the age words of a date. The timing line of a list of samples
// (paint_summary) comes with them from the models' own header.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/controls/buttons.h"
#include "app/controls/fact.h"
#include "app/controls/pill.h"
#include "app/controls/section.h"
#include "app/controls/section_title.h"
#include "app/shell/model/timing_summary.h"
#include "core/time/date.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

// The plain button and its bare shape (the widget kit's, which the Library's sheets share).
using controls::button;
using controls::button_shape;
using controls::fact;
using controls::pill;
using controls::section;
using controls::section_title;
// A small bar button's box with the id, no face.
ui::Div bar_shape(std::string id, std::string label);
// The thin vertical rule between groups of toolbar buttons.
ui::Div bar_separator();

// How long ago `when` was, in words: "today", "yesterday", "{} days ago", "{} months ago" (30-day months,
// from 60 days on); "just now" for a time to come, "" for none or a time that is not a number.
std::string age(std::optional<Date> when, Date now);
std::string age(std::optional<Date> when);

}  // namespace corvelin::app::editor
