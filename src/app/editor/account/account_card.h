#pragma once
// The Account card's drawing, apart from the editor so it can be pictured alone: a column of the status line,
// the notes and the buttons of the card's words. `attach` gives each button its click handler.

#include <functional>
#include <memory>
#include <string_view>

#include "app/account/card_words.h"
#include "app/drive/named_marks.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

using AttachClick = std::function<void(ui::Div& button, std::string_view id)>;

ui::Div account_card(const account::CardWords& words, const std::shared_ptr<drive::NamedMarks>& marks,
                     const AttachClick& attach = {});

}  // namespace corvelin::app::editor
