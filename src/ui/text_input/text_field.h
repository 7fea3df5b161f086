#pragma once
// What the single-line input and the text area share: their events, the state an input keeps across
// frames (its editing buffer, input-method composition, focus, scroll and last layout), and the element
// that draws it and takes its keys, clicks and input-method events. The views (text_input.h,
// text_area.h) own a field and hand each step to it inside their own update, then emit what it says.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ui/core/app.h"
#include "ui/core/dispatcher.h"
#include "ui/core/host_clock.h"
#include "ui/elements/text_element.h"
#include "ui/text_input/clipboard.h"
#include "ui/text_input/edit_buffer.h"
#include "ui/text_input/field_layout.h"
#include "ui/text_input/ime.h"
#include "ui/window/focus.h"

namespace corvelin::ui {

class Painter;
class Window;

namespace text_input {

// The text changed by an edit of the person's (never by `set_value`).
struct Change {
  std::string text;
  bool operator==(const Change&) const = default;
};
struct Focus {
  bool operator==(const Focus&) const = default;
};
struct Blur {
  bool operator==(const Blur&) const = default;
};
// Enter; secondary when Control, Shift or Alt was held.
struct PressEnter {
  bool secondary = false;
  bool operator==(const PressEnter&) const = default;
};

}  // namespace text_input

using FieldEvent = std::variant<text_input::Change, text_input::Focus, text_input::Blur, text_input::PressEnter>;
using FieldEvents = std::vector<FieldEvent>;

// The caret shows for this long, hides for as long, and shows steadily again after each keystroke.
inline constexpr std::int64_t kCaretBlinkMilliseconds = 500;

struct TextField {
  TextField(bool multi_line, std::string_view text) : buffer(text, !multi_line), multi_line(multi_line) {}

  EditBuffer buffer;
  Preedit preedit{};
  FocusHandle focus_handle{};
  std::shared_ptr<Clipboard> clipboard;  // the system's when none is given
  bool multi_line = false;
  bool disabled = false;
  // The view is giving itself the keyboard from its own update and tells of it there; the window's notice of
  // the move would update the view again while it is updating, so it is passed over.
  bool focusing_itself = false;
  bool read_only = false;
  // Shown as one dot for each user-perceived character (a composition's included), as a password field is;
  // copy and cut give nothing and the input method is told the text is hidden.
  bool masked = false;
  std::string placeholder{};
  std::size_t min_rows = 1;  // the area grows between these, then scrolls
  std::size_t max_rows = 1;

  // Kept from the last frame, for the pointer and the input method.
  FieldLayout layout{};
  bool focused = false;
  Point scroll{};            // how far the text is scrolled in its box
  bool reveal_caret = true;  // scroll the caret into view in the next frame
  Bounds content{};          // the text's box in the window, in the last frame
  Bounds caret_rect{};       // the caret in the window, in the last frame
  Instant typed_at{};        // the caret blinks from here
  bool dragging = false;
  bool blink_scheduled = false;

  // The text shown: the buffer with the composition at its caret (as dots when masked).
  std::string shown_text() const;
  // The shown text's offset of a buffer offset, and back.
  std::size_t shown_offset(std::size_t offset) const;
  std::size_t buffer_offset(std::size_t shown) const;
  // The shown text's offset of an offset into the buffer with its composition: itself unless masked.
  std::size_t masked_offset(std::size_t composed) const;

  Clipboard& the_clipboard();
};

// One step of the field inside its view's update; what it returns, the view emits in order.
using FieldStep = std::function<FieldEvents(TextField& field, Window& window)>;
// Runs a step inside the view's update, emits its events and redraws the window.
using FieldUpdate = std::function<void(const FieldStep& step, Window& window)>;

// The view's element: the text box, taking keys in the key context, clicks, drags, wheel (the area) and
// typed and composed text while focused. Styles set on it add to the input's own.
class TextFieldElement final : public TextElement<TextFieldElement> {
 public:
  TextFieldElement(std::shared_ptr<TextField> field, FieldUpdate update);

  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

 private:
  Size<float> measure_text(KnownSize known, Size<AvailableSpace> available) override;
  void lay_out(std::optional<float> width);
  void paint_blinking_caret(Painter& painter, Window& window, Hsla colour);

  std::shared_ptr<TextField> field_;
  FieldUpdate update_;
};

// The field's step for a text-input action: edits, moves, Enter and, in the area, Up and Down.
FieldEvents perform_field_action(const Action& action, TextField& field);
// Focus gained or lost.
FieldEvents field_focus_changed(TextField& field, bool focused, Instant now);

// The window's side of the views' templates, kept out of this header.
void refresh_window(Window& window);
void focus_window(Window& window, const FocusHandle& handle);

// How a view runs steps: inside its entity's update, emitting the events there.
template <class V>
FieldUpdate field_update_of(WeakEntity<V> view) {
  return [view](const FieldStep& step, Window& window) {
    (void)view.update([&](V& self, Context<V>& cx) {
      for (FieldEvent& event : step(*self.field(), window)) {
        std::visit([&](auto& e) { cx.emit(std::move(e)); }, event);
      }
      cx.notify();
    });
    refresh_window(window);
  };
}

// What both views offer over their field. `Self` keeps its field in `field_`.
template <class Self>
class FieldView {
 public:
  explicit FieldView(bool multi_line, std::string_view value = {})
      : field_(std::make_shared<TextField>(multi_line, value)) {}

  const std::string& value() const { return field_->buffer.text(); }
  // Replaces the text, puts the caret at its end and forgets the undo history, emitting no change: a
  // view that keeps the value elsewhere sets it back without a loop.
  void set_value(std::string_view value) {
    field_->preedit = {};
    field_->buffer.set_text(value);
    field_->reveal_caret = true;
  }
  const TextSelection& selection() const { return field_->buffer.selection(); }
  void set_selection(std::size_t anchor, std::size_t caret) {
    field_->buffer.set_selection(anchor, caret);
    field_->reveal_caret = true;
  }
  void set_caret(std::size_t caret) { set_selection(caret, caret); }
  void select_all() { field_->buffer.select_all(); }

  // Shown in the muted colour while the text is empty.
  void set_placeholder(std::string placeholder) { field_->placeholder = std::move(placeholder); }
  // Edits whose result it refuses do not happen, input-method commits included.
  void set_validator(EditBuffer::Validator validator) { field_->buffer.set_validator(std::move(validator)); }
  // A disabled input takes no focus, clicks or keys.
  void set_disabled(bool disabled) { field_->disabled = disabled; }
  // A read-only input selects and copies only.
  void set_read_only(bool read_only) { field_->read_only = read_only; }
  // A masked input shows dots in place of its text and copies nothing; pasting works.
  void set_masked(bool masked) { field_->masked = masked; }
  // The system clipboard unless set.
  void set_clipboard(std::shared_ptr<Clipboard> clipboard) { field_->clipboard = std::move(clipboard); }

  bool disabled() const { return field_->disabled; }
  bool focused() const { return field_->focused; }
  const FocusHandle& focus_handle() const { return field_->focus_handle; }

  // Gives the input the keyboard (and selects all its text when asked), from the view's own update:
  // `Focus` is emitted here, since the window's notice of the move reaches an entity already updating.
  void focus(Window& window, Context<Self>& cx, bool select_all = false) {
    if (field_->disabled) return;
    for (FieldEvent& event : field_focus_changed(*field_, true, cx.app().dispatcher().now())) {
      std::visit([&](auto& e) { cx.emit(std::move(e)); }, event);
    }
    if (select_all) field_->buffer.select_all();
    field_->focusing_itself = true;
    focus_window(window, field_->focus_handle);
    field_->focusing_itself = false;
    cx.notify();
  }

  TextFieldElement render(Window&, Context<Self>& cx) {
    return TextFieldElement(field_, field_update_of<Self>(cx.weak_entity()));
  }

  const std::shared_ptr<TextField>& field() const { return field_; }

 protected:
  std::shared_ptr<TextField> field_;
};

}  // namespace corvelin::ui
