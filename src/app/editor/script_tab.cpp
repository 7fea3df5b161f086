// The Script tab: the transcript as running text with its word count, the captions button, the status
// note and the selection line. It keeps nothing of its own between frames: the words, layout, scroll and
// selection live in the open project's transcript pane, and the words view's bounds and paint times in
// cells the editor shares with it. The words are laid out at the previous frame's width and painted on one
// canvas rather than as an element per word.

#include "app/editor/script_tab.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/drawing/painter_drawing.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/shell/fonts.h"
#include "app/transcript/captions.h"
#include "app/transcript/model_download.h"
#include "app/transcript_view/advance_table.h"
#include "app/transcript_view/reading.h"
#include "ui/core/context.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

std::string word_count_text(std::size_t words) {
  if (words == 0) return "No words yet";
  return fmt::format("{} words", words);
}

CaptionsButton captions_button(bool making, std::size_t caption_clips, std::size_t words) {
  // A run in progress wins over captions already there: with 12 caption clips and `making` set,
  // the button reads "Adding captions…" and takes no click instead of offering Remove.
  if (making)
    return {"add-captions", "Adding captions\u2026", "Making captions from the transcript", false, CaptionsClick::none};
  if (caption_clips > 0)
    return {"remove-captions", "Remove Captions",
            fmt::format("Takes all {} captions off, one undo step", caption_clips), true, CaptionsClick::remove};
  // The click stays on the disabled look too: adding captions does nothing without words to make them of.
  return {"add-captions", "Add Captions", "Captions from the transcript in the project's caption style, one undo step",
          words > 0, CaptionsClick::add};
}

std::optional<transcript::Download> download_status(const transcript::model_download::ModelPrompt& prompt) {
  // Any other stage of the prompt has no download to read, so the note gets none.
  const auto* running = std::get_if<transcript::model_download::ModelPrompt::Downloading>(&prompt.stage);
  if (!running) return std::nullopt;
  // Taken once into a local, so the share below is worked out from a single reading of both byte
  // counts.
  const transcript::model_download::DownloadProgress progress = running->download.progress();
  transcript::Download status;
  // An unknown or zero total leaves `percent` unset, which also avoids a division by zero. The
  // returned status still says that a download is running.
  if (progress.total && *progress.total != 0) {
    // Rounded down and capped, so 100 shows only when all the bytes are in: 999 of 1,000 gives
    // 99.9 and reads 99, and a count past the total still reads 100.
    const double share = static_cast<double>(progress.received) / static_cast<double>(*progress.total) * 100.0;
    status.percent = static_cast<std::uint32_t>(std::floor(std::min(share, 100.0)));
  }
  return status;
}

std::optional<std::size_t> fixed_word_at(const transcript::ReadingLayout& layout, const transcript::Words& words,
                                         double x, double y) {
  const std::optional<std::size_t> hit = layout.word_at(x, y);
  // The index comes from the layout, so it is checked against the words before use. `heard` is set
  // only on a word that has been fixed; a hit on any other word counts as no hit.
  if (!hit || *hit >= words.words.size() || !words.words[*hit].heard) return std::nullopt;
  return hit;
}

std::optional<WordsAsk> broll_ask(const transcript::Words& words, std::pair<std::size_t, std::size_t> selection) {
  const std::size_t first = std::min(selection.first, selection.second);
  const std::size_t last = std::max(selection.first, selection.second);
  // `last` is the larger index, so this one check covers both ends. It also refuses an empty
  // transcript, where 0 >= 0.
  if (last >= words.words.size()) return std::nullopt;
  std::string text;
  for (std::size_t i = first; i <= last; ++i) {
    if (i > first) text += ' ';
    text += transcript::text_of(words.words[i].text);
  }
  // Negative times become 0 and the rest go to the nearest 1/48,000 s: 0.50001 s is 24,000.48
  // steps, rounds to 24,000 and comes back as 0.5 s.
  const auto audio_time = [](double seconds) {
    return Time::from_seconds(std::round(std::max(seconds, 0.0) * 48'000.0) / 48'000.0);
  };
  const double start = words.words[first].start.seconds();
  // Measured from the first word's start to the last word's end, so the pauses between words count
  // too: a start of 1.75 s and an end of 4.05 s give 2.3 s.
  const double length = words.words[last].end.seconds() - start;
  return WordsAsk{create::clipped(text), audio_time(start), audio_time(length)};
}

namespace {

ui::Div grey_text(std::string text, float size, std::uint32_t colour) {
  return ui::div().text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// The button is worked out afresh each frame from the project's captioning flag, caption count and
// word count, so whatever changes one of these has to ask for a frame to show it.
ui::Div captions_bar(Editor& e, OpenProject& open, ui::Context<Editor>& cx) {
  const std::size_t words = open.transcript.words->words.size();
  const CaptionsButton b = captions_button(open.captioning, open.caption_count, words);
  ui::Div shaped = bar_shape(b.id, b.label);
  shaped = b.live ? controls::face(std::move(shaped), controls::ControlKind::ghost)
                  : controls::forced(std::move(shaped), controls::ControlKind::ghost, controls::ControlState::disabled);
  shaped = controls::tip(std::move(shaped), b.tooltip);
  // The listener goes by `click`, not by `live`: a button in the disabled look with `add` still
  // calls add_captions, while `none` gets no listener at all.
  if (b.click == CaptionsClick::add) {
    shaped.on_click(on_editor<ui::ClickEvent>(
        cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.add_captions(c); }));
  } else if (b.click == CaptionsClick::remove) {
    shaped.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      // The project is looked up again at the click rather than captured from this frame, since it
      // may have been closed in between.
      OpenProject* o = ed.state.open_project();
      if (!o || !o->snapshot) return;
      // The batch is built against the current snapshot and revision. Without a batch nothing is
      // applied, so no undo step is made.
      if (std::optional<EditBatch> batch = transcript::remove_all(*o->snapshot, o->timeline.revision)) {
        ed.apply_edit(std::move(*batch), c);
      }
    }));
  }
  ui::Div marked_button = ui::div().relative().child(std::move(shaped)).child(named_mark("captions-button", e.marks));
  return ui::div()
      .flex()
      .flex_row()
      .flex_none()
      .items_center()
      .justify_between()
      .padding_x(12)
      .padding_y(6)
      .bg(ui::rgb(0x181818))
      .child(grey_text(word_count_text(words), 11, 0x8A8A8A))
      .child(std::move(marked_button));
}

// The note is derived each frame from the transcript check, the words and the model download. A
// quiet note gives no element, so the selection line moves up into its place.
std::optional<ui::Div> note_line(Editor& e, OpenProject& open, ui::Context<Editor>& cx) {
  const transcript::Note note =
      transcript::Note::of(open.transcript.check, *open.transcript.words, download_status(e.model_prompt));
  if (std::holds_alternative<transcript::Note::Quiet>(note.value)) return std::nullopt;
  const bool missing_model = std::holds_alternative<transcript::Note::NoModel>(note.value);
  ui::Div line = grey_text(note.text(), 11.5f, missing_model ? 0xA1A1A1 : 0x8A8A8A);
  // The chain's result is dropped: these setters change `line` itself, which is what gets returned
  // below.
  line.id("script-note").relative().padding_x(12).padding_y(4).child(named_mark("script-note", e.marks));
  // Only the missing-model note can be clicked. The click takes back an earlier "not now" on the
  // model prompt, and the notify draws the editor again with that answer gone.
  if (missing_model) {
    line.cursor(ui::CursorStyle::pointing_hand)
        .on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
          if (!ed.state.is_open()) return;
          ed.model_prompt.not_now = false;
          c.notify();
        }));
  }
  return line;
}

ui::Div selection_line(Editor& e, OpenProject& open, ui::Context<Editor>& cx) {
  ui::Div line = ui::div().flex().flex_row().flex_none().items_center().gap(6).padding_x(12).padding_y(6);
  // Without a summary there is nothing to cut, so the hint stands in for both buttons. A
  // transcript without words gets an empty text, as there is nothing to select, but the line
  // itself stays.
  if (!open.transcript.summary) {
    const bool none = open.transcript.words->words.empty();
    return line.child(grey_text(none ? std::string() : std::string("Select words to cut them."), 11, 0x8A8A8A));
  }
  ui::Div cut = controls::secondary_button("cut-passage", "Cut \u2014 " + open.transcript.summary->label, std::nullopt);
  // cut_words also tells its caller whether it cut anything; the button has no other action to
  // fall back on, so the answer is dropped.
  cut.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { (void)ed.cut_words(c); }));
  ui::Div broll = controls::tip(button("broll-for-this", "B-roll for this", false),
                                "Make B-roll for these words in the Create panel (you see the price first)");
  broll.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    OpenProject* o = ed.state.open_project();
    // Project and selection are read at the click, as either may have changed since this frame was
    // drawn. The selection can also reach past the words, and then broll_ask gives none and the
    // panel stays as it is.
    if (!o || !o->transcript.selection) return;
    const std::optional<WordsAsk> ask = broll_ask(*o->transcript.words, *o->transcript.selection);
    if (!ask) return;
    ed.creating.ui.panel.opened(create::Origin{create::Origin::Line{}}, true, ask->start, true, ask->length,
                                ask->prompt);
    c.notify();
  }));
  return line.child(ui::div().relative().child(std::move(cut)).child(named_mark("cut-passage", e.marks)))
      .child(ui::div().relative().child(std::move(broll)).child(named_mark("broll-for-this", e.marks)));
}

// The hovered corrected word follows the pointer; a frame is asked for only when it changes.
void track_hover(Editor& e, ui::Point at, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  transcript::TranscriptPane& pane = open->transcript;
  // The pointer comes in window pixels and the layout counts from the top of the text, so the
  // view's origin is taken off and the scroll offset added: y 250 in a view at 200, scrolled by
  // 300, is 350 in the text.
  const ui::Point origin = e.script_cells.bounds->origin;
  const std::optional<std::size_t> hit =
      fixed_word_at(*pane.layout, *pane.words, at.x - origin.x, pane.scroll.offset + (at.y - origin.y));
  // A hover in any other state reads as none here, so a pointer over no fixed word returns below
  // and leaves that hover alone.
  const std::optional<std::size_t> before =
      pane.hover.state == transcript::HoverState::reading ? std::optional<std::size_t>(pane.hover.word) : std::nullopt;
  if (hit == before) return;
  pane.hover = hit ? transcript::Hover{*hit, transcript::HoverState::reading} : transcript::Hover{};
  cx.notify();
}

// A press on a word, held and moved 4 px, drags the selection from its anchor to the word under the pointer.
void drag_selection(Editor& e, ui::Point at, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  // Moves count only while the press is marked as a reading press; one begun on another kind of
  // word must not select here.
  if (!open || !open->snapshot || e.timeline_panel_state.word_press != WordPress::reading) return;
  transcript::TranscriptPane& pane = open->transcript;
  if (pane.pointer.state == transcript::PressState::none) return;
  const ui::Point origin = e.script_cells.bounds->origin;
  const double dx = at.x - origin.x;
  const double dy = at.y - origin.y;
  // The 4 px apply only until the drag starts: 3 across and 2 down is about 3.6 and still waits, 4
  // across starts it. Once selecting, coming back close to the press still moves the selection's
  // end. Both points are relative to the view, without the scroll offset.
  if (pane.pointer.state == transcript::PressState::pressed && std::hypot(dx - pane.pointer.x, dy - pane.pointer.y) < 4)
    return;
  const std::optional<std::size_t> hit = pane.layout->word_at(dx, pane.scroll.offset + dy);
  // Over a gap or past the text the selection stays at the last word reached.
  if (!hit || *hit >= pane.words->words.size()) return;
  pane.pointer.state = transcript::PressState::selecting;
  // Kept to compare with afterwards: many moves stay within one word and need no new frame.
  const auto before = pane.selection;
  pane.select(pane.pointer.anchor, *hit, *open->snapshot);
  if (pane.selection != before) cx.notify();
}

// The order matters: measuring comes before the layout that places the words, the layout's height
// then limits the scroll, and only after that is the state for painting gathered.
ui::Div words_view(Editor& e, OpenProject& open, ui::Context<Editor>& cx) {
  transcript::TranscriptPane& pane = open.transcript;
  // Built on the first call and kept for the life of the program, so every frame and project
  // measures with the same table.
  static const transcript_view::Advance advance = transcript_view::advance_table(std::string(fonts::kInterfaceFamily));
  pane.measure(advance);
  // These bounds were recorded by the canvas below in an earlier frame. Before the first one the
  // width may be 0, so the layout gets at least 1.
  const ui::Bounds last = *e.script_cells.bounds;
  const transcript::ReadingLayout& layout = pane.lay_out(std::max<double>(last.size.width, 1));
  // Clamped on every frame, as a cut or a taller view can leave the offset beyond the text: 900 px
  // of text in a 600 px view allows 0 to 300, and text shorter than the view allows only 0.
  pane.scroll.offset =
      std::min(std::max(pane.scroll.offset, 0.0), std::max(layout.height - static_cast<double>(last.size.height), 0.0));

  // The canvas paints after this function has returned, so it gets its own state and holds no
  // reference to the pane.
  transcript_view::ReadingState state;
  state.selection = pane.selection;
  state.current = pane.current;
  if (pane.hover.state == transcript::HoverState::reading) state.hover = pane.hover.word;
  state.words = pane.words;
  state.layout = pane.layout;
  state.widths = pane.widths;
  state.offset = pane.scroll.offset;

  ui::Canvas canvas = ui::canvas(
      [cell = e.script_cells.bounds](const ui::Bounds& bounds, ui::PrepaintContext& pc) {
        // Compared before the cell is overwritten. A new width means this frame's words were laid
        // out for the old one, so another frame is asked for; that one finds the widths equal and
        // the refreshing stops.
        const bool resized = cell->size.width != bounds.size.width;
        *cell = bounds;
        if (resized && pc.window()) pc.window()->refresh();
      },
      [state = std::move(state), times = e.script_cells.paint_ms](const ui::Bounds& bounds, ui::PaintContext& pc) {
        if (bounds.size.width <= 0) return;
        // The time covers setting up the drawing as well as painting the words, but not measuring
        // or layout, which ran earlier.
        const auto started = std::chrono::steady_clock::now();
        const drawing::Rect rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
        drawing::PainterDrawing d(pc.painter(), pc.window(), rect, std::string(fonts::kInterfaceFamily),
                                  std::string(fonts::kMonospaceFamily));
        transcript_view::paint_reading(d, rect, state);
        const std::chrono::duration<float, std::milli> took = std::chrono::steady_clock::now() - started;
        // At the limit new samples are dropped and the earliest kept, so a long session cannot
        // grow the list without end.
        if (times->size() < ScriptCells::max_paint_samples) times->push_back(took.count());
      });

  // Held weakly, so the listeners in the window's element tree do not keep the editor alive.
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  // The zero basis and zero minimum height let this view shrink to the height the lines above
  // leave over. Its bounds are then the visible part of the text, as the clamp above needs, and
  // not the text's full height.
  return ui::div()
      .id("script-words")
      .flex_grow()
      .flex_shrink()
      .flex_basis(0)
      .min_h(0)
      .w_full()
      .overflow_hidden()
      .cursor(ui::CursorStyle::pointing_hand)
      .on_mouse_down(
          ui::MouseButton::left,
          [editor](const ui::MouseDownEvent& event, ui::Window& window) {
            (void)editor.update([&](Editor& ed, ui::Context<Editor>& c) { ed.reading_press(event, &window, c); });
          })
      .on_mouse_up(ui::MouseButton::left,
                   [editor](const ui::MouseUpEvent&, ui::Window&) {
                     (void)editor.update([](Editor& ed, ui::Context<Editor>&) {
                       // Ends the press, so later moves no longer drag; the selection made so far
                       // stays.
                       if (OpenProject* o = ed.state.open_project())
                         o->transcript.pointer.state = transcript::PressState::none;
                     });
                   })
      .on_scroll_wheel([editor](const ui::ScrollWheelEvent& event, ui::Window&) {
        (void)editor.update([&](Editor& ed, ui::Context<Editor>& c) { ed.reading_scroll(event, c); });
      })
      .on_mouse_move([editor](const ui::MouseMoveEvent& event, ui::Window&) {
        (void)editor.update([&](Editor& ed, ui::Context<Editor>& c) {
          // A move with the left button down does both: it extends the selection and still updates
          // the hovered word.
          if (event.pressed_button == ui::MouseButton::left) drag_selection(ed, event.position, c);
          track_hover(ed, event.position, c);
        });
      })
      .on_hover([editor](bool hovered, ui::Window&) {
        if (hovered) return;
        (void)editor.update([](Editor& ed, ui::Context<Editor>& c) {
          OpenProject* o = ed.state.open_project();
          // A frame is asked for only when there is a reading hover to clear.
          if (!o || o->transcript.hover.state != transcript::HoverState::reading) return;
          o->transcript.hover = transcript::Hover{};
          c.notify();
        });
      })
      .child(std::move(canvas).size_full());
}

}  // namespace

// The column from top to bottom: captions bar, the note when there is one, selection line, words.
// Only the words view grows, so a note that comes or goes changes its height, not its width, and
// needs no new layout.
ui::AnyElement Editor::script_tab(ui::Window&, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open) return ui::AnyElement(ui::div());
  ui::Div tab = ui::div().id("script-tab").flex().flex_col().size_full().min_h(0);
  tab.child(captions_bar(*this, *open, cx));
  if (std::optional<ui::Div> note = note_line(*this, *open, cx)) tab.child(std::move(*note));
  tab.child(selection_line(*this, *open, cx));
  tab.child(words_view(*this, *open, cx));
  return ui::AnyElement(std::move(tab));
}

}  // namespace corvelin::app::editor
