// Presses and wheel scrolls in the Script tab's words view, and fixing one transcript word in place. A word
// fix is committed straight through the engine host with the revision the editor last saw, so a change an
// agent made in between makes the coordinator refuse it rather than fix a word of a different project.

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/timeline/geometry.h"
#include "app/transcript/captions.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// The words view's press and scroll hold following off on the wall clock the pane's follow reads.
std::chrono::steady_clock::time_point wall_now() { return std::chrono::steady_clock::now(); }

ui::Point view_origin(const Editor& e) { return e.script_cells.bounds->origin; }

}  // namespace

void Editor::reading_press(const ui::MouseDownEvent& event, ui::Window* window, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->snapshot) {
    timeline_panel_state.word_press = WordPress::none;
    return;
  }
  transcript::TranscriptPane& pane = open->transcript;
  const ui::Point origin = view_origin(*this);
  const double dx = event.position.x - origin.x;
  const double dy = event.position.y - origin.y;
  std::optional<std::size_t> hit = pane.layout->word_at(dx, pane.scroll.offset + dy);
  if (hit && *hit >= pane.words->words.size()) hit.reset();
  if (event.click_count >= 2 && hit) {
    if (window) window->stop_propagation();
    start_transcript_word_edit(*hit, WordKind::reading, window, cx);
    return;
  }
  timeline_panel_state.word_press = hit ? WordPress::reading : WordPress::none;
  open->timeline.selection.clear();
  pane.press(hit, event.modifiers.shift, *open->snapshot, dx, dy);
  cx.notify();
}

void Editor::reading_scroll(const ui::ScrollWheelEvent& event, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open) return;
  // The window's line height for wheels that count lines.
  constexpr float line_height = 20;
  const double delta = event.delta.pixels(line_height).y;
  transcript::TranscriptPane& pane = open->transcript;
  pane.scroll.scroll_by(wall_now(), -delta, pane.layout->height, script_cells.bounds->size.height);
  cx.notify();
}

void Editor::start_transcript_word_edit(std::size_t index, WordKind kind, ui::Window* window, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || index >= open->transcript.words->words.size()) return;
  const std::string text = transcript::text_of(open->transcript.words->words[index].text);
  open->transcript.clear_selection();
  timeline_panel_state.word_press = WordPress::none;
  open_word_field(text, index, kind, {}, window, cx);
}

void Editor::start_word_edit(std::string clip, const std::string& text, std::size_t token, ui::Window* window,
                             ui::Context<Editor>& cx) {
  if (!state.is_open()) return;
  open_word_field(text, token, WordKind::caption, std::move(clip), window, cx);
}

void Editor::open_word_field(const std::string& text, std::size_t index, WordKind kind, std::string clip,
                             ui::Window* window, ui::Context<Editor>& cx) {
  // A field still open goes without saving: only one word is fixed at a time.
  word_edit.reset();
  ui::Entity<ui::TextInput> input =
      cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) { return ui::TextInput(text); });
  const auto commit_on = [](Editor& e, ui::Context<Editor>& c) { e.finish_word_edit(true, e.window.get(), c); };
  std::vector<ui::Subscription> events;
  events.push_back(cx.subscribe<ui::text_input::PressEnter>(
      input, [commit_on](Editor& e, const ui::text_input::PressEnter&, ui::Context<Editor>& c) { commit_on(e, c); }));
  events.push_back(cx.subscribe<ui::text_input::Blur>(
      input, [commit_on](Editor& e, const ui::text_input::Blur&, ui::Context<Editor>& c) { commit_on(e, c); }));
  word_edit.emplace(WordEdit{input, std::move(events), index, kind, std::move(clip)});
  if (window) {
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { view.focus(*window, ic, true); });
  } else {
    (void)input.update([](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.select_all(); });
  }
  cx.notify();
}

void Editor::finish_word_edit(bool commit, ui::Window* window, ui::Context<Editor>& cx) {
  if (!word_edit) return;
  WordEdit edit = std::move(*word_edit);
  word_edit.reset();
  if (window) window->focus(focus);
  OpenProject* open = state.open_project();
  if (commit && open && open->host && open->snapshot) {
    const std::string text = *edit.input.read([](const ui::TextInput& view) { return view.value(); });
    const std::int64_t revision = open->timeline.revision;
    std::optional<EditBatch> batch =
        edit.kind == WordKind::caption
            ? transcript::fix_word(*open->snapshot, edit.clip, edit.index, text, revision)
            : transcript::fix_transcript_word(*open->transcript.words, open->transcript.corrected, edit.index, text,
                                              revision);
    if (batch) {
      auto applied = open->host->apply(std::move(*batch));
      if (!applied) {
        open->timeline.refused(applied.error(), cx.app().dispatcher().now());
      } else {
        follow_twin(cx);
      }
    }
  }
  cx.notify();
}

}  // namespace corvelin::app::editor
