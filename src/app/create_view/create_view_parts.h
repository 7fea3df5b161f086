#pragma once
// Small pieces the Create panel and the alternates card are drawn with: the progress line of a running spend,
// and the small button whose press runs on the view.

#include <functional>
#include <string>

#include "app/create/create_ui.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::create_view {

class CreateHost;
class CreateView;

// The Generated tab's words for the panel's take progress ("Sending to fal…" before the first report), so
// that both surfaces say progress alike.
std::string progress_line(const create::CreateUi& ui);

// A small button with its named mark; the press runs on the view, then the editor redraws.
using Press = std::function<void(CreateView&, CreateHost&)>;
ui::Div button(std::string id, std::string label, bool primary, Press press, CreateHost& host);

}  // namespace corvelin::app::create_view
