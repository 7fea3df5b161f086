#pragma once
// The editing core both text inputs share: the text as UTF-8, a selection whose ends stand on grapheme
// boundaries, moves by character, word and line, and undo with typing grouped. It knows nothing of
// layout; moving between visual lines is the view's, which sets the selection it works out.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::ui {

// The selected range as the anchor (where it began) and the caret (the end that moves). Empty when they
// meet, which is a plain caret.
struct TextSelection {
  std::size_t anchor = 0;
  std::size_t caret = 0;

  bool empty() const { return anchor == caret; }
  std::size_t start() const { return anchor < caret ? anchor : caret; }
  std::size_t end() const { return anchor < caret ? caret : anchor; }
  bool operator==(const TextSelection&) const = default;
};

enum class TextUnit { kCharacter, kWord, kLine, kAll };
enum class TextDirection { kBackward, kForward };

// How an edit joins the undo history: typed text and runs of deletions in one direction join the step
// before while they continue where it ended; anything else is a step of its own.
enum class EditKind { kTyping, kDeleteBackward, kDeleteForward, kOther };

class EditBuffer {
 public:
  // Accepts or refuses the text an edit would leave.
  using Validator = std::function<bool(std::string_view)>;

  explicit EditBuffer(std::string_view text = {}, bool single_line = false);

  const std::string& text() const { return text_; }
  const TextSelection& selection() const { return selection_; }
  std::size_t caret() const { return selection_.caret; }
  std::string_view selected_text() const;
  bool single_line() const { return single_line_; }

  void set_validator(Validator validator) { validator_ = std::move(validator); }

  // Replaces the whole text (made clean as any insertion is), puts the caret at its end and forgets the
  // undo history. It ignores the validator: the owner of the value sets it.
  void set_text(std::string_view text);

  // Offsets past the text or inside a grapheme move to the nearest boundary.
  void set_selection(std::size_t anchor, std::size_t caret);
  void set_caret(std::size_t caret) { set_selection(caret, caret); }
  std::size_t clamp_to_boundary(std::size_t offset) const;

  // Moves the caret one unit; with `extend` the anchor stays, otherwise a move by character from a
  // selection collapses it to the side it goes towards. A line is the paragraph between line breaks.
  void move(TextDirection direction, TextUnit unit, bool extend);
  void select_all() { set_selection(0, text_.size()); }
  // The word around the offset, or the grapheme there when it stands in no word.
  void select_word_at(std::size_t offset);

  // Where the caret lands moving one unit from the offset.
  std::size_t step(std::size_t offset, TextDirection direction, TextUnit unit) const;

  // Replaces the selection with the text, after turning it clean: ill-formed UTF-8 becomes U+FFFD,
  // "\r\n" and "\r" become "\n", other control characters are dropped, and in a single-line buffer
  // line breaks and tabs become spaces. False when the validator refused the result or nothing changed.
  bool insert(std::string_view text, EditKind kind = EditKind::kOther);
  // Deletes the selection, or one unit from the caret when it is empty.
  bool erase(TextDirection direction, TextUnit unit = TextUnit::kCharacter);

  bool can_undo() const { return done_ > 0; }
  bool can_redo() const { return done_ < history_.size(); }
  bool undo();
  bool redo();
  // The next edit starts an undo step of its own (the caret moved, the view lost focus).
  void break_undo_group() { joinable_ = false; }

  // The clean form `insert` takes text in.
  static std::string clean(std::string_view text, bool single_line);

 private:
  struct Step {
    std::size_t at = 0;
    std::string removed{};
    std::string inserted{};
    TextSelection before{};
    TextSelection after{};
    EditKind kind = EditKind::kOther;
  };

  bool replace(std::size_t start, std::size_t end, std::string inserted, EditKind kind);
  void record(Step step);
  bool ascii_between(std::size_t offset) const;
  std::size_t paragraph_start(std::size_t offset) const;
  std::size_t paragraph_end(std::size_t offset) const;

  std::string text_;
  TextSelection selection_{};
  bool single_line_ = false;
  Validator validator_{};
  std::vector<Step> history_{};
  std::size_t done_ = 0;
  bool joinable_ = false;
};

}  // namespace corvelin::ui
