#pragma once
// The words of the one selected caption as chips: a click opens a field under them to fix that word,
// Enter fixes it as one undo step and Esc leaves it. The word edit itself lives in the editor; the card only
// recognises an edit of its own caption.

#include <optional>
#include <string_view>

#include "app/editor/editor.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::editor::inspector_view {

// The line under the chips.
std::string_view caption_words_hint(bool editing, bool locked);

// None without a project, unless exactly one clip is selected and it is a caption.
std::optional<ui::AnyElement> caption_words_card(Editor& e, ui::Window& window, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
