/*
 * Tests the record's phase for a running take, counting and rolling included, and gives a view's
 * element its bounds-recording last child.
 */
#include "app/editor/rooms/view_parts.h"

#include "app/editor/widgets/named_mark.h"

namespace corvelin::app::editor {

bool take_running(const Editor& e) {
  const record::Phase phase = e.record.phase;
  return phase >= record::Phase::counting && phase <= record::Phase::rolling;
}

ui::Div marked(ui::Div element, const std::string& id, const Editor& e) {
  element.child(named_mark(id, e.marks));
  return element;
}

}  // namespace corvelin::app::editor
