#include "app/editor/rooms/view_parts.h"

#include "app/editor/widgets/named_mark.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

bool take_running(const Editor& e) {
  const record::Phase phase = e.record.phase;
  return phase >= record::Phase::counting && phase <= record::Phase::rolling;
}

ui::Div marked(ui::Div element, const std::string& id, const Editor& e) {
  element.child(named_mark(id, e.marks));
  return element;
}

ui::Div stand_in(std::string id, std::string label, const Editor& e) {
  ui::Div element = ui::div()
                        .id(id)
                        .relative()
                        .size_full()
                        .min_w(0)
                        .min_h(0)
                        .flex()
                        .items_center()
                        .justify_center()
                        .overflow_hidden()
                        .child(ui::text(std::move(label)).text_size(12).text_colour(ui::rgb(0x6A6A6A)).truncate());
  element.child(named_mark(std::move(id), e.marks));
  return element;
}

}  // namespace corvelin::app::editor
