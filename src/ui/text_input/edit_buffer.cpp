/*
 * Keeps text, selection and undo history in step. Insertions and deletions meet in replace, which
 * asks the validator, changes the text, puts the caret after the inserted part and hands a Step to
 * record; undo and redo replay those steps by byte offset. Because the offsets only fit the text
 * they were recorded against, set_text drops the history. Moves go through step and set_selection,
 * which keeps both ends on grapheme boundaries and ends the current typing group when the
 * selection changes.
 */
#include "ui/text_input/edit_buffer.h"

#include <algorithm>
#include <utility>

#include "ui/text/utf8.h"
#include "ui/text_input/text_boundaries.h"

namespace corvelin::ui {

EditBuffer::EditBuffer(std::string_view text, bool single_line) : single_line_(single_line) { set_text(text); }

// Works on bytes once valid_utf8 has run, so 0xC2 can only be a lead byte and the byte after it
// can be tested on its own. Bytes of longer characters are 0x80 or above and are copied one at a
// time by the last branch.
std::string EditBuffer::clean(std::string_view text, bool single_line) {
  const std::string valid = valid_utf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    // Without the unsigned cast, bytes from 0x80 up could turn negative and be dropped as control
    // characters.
    const auto c = static_cast<unsigned char>(valid[i]);
    if (c == '\r' || c == '\n') {
      // Skips the second half of "\r\n" so that the pair yields one break, not two.
      if (c == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n') ++i;
      out.push_back(single_line ? ' ' : '\n');
    } else if (c == '\t') {
      out.push_back(single_line ? ' ' : '\t');
    } else if (c < 0x20 || c == 0x7F) {
      // Other C0 controls and DEL have no glyph and no editing meaning.
    } else if (c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xA0) {
      ++i;  // a C1 control, U+0080..U+009F
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void EditBuffer::set_text(std::string_view text) {
  text_ = clean(text, single_line_);
  selection_ = {text_.size(), text_.size()};
  // The steps hold offsets into the text just replaced, so undoing them against the new one would
  // cut at the wrong places.
  history_.clear();
  done_ = 0;
  joinable_ = false;
}

std::string_view EditBuffer::selected_text() const {
  return std::string_view(text_).substr(selection_.start(), selection_.end() - selection_.start());
}

// The search begins one byte before the offset, so an offset standing on a line break belongs to
// the paragraph that the break ends. In "a\nb", offset 1 gives 0 and offset 2 gives 2.
std::size_t EditBuffer::paragraph_start(std::size_t offset) const {
  if (offset == 0) return 0;
  const std::size_t found = text_.rfind('\n', offset - 1);
  return found == std::string::npos ? 0 : found + 1;
}

std::size_t EditBuffer::paragraph_end(std::size_t offset) const {
  const std::size_t found = text_.find('\n', offset);
  return found == std::string::npos ? text_.size() : found;
}

// Between two ASCII characters there is always a grapheme boundary (the text holds no "\r\n"), which
// spares long paragraphs of plain text their segmentation on every move.
bool EditBuffer::ascii_between(std::size_t offset) const {
  // The offset must not exceed the text size. Both ends of the text count as ASCII neighbours,
  // which keeps the lambda from reading outside the text.
  const auto ascii = [this](std::size_t at) { return static_cast<unsigned char>(text_[at]) < 0x80; };
  return (offset == 0 || ascii(offset - 1)) && (offset == text_.size() || ascii(offset));
}

// Tries the cheap answers first and segments only the paragraph around the offset. The searches
// need the boundaries to include 0 and the paragraph's length, so that there is one on either
// side. With boundaries 0, 1, 19 and 20, offset 3 is 2 away from 1 and 16 away from 19, so it goes
// to 1; a tie goes to the earlier one.
std::size_t EditBuffer::clamp_to_boundary(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  if (ascii_between(offset)) return offset;
  const std::size_t start = paragraph_start(offset);
  const std::size_t end = paragraph_end(offset);
  if (offset == start || offset == end) return offset;
  const std::vector<std::size_t> bounds = grapheme_boundaries(std::string_view(text_).substr(start, end - start));
  const std::size_t relative = offset - start;
  const auto after = std::lower_bound(bounds.begin(), bounds.end(), relative);
  if (*after == relative) return offset;
  const std::size_t before = *(after - 1);
  return start + (relative - before <= *after - relative ? before : *after);
}

void EditBuffer::set_selection(std::size_t anchor, std::size_t caret) {
  const TextSelection next{clamp_to_boundary(anchor), clamp_to_boundary(caret)};
  // Compared after clamping, so setting the selection to where it already stands does not split a
  // run of typing.
  if (next != selection_) joinable_ = false;
  selection_ = next;
}

std::size_t EditBuffer::step(std::size_t offset, TextDirection direction, TextUnit unit) const {
  const bool forward = direction == TextDirection::kForward;
  offset = clamp_to_boundary(offset);
  switch (unit) {
    case TextUnit::kAll: return forward ? text_.size() : 0;
    case TextUnit::kLine: return forward ? paragraph_end(offset) : paragraph_start(offset);
    case TextUnit::kCharacter: {
      if (forward ? offset == text_.size() : offset == 0) return offset;
      const std::size_t next = forward ? offset + 1 : offset - 1;
      // The byte being crossed is the one at the offset going forward and the one before it going
      // backward. A line break is a stop by itself, so a character move never needs to segment
      // across two paragraphs.
      if (text_[forward ? offset : next] == '\n' || ascii_between(next)) return next;
      const std::size_t start = paragraph_start(offset);
      const std::vector<std::size_t> bounds =
          grapheme_boundaries(std::string_view(text_).substr(start, paragraph_end(offset) - start));
      const std::size_t relative = offset - start;
      // The offset cannot be at the paragraph's end here, as the end of the text and a line break
      // have already returned, so a later boundary exists. The backward search below can subtract
      // one for the same reason at the paragraph's start.
      if (forward) return start + *std::upper_bound(bounds.begin(), bounds.end(), relative);
      return start + *(std::lower_bound(bounds.begin(), bounds.end(), relative) - 1);
    }
    case TextUnit::kWord: break;
  }
  // By word: forward to the end of the word the caret is in or the next one, backward to the start of
  // the word the caret is in or the one before, crossing line breaks when a paragraph has no more.
  std::size_t at = offset;
  // Words are compared with the original offset while only the paragraph looked at changes. From 3
  // in "end\n\nnext", the first paragraph has no word ending later, the empty one has none at all,
  // and the third gives 9.
  while (true) {
    const std::size_t start = paragraph_start(at);
    const std::size_t end = paragraph_end(at);
    const std::vector<WordSpan> words = word_spans(std::string_view(text_).substr(start, end - start));
    if (forward) {
      for (const WordSpan& word : words) {
        if (start + word.end > offset) return start + word.end;
      }
      if (end == text_.size()) return end;
      at = end + 1;
    } else {
      for (auto word = words.rbegin(); word != words.rend(); ++word) {
        if (start + word->start < offset) return start + word->start;
      }
      if (start == 0) return 0;
      // This is the line break itself, which paragraph_start and paragraph_end assign to the
      // paragraph before it.
      at = start - 1;
    }
  }
}

void EditBuffer::move(TextDirection direction, TextUnit unit, bool extend) {
  const bool forward = direction == TextDirection::kForward;
  if (!extend && unit == TextUnit::kCharacter && !selection_.empty()) {
    set_caret(forward ? selection_.end() : selection_.start());
    return;
  }
  // Word and line moves start from the caret even when a selection is about to be dropped, not
  // from the selection's edge.
  const std::size_t caret = step(selection_.caret, direction, unit);
  set_selection(extend ? selection_.anchor : caret, caret);
}

void EditBuffer::select_word_at(std::size_t offset) {
  offset = clamp_to_boundary(offset);
  const std::size_t start = paragraph_start(offset);
  const std::size_t end = paragraph_end(offset);
  for (const WordSpan& word : word_spans(std::string_view(text_).substr(start, end - start))) {
    // A point at a paragraph's end belongs to the word that ends there.
    if (start + word.start <= offset && (offset < start + word.end || (offset == end && offset == start + word.end))) {
      set_selection(start + word.start, start + word.end);
      return;
    }
  }
  // With no word ending here, a step forward would select the line break, or nothing at the end of
  // the text, so a plain caret is set instead.
  if (offset == end) {
    set_caret(offset);
    return;
  }
  set_selection(offset, step(offset, TextDirection::kForward, TextUnit::kCharacter));
}

bool EditBuffer::insert(std::string_view text, EditKind kind) {
  return replace(selection_.start(), selection_.end(), clean(text, single_line_), kind);
}

// Deleting a selection, or by word or line, is recorded as kOther and so stands alone in the
// history; only runs of single characters can join. At the edge of the text, step returns the
// caret itself, and replace then reports false for the empty range.
bool EditBuffer::erase(TextDirection direction, TextUnit unit) {
  if (!selection_.empty()) return replace(selection_.start(), selection_.end(), {}, EditKind::kOther);
  const std::size_t other = step(selection_.caret, direction, unit);
  EditKind kind = EditKind::kOther;
  if (unit == TextUnit::kCharacter) {
    kind = direction == TextDirection::kForward ? EditKind::kDeleteForward : EditKind::kDeleteBackward;
  }
  return replace(std::min(other, selection_.caret), std::max(other, selection_.caret), {}, kind);
}

bool EditBuffer::replace(std::size_t start, std::size_t end, std::string inserted, EditKind kind) {
  if (start == end && inserted.empty()) return false;
  // The validator judges a copy, so a refusal leaves the text, selection and history as they were.
  if (validator_) {
    std::string candidate = text_;
    candidate.replace(start, end - start, inserted);
    if (!validator_(candidate)) return false;
  }
  // Has to be filled before the text changes, because it saves the bytes about to go and the
  // selection that undo will bring back.
  Step step{.at = start,
            .removed = text_.substr(start, end - start),
            .inserted = std::move(inserted),
            .before = selection_,
            .kind = kind};
  text_.replace(start, end - start, step.inserted);
  selection_ = {start + step.inserted.size(), start + step.inserted.size()};
  step.after = selection_;
  record(std::move(step));
  return true;
}

void EditBuffer::record(Step step) {
  // Drops the undone steps first: a new edit ends any redo, and back() below must be the last step
  // still applied.
  history_.resize(done_);
  bool joined = false;
  if (joinable_ && !history_.empty() && history_.back().kind == step.kind) {
    Step& last = history_.back();
    switch (step.kind) {
      case EditKind::kTyping:
        // Typing joins if it removes nothing and starts where the last insertion ended. The first
        // step may itself have replaced a selection: "s" typed over "two" at 4, then "ix" at 5,
        // become one step that swaps "two" for "six".
        joined = step.removed.empty() && last.at + last.inserted.size() == step.at;
        if (joined) last.inserted += step.inserted;
        break;
      case EditKind::kDeleteBackward:
        // Backspacing "e" at 4 and then "d" at 3 joins because 3 + 1 is 4. The earlier byte goes
        // in front, leaving "de" removed at 3.
        joined = last.inserted.empty() && step.at + step.removed.size() == last.at;
        if (joined) {
          last.removed.insert(0, step.removed);
          last.at = step.at;
        }
        break;
      case EditKind::kDeleteForward:
        // Deleting forward pulls the rest of the text up to the caret, so each deletion of a run
        // happens at the same offset.
        joined = last.inserted.empty() && step.at == last.at;
        if (joined) last.removed += step.removed;
        break;
      case EditKind::kOther: break;
    }
    // The joined step keeps its first `before`, so one undo returns to the selection from before
    // the whole run.
    if (joined) last.after = step.after;
  }
  const bool joinable = step.kind != EditKind::kOther;
  if (!joined) history_.push_back(std::move(step));
  done_ = history_.size();
  joinable_ = joinable;
}

bool EditBuffer::undo() {
  if (!can_undo()) return false;
  // Steps below done_ are applied and those from it on can be redone. Going strictly in order
  // means each step meets exactly the text it left, so its offset fits.
  const Step& step = history_[--done_];
  text_.replace(step.at, step.inserted.size(), step.removed);
  selection_ = step.before;
  // Typing after an undo must not grow an older step that happens to end at the caret.
  joinable_ = false;
  return true;
}

bool EditBuffer::redo() {
  if (!can_redo()) return false;
  const Step& step = history_[done_++];
  text_.replace(step.at, step.removed.size(), step.inserted);
  selection_ = step.after;
  joinable_ = false;
  return true;
}

}  // namespace corvelin::ui
