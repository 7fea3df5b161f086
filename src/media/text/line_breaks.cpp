#include "media/text/line_breaks.h"

#include <unicode/ubrk.h>

#include <limits>

namespace corvelin::text {
namespace {

// The line and word iterators of the root locale, made once per thread.
struct Iterators {
  UBreakIterator* line = nullptr;
  UBreakIterator* word = nullptr;

  Iterators() {
    UErrorCode status = U_ZERO_ERROR;
    line = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    if (U_FAILURE(status)) line = nullptr;
    status = U_ZERO_ERROR;
    word = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
    if (U_FAILURE(status)) word = nullptr;
  }
  Iterators(const Iterators&) = delete;
  Iterators& operator=(const Iterators&) = delete;
  ~Iterators() {
    if (line) ubrk_close(line);
    if (word) ubrk_close(word);
  }
};

// Marks each boundary the iterator finds inside the text, unless a stronger class is already there.
void mark(UBreakIterator* it, const std::u16string& units, std::vector<std::uint8_t>& classes, bool line) {
  if (!it) return;
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(it, units.data(), std::int32_t(units.size()), &status);
  if (U_FAILURE(status)) return;
  ubrk_first(it);
  for (std::int32_t b = ubrk_next(it); b != UBRK_DONE && std::size_t(b) < units.size(); b = ubrk_next(it)) {
    const std::uint8_t c = !line ? 1 : ubrk_getRuleStatus(it) >= UBRK_LINE_HARD ? 3 : 2;
    if (c > classes[std::size_t(b)]) classes[std::size_t(b)] = c;
  }
  // Detach the iterator from the text, which is about to go away.
  ubrk_setText(it, nullptr, 0, &status);
}

}  // namespace

std::vector<std::uint8_t> line_break_classes(const std::u16string& units) {
  std::vector<std::uint8_t> classes(units.size() + 1, 0);
  classes.back() = 3;
  if (units.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) return classes;
  thread_local Iterators iterators;
  mark(iterators.line, units, classes, true);
  mark(iterators.word, units, classes, false);
  return classes;
}

}  // namespace corvelin::text
