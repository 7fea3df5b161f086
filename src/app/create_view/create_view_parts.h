#pragma once
// Small pieces of the Create panel's drawing that read its state: the progress line of a running spend and
// the rows a text of several lines is drawn on.

#include <string>
#include <string_view>
#include <vector>

#include "app/create/create_ui.h"

namespace corvelin::app::editor::create_view {

// The Generated tab's words for the panel's take progress ("Sending to fal…" before the first report), so
// that both surfaces say progress alike.
std::string progress_line(const create::CreateUi& ui);

// The text split at its line breaks, a carriage return before a break dropped.
std::vector<std::string> text_rows(std::string_view text);

}  // namespace corvelin::app::editor::create_view
