#pragma once
// A kit line: how a value follows the brand kit, with a "Kit" badge while it does, and the button that puts
// it back on the kit (or the default) when it does not.

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::editor::inspector_view {

ui::AnyElement kit_view(Editor& e, const inspector::KitMark& mark, const inspector::Panel& panel, bool locked,
                        ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
