#pragma once
// The Updates row's control: the updater's status, with a green dot when updates are checked, and the
// "Check for Updates" button, held disabled when no check can be asked for.

#include <functional>
#include <memory>

#include "app/controls/named_mark.h"
#include "app/shell/model/updater_state.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

// `attach` gives the enabled button its click handler.
ui::Div updates_control(const updater::Row& row, const std::shared_ptr<controls::NamedMarks>& marks,
                        const std::function<void(ui::Div&)>& attach = {});

}  // namespace corvelin::app::editor
