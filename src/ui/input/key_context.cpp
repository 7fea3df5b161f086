/*
 * Compiles the text of a predicate into a postfix program and runs that program against a list of
 * contexts. The parser looks one token ahead and descends from "||" to "&&" to single operands,
 * each level writing its operands before its operator. Precedence is thus settled while parsing:
 * "A || B && C" becomes A, B, C, both, either. Evaluation needs only a stack of truth values.
 */
#include "ui/input/key_context.h"

#include <fmt/format.h>
#include <algorithm>

namespace corvelin::ui {
namespace {

// Deeper nesting than any real predicate; it keeps a hostile text from exhausting the stack.
constexpr int kDeepest = 64;

// Plain ASCII ranges, so the result does not depend on the locale. A digit may continue a name but
// not start one.
bool starts_name(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool continues_name(char c) { return starts_name(c) || (c >= '0' && c <= '9'); }

struct Token {
  enum class Kind { name, negate, both, either, open, close, end, invalid } kind;
  // Counted from zero; messages add one.
  std::size_t at;
  std::string_view text;
};

// A token's text as a message shows it: bytes outside printable ASCII in hexadecimal.
std::string shown(const Token& token) {
  if (token.kind == Token::Kind::invalid) {
    // Where char is signed, byte 0xC3 would be negative and print wrongly without the cast.
    const auto byte = static_cast<unsigned char>(token.text.front());
    if (byte < 0x20 || byte >= 0x7f) return fmt::format("byte 0x{:02X}", byte);
  }
  return fmt::format("\"{}\"", token.text);
}

}  // namespace

// Between steps `token_` is the first token not yet consumed, and each parsing method leaves it
// just after what it read. The parser views the caller's text without copying it, so the text must
// outlive the parser.
class PredicateParser {
 public:
  explicit PredicateParser(std::string_view text) : text_(text) { advance(); }

  Result<KeyContextPredicate, std::string> parse() {
    KeyContextPredicate predicate;
    // Kept as written, spaces included. Equality compares this text, so "A" and " A " are unequal
    // though they hold alike.
    predicate.text_ = std::string(text_);
    // Points at the local above, so it is valid only during this call.
    out_ = &predicate;
    if (token_.kind == Token::Kind::end) return unexpected(std::string("the key context predicate is empty"));
    if (auto parsed = either(0); !parsed) return unexpected(std::move(parsed).error());
    // `either` stops at the first token that cannot continue the expression, so the ")" of "A)"
    // and the "B" of "A B" surface here.
    if (token_.kind != Token::Kind::end) {
      return unexpected(
          fmt::format("the key context predicate has {} at byte {} where \"&&\", \"||\" or its end belongs",
                      shown(token_), token_.at + 1));
    }
    return predicate;
  }

 private:
  using Op = KeyContextPredicate::Op;

  void advance() {
    std::size_t at = position_;
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
    position_ = at;
    if (at == text_.size()) {
      token_ = {Token::Kind::end, at, {}};
      return;
    }
    const auto take = [&](Token::Kind kind, std::size_t length) {
      token_ = {kind, at, text_.substr(at, length)};
      position_ = at + length;
    };
    const char c = text_[at];
    const std::string_view rest = text_.substr(at);
    // Pairs are tried first; a lone "&" or "|" matches nothing below and ends up invalid. "A |||
    // B" gives "||" at byte 3 and an invalid "|" at byte 5.
    if (rest.starts_with("&&")) return take(Token::Kind::both, 2);
    if (rest.starts_with("||")) return take(Token::Kind::either, 2);
    if (c == '!') return take(Token::Kind::negate, 1);
    if (c == '(') return take(Token::Kind::open, 1);
    if (c == ')') return take(Token::Kind::close, 1);
    if (starts_name(c)) {
      std::size_t end = at + 1;
      while (end < text_.size() && continues_name(text_[end])) ++end;
      return take(Token::Kind::name, end - at);
    }
    take(Token::Kind::invalid, 1);
  }

  Result<void, std::string> either(int depth) {
    if (auto left = both(depth); !left) return left;
    while (token_.kind == Token::Kind::either) {
      advance();
      if (auto right = both(depth); !right) return right;
      // Written after both operands, so a chain groups to the left: "A || B || C" is A, B, either,
      // C, either. Chains loop at the same depth and do not count as nesting.
      out_->program_.push_back({Op::either});
    }
    return {};
  }

  Result<void, std::string> both(int depth) {
    if (auto left = unary(depth); !left) return left;
    while (token_.kind == Token::Kind::both) {
      advance();
      if (auto right = unary(depth); !right) return right;
      out_->program_.push_back({Op::both});
    }
    return {};
  }

  Result<void, std::string> unary(int depth) {
    // Only "!" and "(" add a level, so 64 of them may stand around a name and the 65th fails.
    if (depth > kDeepest) {
      return unexpected(fmt::format("the key context predicate nests deeper than {} levels", kDeepest));
    }
    switch (token_.kind) {
      case Token::Kind::negate: {
        advance();
        // Takes a single operand, so "!A && B" negates A alone.
        if (auto operand = unary(depth + 1); !operand) return operand;
        out_->program_.push_back({Op::negate});
        return {};
      }
      case Token::Kind::open: {
        const std::size_t opened = token_.at;
        advance();
        if (auto inner = either(depth + 1); !inner) return inner;
        if (token_.kind != Token::Kind::close) {
          if (token_.kind == Token::Kind::end) {
            return unexpected(fmt::format(
                "the key context predicate opens a parenthesis at byte {} that is never closed", opened + 1));
          }
          return unexpected(
              fmt::format("the key context predicate has {} at byte {} where \"&&\", \"||\" or \")\" belongs",
                          shown(token_), token_.at + 1));
        }
        // Parentheses leave no step of their own; the order of the steps already carries the
        // grouping.
        advance();
        return {};
      }
      case Token::Kind::name: {
        auto& names = out_->names_;
        auto found = std::find(names.begin(), names.end(), token_.text);
        // Takes the iterator `emplace` returns, as growing the vector may invalidate the old one.
        // In "A && !B || A" both uses of A share index 0.
        if (found == names.end()) found = names.emplace(names.end(), token_.text);
        out_->program_.push_back({Op::name, static_cast<std::uint32_t>(found - names.begin())});
        advance();
        return {};
      }
      case Token::Kind::end:
        return unexpected(fmt::format(
            "the key context predicate ends at byte {} where a name, \"!\" or \"(\" should follow", token_.at + 1));
      // Operators, ")" and invalid bytes arrive here, so "()" is refused for its ")" at byte 2.
      default:
        return unexpected(
            fmt::format("the key context predicate has {} at byte {} where a name, \"!\" or \"(\" belongs",
                        shown(token_), token_.at + 1));
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
  Token token_{Token::Kind::end, 0, {}};
  KeyContextPredicate* out_ = nullptr;
};

Result<KeyContextPredicate, std::string> KeyContextPredicate::parse(std::string_view text) {
  return PredicateParser(text).parse();
}

bool KeyContextPredicate::holds(std::span<const std::string_view> contexts) const {
  // For "A || B && C" with B and C declared, the stack goes false, true, true; "&&" leaves false,
  // true; "||" leaves true. The parser writes operands before operators, so `back` always finds a
  // value in a parsed program.
  std::vector<bool> stack;
  stack.reserve(8);
  for (const Step& step : program_) {
    switch (step.op) {
      case Op::name:
        stack.push_back(std::find(contexts.begin(), contexts.end(), names_[step.name]) != contexts.end());
        break;
      case Op::negate: stack.back() = !stack.back(); break;
      case Op::both:
      case Op::either: {
        const bool right = stack.back();
        stack.pop_back();
        stack.back() = step.op == Op::both ? stack.back() && right : stack.back() || right;
        break;
      }
    }
  }
  // The stack is empty only when there are no steps, as in a default-constructed predicate, which
  // never holds.
  return !stack.empty() && stack.back();
}

}  // namespace corvelin::ui
