/*
 * Runs an editable text field shared by a single-line input and a text area: every key, click and
 * composed character becomes a step that changes one shared `TextField`, and the events it returns
 * go out through the view. Handlers are registered when the element is built and input-method
 * hooks at each paint. Prepaint lays out the shown text, settles the scroll and records the
 * caret's rectangle; paint, pointer handlers and input-method queries then read those results.
 * Buffer offsets leave the composition and mask out while layout offsets include both, so each
 * crossing goes through the offset functions here.
 */
#include "ui/text_input/text_field.h"

#include <QInputMethodEvent>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <typeindex>

#include "ui/core/dispatcher.h"
#include "ui/elements/interactivity.h"
#include "ui/elements/paint_styled.h"
#include "ui/paint/painter.h"
#include "ui/text/text_system.h"
#include "ui/text_input/edit_actions.h"
#include "ui/text_input/input_keys.h"
#include "ui/text_input/text_boundaries.h"
#include "ui/theme/theme.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

// Also added to the text's width when measuring and when limiting the scroll, so that a caret
// after the last character still fits in the box.
constexpr float kCaretWidth = 1;
// A selection that runs on past a line break shows a sliver beyond the line's end.
constexpr float kBreakWidth = 4;
// What a masked field shows for each user-perceived character.
constexpr std::string_view kMaskDot = "\u2022";

// The buffer with the composition at its caret.
std::string composed_text(const TextField& field) {
  if (field.preedit.empty()) return field.buffer.text();
  std::string shown = field.buffer.text();
  // Only the copy takes the composition; the buffer itself stays as it was until the input method
  // commits.
  shown.insert(field.buffer.caret(), field.preedit.text);
  return shown;
}

// The composed offset of a buffer offset.
std::size_t composed_offset(const TextField& field, std::size_t offset) {
  // The caret's own offset stays in front of the composition. With the caret at 2 and a
  // composition of 2 bytes, offset 2 stays 2 and offset 3 becomes 5.
  return field.preedit.empty() || offset <= field.buffer.caret() ? offset : offset + field.preedit.text.size();
}

// A NaN in the scroll would survive the clamp in prepaint, since every comparison with it is
// false, and would spoil each later position.
float finite_or_zero(float value) { return std::isfinite(value) ? value : 0; }

Quad filled(const Bounds& bounds, Hsla colour) {
  Quad quad{};
  quad.bounds = bounds;
  quad.background.colour = colour;
  return quad;
}

// Built one by one: a braced list of variants trips a false warning of g++ 12.
FieldEvents changed(const EditBuffer& buffer) {
  FieldEvents events;
  events.emplace_back(text_input::Change{buffer.text()});
  return events;
}

// Where the text typed at the keyboard and by input methods goes while the field is focused.
class FieldTextInput final : public TextInputHandler {
 public:
  FieldTextInput(std::shared_ptr<TextField> field, FieldUpdate update)
      : field_(std::move(field)), update_(std::move(update)) {}

  void insert_text(std::string_view text, Window& window) override {
    const std::string typed(text);
    // The step borrows `typed`, so `update_` has to run it before returning.
    update_(
        [&typed](TextField& field, Window& w) -> FieldEvents {
          // Set even when the text is then refused: any key press restarts the blink with the
          // caret showing.
          field.typed_at = w.app().dispatcher().now();
          field.reveal_caret = true;
          if (!type_text(typed, field.buffer, field.read_only).text_changed) return {};
          return changed(field.buffer);
        },
        window);
  }

  bool input_method_event(const QInputMethodEvent& event, Window& window) override {
    update_(
        [&event](TextField& field, Window& w) -> FieldEvents {
          field.typed_at = w.app().dispatcher().now();
          field.reveal_caret = true;
          // A read-only field drops the composition without letting the event reach the buffer.
          if (field.read_only) {
            field.preedit = {};
            return {};
          }
          // No `Change` goes out when this reports false, but the view's update still redraws the
          // window, which is how a changed composition comes to be seen.
          if (!apply_input_method_event(event, field.buffer, field.preedit)) return {};
          return changed(field.buffer);
        },
        window);
    // Counts as handled even when read-only or when nothing changed.
    return true;
  }

  bool input_method_query(int query, QVariant& answer) const override {
    const TextField& field = *field_;
    // Measured in the last prepaint, in window coordinates, so it already accounts for the scroll.
    const Bounds& caret = field.caret_rect;
    if (field.masked) {
      // The input method composes without seeing the hidden text, and neither learns nor predicts it.
      if (query == Qt::ImSurroundingText || query == Qt::ImCurrentSelection || query == Qt::ImTextBeforeCursor ||
          query == Qt::ImTextAfterCursor) {
        // An empty string is still an answer. Returning here keeps these queries from reaching the
        // general function below, which is given the real buffer.
        answer = QString();
        return true;
      }
      if (query == Qt::ImHints) {
        answer = static_cast<int>(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                  Qt::ImhNoAutoUppercase);
        return true;
      }
    }
    answer = ui::input_method_query(static_cast<Qt::InputMethodQuery>(query), field.buffer,
                                    QRectF(caret.origin.x, caret.origin.y, caret.size.width, caret.size.height));
    // An invalid variant means the query has no answer here.
    return answer.isValid();
  }

 private:
  std::shared_ptr<TextField> field_;
  FieldUpdate update_;
};

// Moves the caret a row up or down, keeping its x.
void move_row(TextField& field, bool down, bool extend) {
  const FieldLayout& layout = field.layout;
  // Rows belong to the shown text, so the caret is converted on the way in and the target on the
  // way out. The x is read afresh on each call; no column is remembered between moves.
  const RowPlace place = layout.place_of(field.shown_offset(field.buffer.caret()));
  std::size_t target = 0;
  // Up from the first row goes to the start of the text, and Down from the last row goes to its
  // end.
  if (!down && place.row == 0) {
    target = 0;
  } else if (down && place.row + 1 >= layout.rows()) {
    target = field.buffer.text().size();
  } else {
    target = field.buffer_offset(layout.offset_in_row(down ? place.row + 1 : place.row - 1, place.x));
  }
  // Extending keeps the anchor; otherwise anchor and caret meet at the target and the selection is
  // empty.
  field.buffer.set_selection(extend ? field.buffer.selection().anchor : target, target);
}

}  // namespace

std::string TextField::shown_text() const {
  std::string composed = composed_text(*this);
  if (!masked) return composed;
  // The boundaries include both ends, so there is one more of them than there are characters.
  // "añb" has boundaries 0, 1, 3, 4 and gives three dots; an empty text has only 0 and gives none.
  const std::size_t characters = grapheme_boundaries(composed).size() - 1;
  std::string dots;
  dots.reserve(characters * kMaskDot.size());
  for (std::size_t i = 0; i < characters; ++i) dots += kMaskDot;
  return dots;
}

std::size_t TextField::masked_offset(std::size_t composed) const {
  if (!masked) return composed;
  const std::vector<std::size_t> bounds = grapheme_boundaries(composed_text(*this));
  // The characters wholly before the offset.
  const auto after = std::upper_bound(bounds.begin(), bounds.end(), composed);
  // The first boundary is 0, so `after` is at least one past the beginning and the subtraction
  // can't wrap. In "añb", offset 3 has two characters before it and maps to 6, as a dot takes 3
  // bytes; offset 2, inside the ñ, counts only the "a" and maps to 3.
  const std::size_t before = static_cast<std::size_t>(after - bounds.begin()) - 1;
  return before * kMaskDot.size();
}

// The order matters: the mask counts characters of the composed text, so the composition has to be
// added first.
std::size_t TextField::shown_offset(std::size_t offset) const { return masked_offset(composed_offset(*this, offset)); }

std::size_t TextField::buffer_offset(std::size_t shown) const {
  if (masked) {
    const std::vector<std::size_t> bounds = grapheme_boundaries(composed_text(*this));
    // Dividing by the dot's 3 bytes gives a character's number, and its boundary is the composed
    // offset. In "añb", shown offset 6 is character 2, at byte 3. Anything past the last dot lands
    // at the end.
    shown = bounds[std::min(shown / kMaskDot.size(), bounds.size() - 1)];
  }
  if (preedit.empty() || shown <= buffer.caret()) return shown;
  // A place inside the composition has no buffer offset of its own and falls back to the caret.
  // With the caret at 2 and a composition of 2 bytes, shown offset 3 gives 2 and 5 gives 3.
  return shown <= buffer.caret() + preedit.text.size() ? buffer.caret() : shown - preedit.text.size();
}

Clipboard& TextField::the_clipboard() {
  // Made on first need and then kept by the field; a clipboard given beforehand is used as it is.
  if (!clipboard) clipboard = make_system_clipboard();
  return *clipboard;
}

void refresh_window(Window& window) { window.refresh(); }

void focus_window(Window& window, const FocusHandle& handle) { window.focus(handle); }

FieldEvents perform_field_action(const Action& action, TextField& field) {
  using namespace text_input;
  const std::type_index type = action.type();
  // Set for every action, so one that changes nothing still brings a scrolled-away caret back into
  // view.
  field.reveal_caret = true;
  if (type == typeid(Enter) || type == typeid(SecondaryEnter)) {
    FieldEvents events;
    // `Change` comes before `PressEnter`, so a listener to both hears of the new text first. Where
    // no line break goes in, because the field is single-line or read-only or the buffer refuses
    // it, `PressEnter` is sent alone.
    if (field.multi_line && !field.read_only && field.buffer.insert("\n"))
      events.push_back(Change{field.buffer.text()});
    events.push_back(PressEnter{type == typeid(SecondaryEnter)});
    return events;
  }
  // These need the rows of the last layout, which the general edit actions are not given.
  if (field.multi_line &&
      (type == typeid(MoveUp) || type == typeid(MoveDown) || type == typeid(SelectUp) || type == typeid(SelectDown))) {
    move_row(field, type == typeid(MoveDown) || type == typeid(SelectDown),
             type == typeid(SelectUp) || type == typeid(SelectDown));
    return {};
  }
  // A masked field's text never leaves it: copying and cutting do nothing at all.
  if (field.masked && (type == typeid(Copy) || type == typeid(Cut))) return {};
  // Moves and selections report no changed text and so emit nothing, though the redraw still
  // follows from the view's update.
  if (perform_edit_action(action, field.buffer, field.the_clipboard(), field.read_only).text_changed) {
    return changed(field.buffer);
  }
  return {};
}

FieldEvents field_focus_changed(TextField& field, bool focused, Instant now) {
  // A repeated notice of the same state must not emit a second `Focus` or `Blur`.
  if (field.focused == focused) return {};
  field.focused = focused;
  // Starts the blink from its visible half, so the caret shows at once on gaining focus.
  field.typed_at = now;
  field.dragging = false;
  field.buffer.break_undo_group();
  FieldEvents events;
  if (focused) {
    events.emplace_back(text_input::Focus{});
  } else {
    // An unfinished composition is dropped, not inserted, so losing focus changes no text and
    // emits no `Change`.
    field.preedit = {};
    events.emplace_back(text_input::Blur{});
  }
  return events;
}

TextFieldElement::TextFieldElement(std::shared_ptr<TextField> field, FieldUpdate update)
    : field_(std::move(field)), update_(std::move(update)) {
  const bool enabled = !field_->disabled;
  cursor(CursorStyle::ibeam);
  // A disabled field has no key context, focus or handlers, only the cursor shape. This is decided
  // when the element is built, so a change of `disabled` takes effect with the next element.
  if (!enabled) return;
  key_context(std::string(field_->multi_line ? kTextAreaContext : kTextInputContext));
  track_focus(field_->focus_handle);

  // Each text action the field takes runs as one step of the view.
  const auto act = [update = update_](const Action& action, Window& window) {
    update([&action](TextField& field, Window&) { return perform_field_action(action, field); }, window);
  };
  using namespace text_input;
  // The pointer argument only carries the action's type for deduction; it is null and never read.
  const auto listen = [&]<class A>(A*) {
    on_action<A>([act](const A& action, Window& window) { act(action, window); });
  };
  listen(static_cast<MoveLeft*>(nullptr));
  listen(static_cast<MoveRight*>(nullptr));
  listen(static_cast<MoveWordLeft*>(nullptr));
  listen(static_cast<MoveWordRight*>(nullptr));
  listen(static_cast<MoveToLineStart*>(nullptr));
  listen(static_cast<MoveToLineEnd*>(nullptr));
  listen(static_cast<MoveToStart*>(nullptr));
  listen(static_cast<MoveToEnd*>(nullptr));
  listen(static_cast<SelectLeft*>(nullptr));
  listen(static_cast<SelectRight*>(nullptr));
  listen(static_cast<SelectWordLeft*>(nullptr));
  listen(static_cast<SelectWordRight*>(nullptr));
  listen(static_cast<SelectToLineStart*>(nullptr));
  listen(static_cast<SelectToLineEnd*>(nullptr));
  listen(static_cast<SelectToStart*>(nullptr));
  listen(static_cast<SelectToEnd*>(nullptr));
  listen(static_cast<SelectAll*>(nullptr));
  listen(static_cast<Backspace*>(nullptr));
  listen(static_cast<Delete*>(nullptr));
  listen(static_cast<DeleteWordLeft*>(nullptr));
  listen(static_cast<DeleteWordRight*>(nullptr));
  listen(static_cast<Cut*>(nullptr));
  listen(static_cast<Copy*>(nullptr));
  listen(static_cast<Paste*>(nullptr));
  listen(static_cast<Undo*>(nullptr));
  listen(static_cast<Redo*>(nullptr));
  listen(static_cast<Enter*>(nullptr));
  listen(static_cast<SecondaryEnter*>(nullptr));
  // A single-line field doesn't register these, so it leaves Up and Down to other handlers.
  if (field_->multi_line) {
    listen(static_cast<MoveUp*>(nullptr));
    listen(static_cast<MoveDown*>(nullptr));
    listen(static_cast<SelectUp*>(nullptr));
    listen(static_cast<SelectDown*>(nullptr));
  }

  // A press focuses the field and places the caret: a second press selects the word, a third all, and
  // Shift extends. Moving with the button held drags the selection.
  const auto offset_at = [](const TextField& field, Point position) {
    // From window to text coordinates: with the box at x 100 and the text scrolled by 30, a
    // pointer at 110 is at 40 in the text.
    const Point local{position.x - field.content.origin.x + field.scroll.x,
                      position.y - field.content.origin.y + field.scroll.y};
    return field.buffer_offset(field.layout.offset_at(local));
  };
  on_mouse_down(MouseButton::left,
                [field = field_, update = update_, offset_at](const MouseDownEvent& event, Window& window) {
                  // Done before the step, not inside it: the window's focus notice runs an update
                  // of its own, which must not start within another update of the same view.
                  if (!field->focus_handle.is_focused(window)) window.focus(field->focus_handle);
                  update(
                      [&](TextField& f, Window&) -> FieldEvents {
                        // Must come before the composition is cleared. The layout still contains
                        // it, and `buffer_offset` needs its length to convert the place correctly.
                        const std::size_t at = offset_at(f, event.position);
                        f.preedit = {};
                        f.reveal_caret = true;
                        if (event.click_count >= 3) {
                          f.buffer.select_all();
                        } else if (event.click_count == 2) {
                          f.buffer.select_word_at(at);
                        } else {
                          f.buffer.set_selection(event.modifiers.shift ? f.buffer.selection().anchor : at, at);
                          // Only a single press starts a drag, so a slight movement after a double
                          // or triple click doesn't replace the selected word or text.
                          f.dragging = true;
                        }
                        return {};
                      },
                      window);
                });
  on_mouse_move([field = field_, update = update_, offset_at](const MouseMoveEvent& event, Window& window) {
    if (!field->dragging) return;
    // The button's release may not have reached this element, so a move without the button held
    // ends the drag.
    if (event.pressed_button != MouseButton::left) {
      field->dragging = false;
      return;
    }
    update(
        [&](TextField& f, Window&) -> FieldEvents {
          f.buffer.set_selection(f.buffer.selection().anchor, offset_at(f, event.position));
          // Each move past the box's edge thereby scrolls the text along with the selection.
          f.reveal_caret = true;
          return {};
        },
        window);
  });
  on_mouse_up(MouseButton::left, [field = field_](const MouseUpEvent&, Window&) { field->dragging = false; });
  if (field_->multi_line) {
    on_scroll_wheel([field = field_, update = update_](const ScrollWheelEvent& event, Window& window) {
      update(
          [&](TextField& f, Window&) -> FieldEvents {
            // May run past either end for now; the next prepaint clamps it to the rows there are.
            f.scroll.y -= finite_or_zero(event.delta.pixels(f.layout.line_height()).y);
            // Otherwise prepaint would pull the view straight back to the caret.
            f.reveal_caret = false;
            return {};
          },
          window);
      window.stop_propagation();
    });
  }
}

void TextFieldElement::lay_out(std::optional<float> width) {
  if (!font_) return;
  // Without a width nothing wraps, which keeps a single-line field on one row that scrolls
  // sideways.
  const std::optional<float> wrap = field_->multi_line ? width : std::nullopt;
  // The shown text is then the buffer itself, so it is passed on directly instead of being copied.
  if (field_->preedit.empty() && !field_->masked) {
    field_->layout.update(field_->buffer.text(), *font_, wrap);
  } else {
    field_->layout.update(field_->shown_text(), *font_, wrap);
  }
}

Size<float> TextFieldElement::measure_text(KnownSize known, Size<AvailableSpace> available) {
  // A width already fixed wins over the space on offer; with neither, the text is laid out
  // unwrapped and its own width is used.
  std::optional<float> width = known.width;
  if (!width && available.width.is_definite()) width = available.width.value;
  lay_out(width);
  const FieldLayout& layout = field_->layout;
  // With `min_rows` 2 and `max_rows` 5, one row of text measures as 2 and seven rows as 5, the
  // rest being reached by scrolling. A maximum below the minimum is raised to it.
  const std::size_t rows = field_->multi_line ? std::clamp(layout.rows(), std::max<std::size_t>(field_->min_rows, 1),
                                                           std::max(field_->max_rows, field_->min_rows))
                                              : 1;
  const float height = known.height.value_or(static_cast<float>(rows) * font_->line_height);
  if (!width) width = layout.width() + kCaretWidth;
  return {*width, height};
}

void TextFieldElement::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
  TextField& field = *field_;
  const Bounds content = cx.tree().content_bounds(node_);
  field.content = content;
  // Measuring may have used another width, so the text is laid out again for the box it got before
  // any position is read from it.
  lay_out(content.size.width);
  const FieldLayout& layout = field.layout;
  const float line_height = layout.line_height();
  // The buffer's caret is where the composition begins, so adding the composition's own caret
  // gives the place in the composed text, which is then masked.
  const RowPlace caret =
      layout.place_of(field.masked_offset(composed_offset(field, field.buffer.caret()) + field.preedit.caret));
  // Keeps the caret in view after it moved; the wheel scrolls freely.
  if (field.multi_line) {
    const float top = static_cast<float>(caret.row) * line_height;
    // Scrolls by the least that shows the whole row. With rows of 20 in a box of 60 and no scroll,
    // a caret in row 5 spans 100 to 120, so the scroll becomes 60.
    if (field.reveal_caret) {
      if (top < field.scroll.y) field.scroll.y = top;
      if (top + line_height > field.scroll.y + content.size.height)
        field.scroll.y = top + line_height - content.size.height;
    }
    const float most = std::max(0.0f, static_cast<float>(layout.rows()) * line_height - content.size.height);
    // Applied even when the caret isn't being revealed, since deleted text or a larger box can
    // leave the old scroll past the end.
    field.scroll.y = std::clamp(field.scroll.y, 0.0f, most);
    field.scroll.x = 0;
  } else {
    if (field.reveal_caret) {
      if (caret.x < field.scroll.x) field.scroll.x = caret.x;
      if (caret.x + kCaretWidth > field.scroll.x + content.size.width) {
        field.scroll.x = caret.x + kCaretWidth - content.size.width;
      }
    }
    // Counts the caret's width as the reveal above does; otherwise the clamp would push a caret at
    // the very end back out of view.
    const float most = std::max(0.0f, layout.width() + kCaretWidth - content.size.width);
    field.scroll.x = std::clamp(field.scroll.x, 0.0f, most);
    field.scroll.y = 0;
  }
  // Holds for one frame only, so that later frames leave the wheel's scroll alone.
  field.reveal_caret = false;
  // Taken after the scroll is settled, as paint and the input method both use it unchanged.
  field.caret_rect = Bounds{{content.origin.x + caret.x - field.scroll.x,
                             content.origin.y + static_cast<float>(caret.row) * line_height - field.scroll.y},
                            {kCaretWidth, line_height}};
}

void TextFieldElement::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  TextField& field = *field_;
  Window* window = cx.window();
  if (window != nullptr && !field.disabled) {
    window->handle_text_input(field.focus_handle, std::make_shared<FieldTextInput>(field_, update_));
    window->on_focus_change(field.focus_handle, [update = update_, shared = field_](bool focused, Window& w) {
      // `FieldView::focus` has already applied and emitted this change within its own update.
      if (shared->focusing_itself) return;
      update(
          [focused](TextField& f, Window& w2) { return field_focus_changed(f, focused, w2.app().dispatcher().now()); },
          w);
    });
  }
  paint_styled(cx, node_, style_, [&](const Bounds&) {
    if (!font_) return;
    const Theme& colours = theme(window);
    Painter& painter = cx.painter();
    const Bounds content = field.content;
    const FieldLayout& layout = field.layout;
    const float line_height = layout.line_height();
    // The row range below divides by the line height.
    if (line_height <= 0) return;
    // Paired with the `pop_clip` at the end; the early returns all come before it.
    painter.push_clip(content);
    const Point origin{content.origin.x - field.scroll.x, content.origin.y - field.scroll.y};
    const Hsla colour = field.disabled ? colours.muted_foreground : text_style_->colour;

    // A composition hides the placeholder too, although the buffer is still empty.
    if (field.buffer.text().empty() && field.preedit.empty() && !field.placeholder.empty()) {
      const FontRun run{field.placeholder.size(), font_->font};
      LineCache::shared()
          .line(field.placeholder, font_->size, std::span(&run, 1))
          .paint(painter, origin, line_height, colours.muted_foreground);
    }

    // Only rows in view are painted. Scrolled by 50 in a box of 60 with rows of 20, `first` is 2
    // and `last` is 7, or the number of rows if that is smaller.
    const std::size_t first = static_cast<std::size_t>(std::max(0.0f, field.scroll.y / line_height));
    const std::size_t last = std::min(
        layout.rows(), static_cast<std::size_t>(std::ceil((field.scroll.y + content.size.height) / line_height)) + 1);
    const TextSelection selection = field.buffer.selection();
    const std::size_t sel_start = field.shown_offset(selection.start());
    const std::size_t sel_end = field.shown_offset(selection.end());
    // These are already offsets into the composed text, so only the mask is applied;
    // `shown_offset` would add the composition's length to the end a second time.
    const std::size_t preedit_start = field.masked_offset(field.buffer.caret());
    const std::size_t preedit_end = field.masked_offset(field.buffer.caret() + field.preedit.text.size());
    for (std::size_t row = first; row < last; ++row) {
      const FieldLayout::Row shown = layout.row(row);
      // A line counts from its paragraph's start, while the selection counts from the start of the
      // whole text.
      const std::size_t line_start = shown.paragraph_start + shown.line.start();
      const std::size_t line_end = shown.paragraph_start + shown.line.end();
      const float y = origin.y + static_cast<float>(row) * line_height;
      // Touching counts as overlap here, so an empty line inside the selection gets its sliver; a
      // row that is merely touched comes out with no width and is skipped below.
      if (!selection.empty() && sel_start <= line_end && sel_end >= line_start) {
        const float x0 = shown.line.x_for_index(std::max(sel_start, line_start) - shown.paragraph_start);
        float x1 = shown.line.x_for_index(std::min(sel_end, line_end) - shown.paragraph_start);
        if (sel_end > line_end) x1 += kBreakWidth;
        if (x1 > x0) painter.paint_quad(filled({{origin.x + x0, y}, {x1 - x0, line_height}}, colours.selection));
      }
      // Painted after the selection's quad, so the glyphs lie on top of it.
      shown.line.paint(painter, Point{origin.x, y}, line_height, colour);
      // Strict comparisons, unlike the selection's: a row that only touches the composition gets
      // no underline. A composition that wraps is underlined on each of its rows.
      if (!field.preedit.empty() && preedit_start < line_end && preedit_end > line_start) {
        const float x0 = shown.line.x_for_index(std::max(preedit_start, line_start) - shown.paragraph_start);
        const float x1 = shown.line.x_for_index(std::min(preedit_end, line_end) - shown.paragraph_start);
        // One unit, or more when the scale is below 1: a scale of 0.5 gives 2. The line is drawn
        // one thickness above the row's bottom.
        const float thickness = std::max(1.0f, 1 / painter.scale());
        painter.paint_underline(Bounds{{origin.x + x0, y + line_height - 2 * thickness}, {x1 - x0, thickness}}, colour);
      }
    }

    // The caret shows while focused, steady for a moment after each keystroke, then blinking; in a
    // picture rendered without a window it stands still.
    if (field.focused && !field.disabled && field.preedit.caret_visible) {
      if (window == nullptr) {
        painter.paint_quad(filled(field.caret_rect, colours.caret));
      } else {
        paint_blinking_caret(painter, *window, colours.caret);
      }
    }
    painter.pop_clip();
  });
}

void TextFieldElement::paint_blinking_caret(Painter& painter, Window& window, Hsla colour) {
  TextField& field = *field_;
  Dispatcher& dispatcher = window.app().dispatcher();
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(dispatcher.now() - field.typed_at);
  const std::int64_t elapsed = std::max<std::int64_t>(since.count(), 0);
  // Even phases show the caret and odd ones hide it. At 1200 ms the phase is 2, so it shows, and
  // the next change is due in 300 ms.
  const std::int64_t phase = elapsed / kCaretBlinkMilliseconds;
  if (phase % 2 == 0) painter.paint_quad(filled(field.caret_rect, colour));
  // At most one timer waits per field, however many frames are painted meanwhile. If a key
  // restarts the blink during the wait, the timer's repaint works out the phase afresh.
  if (field.blink_scheduled) return;
  field.blink_scheduled = true;
  const std::int64_t wait = (phase + 1) * kCaretBlinkMilliseconds - elapsed;
  dispatcher.dispatch_after(Delay::from_milliseconds(std::max<std::int64_t>(wait, 1)),
                            [weak = std::weak_ptr<TextField>(field_), refresh = window.refresher()]() mutable {
                              // The timer doesn't keep the field alive; if the field is gone,
                              // nothing happens.
                              if (auto f = weak.lock()) {
                                // Cleared even without focus, or a field focused again later could
                                // never schedule another blink. The refresh leads to a paint that
                                // sets the next timer, so the chain ends once focus is lost.
                                f->blink_scheduled = false;
                                if (f->focused) refresh();
                              }
                            });
}

}  // namespace corvelin::ui
