// Stand-in: the Create panel's views answer which proposal is selected and what its card's buttons do.
// Until they land no proposal has a card, so the alternates card never shows.

#include "app/editor/inspector_view/notices.h"

namespace corvelin::app::editor::inspector_view {

std::optional<AlternatesNotice> selected_alternates(Editor&, ui::Context<Editor>&) { return std::nullopt; }

void act_on_alternates(Editor&, const std::string&, AlternatesAction, ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor::inspector_view
