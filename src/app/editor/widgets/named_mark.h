#pragma once
// The invisible mark that makes an element findable by the scripted driver: it covers its parent (which
// must be positioned, as elements are by default) and, each time it is laid out, stores the parent's
// bounds in the editor's named-bounds registry under the name, replacing the entry before. Entries are
// never removed: an element no longer drawn keeps its last bounds.

#include <memory>
#include <string>

#include "app/drive/named_marks.h"
#include "ui/elements/canvas.h"

namespace corvelin::app::editor {

ui::Canvas named_mark(std::string name, std::shared_ptr<drive::NamedMarks> registry);

}  // namespace corvelin::app::editor
