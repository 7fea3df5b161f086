#pragma once
// Small pieces of the Create panel's drawing that read its state: the progress line of a running spend.

#include <string>

#include "app/create/create_ui.h"

namespace corvelin::app::editor::create_view {

// The Generated tab's words for the panel's take progress ("Sending to fal…" before the first report), so
// that both surfaces say progress alike.
std::string progress_line(const create::CreateUi& ui);

}  // namespace corvelin::app::editor::create_view
