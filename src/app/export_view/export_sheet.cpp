// The Export sheet over the main window: its card on the dimmed backdrop, which rises into place. Until the
// card's columns are drawn it holds a muted label; the draw already does what every draw of the sheet does:
// it starts the thumbnail's render, notes a run that ended and keeps the text inputs in step.

#include <optional>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/rooms/view_parts.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

std::optional<ui::AnyElement> Editor::export_sheet(ui::Window& window, ui::Context<Editor>& cx) {
  if (!export_.sheet.open || !state.is_open()) return std::nullopt;
  export_thumb_tick(cx);
  (void)export_.follow_run(state.open_project()->export_state.view(), cx.app().dispatcher().now());
  export_sync_fields(&window, cx);
  ui::Div card = stand_in("export-sheet", "Export", *this)
                     .w(1340)
                     .h(766)
                     .max_w(ui::percent(97))
                     .max_h(ui::percent(97))
                     .flex_none()
                     .rounded(16)
                     .border(1)
                     .border_colour(ui::rgb(0x262626))
                     .bg(ui::rgb(0x111111));
  return sheet_over(*this, std::move(card), ui::ElementId("export-sheet-rise"), cx);
}

}  // namespace corvelin::app::editor
