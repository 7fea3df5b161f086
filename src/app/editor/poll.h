#pragma once
// The poll task: it waits 50 ms on the toolkit's timer, polls the editor inside an update, and waits
// again, so polls never overlap and the period is 50 ms plus the poll's own time. It holds only a weak
// handle and ends quietly once the editor is gone. `Editor::poll` itself is defined in poll.cpp.

#include <chrono>

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;

inline constexpr std::chrono::milliseconds kPollPeriod{50};

void start_poll_task(ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
