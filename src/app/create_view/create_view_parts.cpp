#include "app/create_view/create_view_parts.h"

namespace corvelin::app::editor::create_view {

std::string progress_line(const create::CreateUi& ui) {
  return library_tabs::generate::progress_line(ui.panel.progress);
}

}  // namespace corvelin::app::editor::create_view
