#pragma once
// Where each word of the script sits in the laid-out text, so that voice follow can turn the index of a word
// (numbered by the word splitter the application uses too) into a scroll position.

#include <cstddef>
#include <optional>
#include <vector>

namespace corvelin::prompter {

struct WordMapEntry {
  std::size_t start = 0;  // the word's byte range in the script text
  std::size_t end = 0;
  double y = 0;  // the top of the word's line, in points
  double line_height = 0;

  friend bool operator==(const WordMapEntry&, const WordMapEntry&) = default;
};

// The entries in word order, each y relative to the first word's and never below the one before.
class PrompterWordMap {
 public:
  PrompterWordMap() = default;
  // Makes the ys relative to the first entry's and raises each to at least the one before.
  static PrompterWordMap create(std::vector<WordMapEntry> entries);

  const std::vector<WordMapEntry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Where the text scrolls to for the word: the larger of its y and the next word's, so a word that ends a
  // line brings the next line up with it; none past the end.
  std::optional<double> pre_scrolled_y(std::size_t index) const;
  // The index of the last word whose y is at most `y` (a negative y counting as 0); 0 when there is none.
  std::size_t word_at(double y) const;

  friend bool operator==(const PrompterWordMap&, const PrompterWordMap&) = default;

 private:
  std::vector<WordMapEntry> entries_;
};

}  // namespace corvelin::prompter
