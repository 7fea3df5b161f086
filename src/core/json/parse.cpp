#include "core/json/parse.h"

#include <fmt/format.h>

#include "core/json/utf8.h"

namespace corvelin {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  Result<Json, DecodeError> document() {
    skip_ws();
    Json v = TRY(value(0));
    skip_ws();
    if (pos_ < in_.size()) return err("unexpected text after the JSON value");
    return v;
  }

 private:
  bool at_end() const { return pos_ >= in_.size(); }
  char peek() const { return in_[pos_]; }

  void skip_ws() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  Unexpected<DecodeError> err(std::string_view message) const {
    return unexpected(DecodeError::create(fmt::format("{} at byte {}", message, pos_)));
  }

  Result<Json, DecodeError> value(int depth) {
    if (depth > kMaxJsonDepth) return err("too deeply nested");
    if (at_end()) return err("expected a value");
    switch (peek()) {
      case '"': {
        std::string s = TRY(string());
        return Json(std::move(s));
      }
      case '[':
        return array(depth);
      case '{':
        return object(depth);
      case 't':
        return word("true", Json(true));
      case 'f':
        return word("false", Json(false));
      case 'n':
        return word("null", Json());
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number();
        return err("expected a value");
    }
  }

  Result<Json, DecodeError> word(std::string_view w, Json result) {
    if (in_.substr(pos_, w.size()) != w) return err("unexpected word");
    pos_ += w.size();
    return result;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  Result<Json, DecodeError> number() {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (!digits()) return err("bad number");
    if (pos_ < in_.size() && in_[pos_] == '.') {
      ++pos_;
      if (!digits()) return err("bad number");
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (!digits()) return err("bad number");
    }
    return Json(Num::text(std::string(in_.substr(start, pos_ - start))));
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // The four hexadecimal digits after "\u"; the position stands just after the 'u'.
  Result<char32_t, DecodeError> hex4() {
    if (in_.size() - pos_ < 4) return err("bad escape");
    char32_t unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int d = hex_digit(in_[pos_ + k]);
      if (d < 0) return err("bad escape");
      unit = unit * 16 + static_cast<char32_t>(d);
    }
    pos_ += 4;
    return unit;
  }

  Result<std::string, DecodeError> string() {
    ++pos_;  // opening quote
    std::string out;
    for (;;) {
      // Copy a run of ordinary bytes in one piece.
      const std::size_t run = pos_;
      while (pos_ < in_.size()) {
        const auto c = static_cast<unsigned char>(in_[pos_]);
        if (c < 0x20 || c == '"' || c == '\\') break;
        ++pos_;
      }
      out.append(in_.data() + run, pos_ - run);
      if (at_end()) return err("unterminated string");
      const auto c = static_cast<unsigned char>(in_[pos_]);
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) return err("control character in a string");
      // Backslash.
      ++pos_;
      if (at_end()) return err("bad escape");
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
        case 'u': TRY(unicode_escape(out)); break;
        default: return err("bad escape");
      }
    }
  }

  // After "\u": one code point, pairing surrogates; unpaired ones become U+FFFD.
  Result<void, DecodeError> unicode_escape(std::string& out) {
    char32_t unit = TRY(hex4());
    for (;;) {
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (in_.substr(pos_, 2) == "\\u") {
          pos_ += 2;
          const char32_t next = TRY(hex4());
          if (next >= 0xDC00 && next <= 0xDFFF) {
            utf8::append(out, 0x10000 + (unit - 0xD800) * 0x400 + (next - 0xDC00));
            return {};
          }
          // The unpaired high surrogate is replaced; the following escape stands on its own.
          utf8::append(out, 0xFFFD);
          unit = next;
          continue;
        }
        utf8::append(out, 0xFFFD);
        return {};
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        utf8::append(out, 0xFFFD);
        return {};
      }
      utf8::append(out, unit);
      return {};
    }
  }

  Result<Json, DecodeError> array(int depth) {
    ++pos_;
    skip_ws();
    Array items;
    if (!at_end() && peek() == ']') {
      ++pos_;
      return Json(std::move(items));
    }
    for (;;) {
      skip_ws();
      items.push_back(TRY(value(depth + 1)));
      skip_ws();
      if (!at_end() && peek() == ',') {
        ++pos_;
        continue;
      }
      if (!at_end() && peek() == ']') {
        ++pos_;
        return Json(std::move(items));
      }
      return err("expected ',' or ']'");
    }
  }

  Result<Json, DecodeError> object(int depth) {
    ++pos_;
    skip_ws();
    std::vector<Member> members;
    if (!at_end() && peek() == '}') {
      ++pos_;
      return Json(Object());
    }
    for (;;) {
      skip_ws();
      if (at_end() || peek() != '"') return err("expected a key");
      std::string key = TRY(string());
      skip_ws();
      if (at_end() || peek() != ':') return err("expected ':'");
      ++pos_;
      skip_ws();
      Json v = TRY(value(depth + 1));
      members.push_back(Member{std::move(key), std::move(v)});
      skip_ws();
      if (!at_end() && peek() == ',') {
        ++pos_;
        continue;
      }
      if (!at_end() && peek() == '}') {
        ++pos_;
        return Json(Object::from_members(std::move(members)));
      }
      return err("expected ',' or '}'");
    }
  }

  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<Json, DecodeError> parse_bytes(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return unexpected(DecodeError::create("not UTF-8"));
  return Parser(bytes).document();
}

Result<Json, DecodeError> parse(std::string_view text) { return parse_bytes(text); }

}  // namespace corvelin
