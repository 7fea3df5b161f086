#include "core/json/parse.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/json/plain_run.h"
#include "core/json/sorted_members.h"
#include "core/json/utf8.h"

namespace corvelin {

namespace {

// The elements of open containers, waiting until their container closes. It grows by blocks and never
// moves what it holds, so a long array is copied once, into its final exact-size vector. Items are built
// in their slots (never assigned over, nor zeroed first); the first block is small, so a small document
// costs little. Blocks stay until the parse ends: giving them back as a long container empties them made
// glibc's allocator slow down several times over.
template <class T>
class BlockStack {
 public:
  BlockStack() = default;
  BlockStack(const BlockStack&) = delete;
  BlockStack& operator=(const BlockStack&) = delete;
  ~BlockStack() {
    for (std::size_t i = 0; i < size_; ++i) item(i)->~T();
  }

  std::size_t size() const { return size_; }

  // Builds the next item from what `make` returns, straight in its slot. `make` may push items of its
  // own (a nested container's), so the slot is claimed before it runs; blocks never move, so the slot
  // stays where it is.
  template <class Make>
  void emplace_from(Make&& make) {
    const auto [block, offset] = place(size_);
    // Slots are left uninitialised: no zeroing.
    if (block == blocks_.size()) blocks_.push_back(std::unique_ptr<Slot[]>(new Slot[capacity(block)]));
    void* slot = blocks_[block][offset].bytes;
    ++size_;
    try {
      new (slot) T(make());
    } catch (...) {
      new (slot) T();  // every claimed slot holds an item, so the destructor can destroy them all
      throw;
    }
  }

  T& operator[](std::size_t i) { return *item(i); }

  // The items from `base` to the top in the order of `order` (positions counted from `base`); all the items
  // from `base` leave the stack, also those `order` leaves out.
  template <class Order>
  std::vector<T> take_from(std::size_t base, const Order& order) {
    std::vector<T> out;
    out.reserve(order.size());
    for (const auto at : order) out.push_back(std::move(*item(base + at)));
    drop_from(base);
    return out;
  }

  // The items from `base` to the top leave the stack.
  void drop_from(std::size_t base) {
    for (std::size_t i = base; i < size_; ++i) item(i)->~T();
    size_ = base;
  }

 private:
  static constexpr std::size_t kFirstBlock = 64;
  static constexpr std::size_t kBlock = 1024;
  struct Slot {
    alignas(T) unsigned char bytes[sizeof(T)];
  };

  static std::size_t capacity(std::size_t block) { return block == 0 ? kFirstBlock : kBlock; }

  // The block and the position in it of the item at `index`.
  static std::pair<std::size_t, std::size_t> place(std::size_t index) {
    if (index < kFirstBlock) return {0, index};
    return {1 + (index - kFirstBlock) / kBlock, (index - kFirstBlock) % kBlock};
  }

  T* item(std::size_t i) {
    const auto [block, offset] = place(i);
    return std::launder(reinterpret_cast<T*>(blocks_[block][offset].bytes));
  }

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::size_t size_ = 0;
};

// Recursive descent in one forward pass. Values are built in place through out-parameters, and the
// elements and members of open containers wait on shared stacks, so each array and object is allocated
// once at its final size. The first error stops everything.
class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  Result<Json, DecodeError> document() {
    skip_ws();
    Json v = value(0);
    if (failed_) return unexpected(std::move(error_));
    skip_ws();
    if (pos_ < in_.size()) {
      fail("unexpected text after the JSON value");
      return unexpected(std::move(error_));
    }
    return v;
  }

 private:
  bool at_end() const { return pos_ >= in_.size(); }
  char peek() const { return in_[pos_]; }

  void skip_ws() {
    const char* p = in_.data() + pos_;
    const char* const end = in_.data() + in_.size();
    while (p != end) {
      const char c = *p;
      // Compact text has no blanks at all: one comparison says so.
      if (static_cast<unsigned char>(c) > ' ') break;
      if (c == ' ') {
        // Pretty text indents by runs of spaces: step over them eight at a time.
        ++p;
        for (std::uint64_t word; end - p >= 8 && (std::memcpy(&word, p, 8), word == 0x2020202020202020ULL);) p += 8;
      } else if (c == '\n' || c == '\r' || c == '\t') {
        ++p;
      } else {
        break;
      }
    }
    pos_ = static_cast<std::size_t>(p - in_.data());
  }

  bool fail(std::string_view message) {
    error_ = DecodeError::create(fmt::format("{} at byte {}", message, pos_));
    failed_ = true;
    return false;
  }

  // Values are returned by value so they are built in place; a failure returns null and sets failed_.
  Json failed(std::string_view message) {
    fail(message);
    return Json();
  }

  Json value(int depth) {
    if (depth > kMaxJsonDepth) return failed("too deeply nested");
    if (at_end()) return failed("expected a value");
    switch (peek()) {
      case '"': return string_value();
      case '[': return array(depth);
      case '{': return object(depth);
      case 't': return word("true") ? Json(true) : Json();
      case 'f': return word("false") ? Json(false) : Json();
      case 'n': word("null"); return Json();
      default:
        if (starts_number()) return number();
        return failed("expected a value");
    }
  }

  bool word(std::string_view w) {
    if (in_.substr(pos_, w.size()) != w) return fail("unexpected word");
    pos_ += w.size();
    return true;
  }

  bool digits() {
    const char* const start = in_.data() + pos_;
    const char* const end = in_.data() + in_.size();
    const char* p = start;
    // Numbers are mostly long decimals: eight bytes a step. A byte is a digit when its high half is 3 and
    // stays 3 with 6 added; a carry out of a byte (from 0xFA up, no digit) reaches only bytes above it, so the
    // lowest marked byte is the first that is not a digit.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighHalves = kOnes * 0xF0, kThrees = kOnes * 0x30;
    for (std::uint64_t w; end - p >= 8; p += 8) {
      std::memcpy(&w, p, 8);
      const std::uint64_t other = ((w & kHighHalves) ^ kThrees) | (((w + kOnes * 6) & kHighHalves) ^ kThrees);
      if (other) {
        p += std::countr_zero(other) / 8;
        pos_ += static_cast<std::size_t>(p - start);
        return p != start;
      }
    }
    while (p != end && static_cast<unsigned char>(*p - '0') <= 9) ++p;
    pos_ += static_cast<std::size_t>(p - start);
    return p != start;
  }

  // Steps over a number's text; false (and failed) when it is no number.
  [[gnu::always_inline]] bool number_text() {
    if (peek() == '-') ++pos_;
    if (!digits()) return fail("bad number");
    if (pos_ < in_.size() && in_[pos_] == '.') {
      ++pos_;
      if (!digits()) return fail("bad number");
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (!digits()) return fail("bad number");
    }
    return true;
  }

  [[gnu::always_inline]] Json number() {
    const std::size_t start = pos_;
    if (!number_text()) return Json();
    return Json(Num::text(in_.substr(start, pos_ - start)));
  }

  bool starts_number() const { return peek() == '-' || (peek() >= '0' && peek() <= '9'); }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // The four hexadecimal digits after "\u"; the position stands just after the 'u'.
  bool hex4(char32_t& unit) {
    if (in_.size() - pos_ < 4) return fail("bad escape");
    unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int d = hex_digit(in_[pos_ + k]);
      if (d < 0) return fail("bad escape");
      unit = unit * 16 + static_cast<char32_t>(d);
    }
    pos_ += 4;
    return true;
  }

  // A string without escapes is taken straight from the input; one with escapes is built in a buffer
  // kept for the next one.
  Json string_value() {
    const std::size_t start = pos_ + 1;
    const std::size_t end = json_text::plain_run_end(in_, start);
    if (end < in_.size() && in_[end] == '"') {
      pos_ = end + 1;
      return Json(in_.substr(start, end - start));
    }
    unescaped_.clear();
    if (!string(unescaped_)) return Json();
    return Json(std::string_view(unescaped_));
  }

  bool string(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      // Copy a run of ordinary bytes in one piece.
      const std::size_t run = pos_;
      pos_ = json_text::plain_run_end(in_, pos_);
      out.append(in_.data() + run, pos_ - run);
      if (at_end()) return fail("unterminated string");
      const auto c = static_cast<unsigned char>(in_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      // A backslash.
      ++pos_;
      if (at_end()) return fail("bad escape");
      const char e = in_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!unicode_escape(out)) return false;
          break;
        default: return fail("bad escape");
      }
    }
  }

  // After "\u": one code point, pairing surrogates; unpaired ones become U+FFFD.
  bool unicode_escape(std::string& out) {
    char32_t unit = 0;
    if (!hex4(unit)) return false;
    for (;;) {
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (in_.substr(pos_, 2) != "\\u") {
          utf8::append(out, 0xFFFD);
          return true;
        }
        pos_ += 2;
        char32_t next = 0;
        if (!hex4(next)) return false;
        if (next >= 0xDC00 && next <= 0xDFFF) {
          utf8::append(out, 0x10000 + (unit - 0xD800) * 0x400 + (next - 0xDC00));
          return true;
        }
        // The unpaired high surrogate is replaced; the escape after it stands on its own.
        utf8::append(out, 0xFFFD);
        unit = next;
        continue;
      }
      utf8::append(out, unit >= 0xDC00 && unit <= 0xDFFF ? char32_t{0xFFFD} : unit);
      return true;
    }
  }

  Json array(int depth) {
    ++pos_;
    skip_ws();
    if (!at_end() && peek() == ']') {
      ++pos_;
      return Json(Array());
    }
    const std::size_t element_base = elements_.size(), value_base = values_.size();
    for (;;) {
      skip_ws();
      element(depth + 1);
      if (failed_) return Json();
      skip_ws();
      if (!at_end() && peek() == ',') {
        ++pos_;
        continue;
      }
      if (!at_end() && peek() == ']') {
        ++pos_;
        return Json(take_elements(element_base, value_base));
      }
      return failed("expected ',' or ']'");
    }
  }

  // An element of an open array. A number waits as the place of its text: a fifth of a value's size, so a
  // long array of numbers does not wait at the size of the array it becomes. Any other element waits as its
  // value, on the values' stack, in order.
  struct Element {
    std::size_t offset;
    std::size_t length;  // 0: the next waiting value
  };

  void element(int depth) {
    if (depth <= kMaxJsonDepth && !at_end() && starts_number()) {
      const std::size_t start = pos_;
      if (number_text()) elements_.emplace_from([&] { return Element{start, pos_ - start}; });
      return;
    }
    values_.emplace_from([&] { return value(depth); });
    elements_.emplace_from([] { return Element{0, 0}; });
  }

  // The array of the elements from `element_base` up, each value made once, in its place; the elements and
  // their waiting values leave the stacks.
  Array take_elements(std::size_t element_base, std::size_t value_base) {
    Array out;
    out.reserve(elements_.size() - element_base);
    std::size_t next_value = value_base;
    for (std::size_t i = element_base; i < elements_.size(); ++i) {
      const Element& e = elements_[i];
      if (e.length > 0)
        out.emplace_back(Num::text(in_.substr(e.offset, e.length)));
      else
        out.push_back(std::move(values_[next_value++]));
    }
    elements_.drop_from(element_base);
    values_.drop_from(value_base);
    return out;
  }

  Json object(int depth) {
    ++pos_;
    skip_ws();
    if (!at_end() && peek() == '}') {
      ++pos_;
      return Json(Object());
    }
    const std::size_t base = members_.size();
    for (;;) {
      skip_ws();
      if (at_end() || peek() != '"') return failed("expected a key");
      std::string key;
      if (!string(key)) return Json();
      skip_ws();
      if (at_end() || peek() != ':') return failed("expected ':'");
      ++pos_;
      skip_ws();
      members_.emplace_from([&] { return Member{std::move(key), value(depth + 1)}; });
      if (failed_) return Json();
      skip_ws();
      if (!at_end() && peek() == ',') {
        ++pos_;
        continue;
      }
      if (!at_end() && peek() == '}') {
        ++pos_;
        return Json(Object::from_members(sorted_members(base)));
      }
      return failed("expected ',' or '}'");
    }
  }

  // The members from `base` up in key order, the last of equal keys kept, as Object::from_members would
  // leave them: put in order by their positions, so each member moves once, into its object.
  std::vector<Member> sorted_members(std::size_t base) {
    const std::size_t count = members_.size() - base;
    std::vector<std::uint32_t>& order = order_;
    std::vector<std::string_view>& keys = keys_;
    order.resize(count);
    keys.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      order[i] = static_cast<std::uint32_t>(i);
      keys[i] = members_[base + i].key;
    }
    const auto key = [&](std::uint32_t at) { return keys[at]; };
    const auto less = [&](std::uint32_t a, std::uint32_t b) { return sorted_members::key_less(keys[a], keys[b]); };
    if (count <= 32) {
      // Written objects are mostly in order already; a stable insertion sort, otherwise.
      for (std::size_t i = 1; i < count; ++i) {
        const std::uint32_t at = order[i];
        std::size_t j = i;
        for (; j > 0 && less(at, order[j - 1]); --j) order[j] = order[j - 1];
        order[j] = at;
      }
    } else {
      std::stable_sort(order.begin(), order.end(), less);
    }
    // Of a run of equal keys, stable order leaves the last written last.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + 1 < count && key(order[i]) == key(order[i + 1])) continue;
      order[kept++] = order[i];
    }
    order.resize(kept);
    return members_.take_from(base, order);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  DecodeError error_;
  bool failed_ = false;
  BlockStack<Element> elements_;
  BlockStack<Json> values_;
  BlockStack<Member> members_;
  // sorted_members' positions and keys, kept for the next object.
  std::vector<std::uint32_t> order_;
  std::vector<std::string_view> keys_;
  std::string unescaped_;
};

}  // namespace

Result<Json, DecodeError> parse_bytes(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return unexpected(DecodeError::create("not UTF-8"));
  return Parser(bytes).document();
}

Result<Json, DecodeError> parse(std::string_view text) { return parse_bytes(text); }

}  // namespace corvelin
