#include "core/json/parse.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/json/writer.h"

namespace corvelin {
namespace {

std::string error_of(std::string_view text) {
  auto r = parse(text);
  return r ? std::string("(parsed)") : r.error().to_string();
}

TEST(Parse, ErrorsWithOffsets) {
  struct Case {
    std::string input;
    std::string error;
  };
  const Case cases[] = {
      {"", "expected a value at byte 0"},
      {"   ", "expected a value at byte 3"},
      {"\xEF\xBB\xBF{}", "expected a value at byte 0"},
      {"-", "bad number at byte 1"},
      {"1.", "bad number at byte 2"},
      {"1e", "bad number at byte 2"},
      {"1e+", "bad number at byte 3"},
      {"-a", "bad number at byte 1"},
      {"+1", "expected a value at byte 0"},
      {".5", "expected a value at byte 0"},
      {"1 2", "unexpected text after the JSON value at byte 2"},
      {"[1 2]", "expected ',' or ']' at byte 3"},
      {"[1,]", "expected a value at byte 3"},
      {"[", "expected a value at byte 1"},
      {"[1", "expected ',' or ']' at byte 2"},
      {"{\"a\":1,}", "expected a key at byte 7"},
      {"{\"a\" 1}", "expected ':' at byte 5"},
      {"{\"a\":1 \"b\"}", "expected ',' or '}' at byte 7"},
      {"{1:2}", "expected a key at byte 1"},
      {"{", "expected a key at byte 1"},
      {"tru", "unexpected word at byte 0"},
      {"nul", "unexpected word at byte 0"},
      {"True", "expected a value at byte 0"},
      {"nullx", "unexpected text after the JSON value at byte 4"},
      {"\"a", "unterminated string at byte 2"},
      {"\"\\x\"", "bad escape at byte 3"},
      {"\"\\", "bad escape at byte 2"},
      {"\"\\u12\"", "bad escape at byte 3"},
      {"\"\\u+041\"", "bad escape at byte 3"},
      {"\"\\uD800\\u12\"", "bad escape at byte 9"},
      {"\"a\tb\"", "control character in a string at byte 2"},
      {"\"\xC3\"", "not UTF-8"},
      {"\"\xED\xA0\x80\"", "not UTF-8"},  // an encoded surrogate
      {"\"\xC0\xAF\"", "not UTF-8"},      // an overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.input), c.error) << "input: " << c.input;
}

TEST(Parse, ScalarsAtTheTopLevel) {
  EXPECT_EQ(*parse("42"), Json(Num::integer(42)));
  EXPECT_EQ(*parse(" true "), Json(true));
  EXPECT_EQ(*parse("null"), Json());
  EXPECT_EQ(*parse("\"x\""), Json("x"));
}

TEST(Parse, NumbersStayAsText) {
  for (std::string_view t : {"007", "1.50", "1E+3", "-0", "-00.5", "1e400"}) {
    auto v = parse(t);
    ASSERT_TRUE(v) << t;
    ASSERT_TRUE(v->as_num() && v->as_num()->as_text_form()) << t;
    EXPECT_EQ(*v->as_num()->as_text_form(), t);
  }
  EXPECT_EQ(parse("007")->as_num()->as_i64(), 7);
}

// Short number text is kept inside the value and long text on the heap; both must survive copies,
// moves and assignments between the two kinds unchanged.
TEST(Parse, NumberTextOfEveryLengthSurvivesCopiesAndMoves) {
  const std::string longest_inline = "-1.2345678901234567e-30";  // 23 bytes
  const std::string shortest_on_heap = longest_inline + "8";
  const std::string very_long = std::string(400, '9');
  const std::vector<std::string> texts = {"0", longest_inline, shortest_on_heap, very_long};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.size());
    auto parsed = parse(t);
    ASSERT_TRUE(parsed);
    const Json copy = *parsed;
    EXPECT_EQ(*copy.as_num()->as_text_form(), t);
    Json moved = std::move(*parsed);
    EXPECT_EQ(*moved.as_num()->as_text_form(), t);
    for (const std::string& other : texts) {
      Json assigned = *parse(other);
      assigned = copy;
      EXPECT_EQ(*assigned.as_num()->as_text_form(), t);
      Json move_assigned = *parse(other);
      move_assigned = Json(copy);
      EXPECT_EQ(*move_assigned.as_num()->as_text_form(), t);
    }
    Json self = copy;
    const Json& alias = self;
    self = alias;
    EXPECT_EQ(*self.as_num()->as_text_form(), t);
  }
}

// Open containers wait on shared stacks that grow by blocks; containers of many sizes, nested inside
// each other and closing at every point of a block, must come back whole and in order.
TEST(Parse, NestedContainersAcrossBlocksKeepTheirElements) {
  std::string doc = "[";
  for (int outer = 0; outer < 4; ++outer) {
    if (outer) doc += ',';
    doc += '{';
    const int members = 30 + outer * 700;
    for (int m = 0; m < members; ++m) {
      if (m) doc += ',';
      doc += "\"k" + std::to_string(10000 + m) + "\":[";
      for (int k = 0; k <= (m * 37) % 90; ++k) doc += (k ? "," : "") + std::to_string(m + k);
      doc += ']';
    }
    doc += '}';
  }
  doc += ']';
  const auto parsed = parse(doc);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(to_compact(*parsed), doc);
}

// Whether two values are the same, number texts compared as texts.
bool same(const Json& a, const Json& b) {
  if (a.kind() != b.kind()) return false;
  if (const Num* n = a.as_num()) return n->as_text_form() == b.as_num()->as_text_form();
  if (const Array* x = a.as_array()) {
    const Array& y = *b.as_array();
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!same((*x)[i], y[i])) return false;
    return true;
  }
  if (const Object* x = a.as_object()) {
    const Object& y = *b.as_object();
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (x->members()[i].key != y.members()[i].key || !same(x->members()[i].value, y.members()[i].value)) return false;
    return true;
  }
  return a == b;
}

// The compact text of a value whose strings need no escapes, number texts as they are.
std::string text_of(const Json& v) {
  if (const Num* n = v.as_num()) return std::string(*n->as_text_form());
  if (const auto* s = v.as_string()) return "\"" + std::string(*s) + "\"";
  if (const Array* a = v.as_array()) {
    std::string out = "[";
    for (const Json& e : *a) out += (out.size() > 1 ? "," : "") + text_of(e);
    return out + "]";
  }
  if (const Object* o = v.as_object()) {
    std::string out = "{";
    for (const Member& m : *o) out += (out.size() > 1 ? ",\"" : "\"") + m.key + "\":" + text_of(m.value);
    return out + "}";
  }
  return to_compact(v);
}

// Arrays hold numbers, words, strings and containers in any mix and length, nested, closing at every point
// of the parser's blocks: random documents read back as the values they were written from.
TEST(Parse, RandomMixedContainersReadBackAsWritten) {
  std::mt19937 random(5);
  const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  const std::string numbers[] = {"0", "-7", "12", "3.25", "-0.5e3", "1E+9", "123456789012345678901234567890", "4e-2"};
  // Long arrays hold scalars only, so a document stays small.
  std::function<Json(int, bool)> make = [&](int depth, bool scalar) -> Json {
    switch (scalar || depth > 3 ? below(6) : below(9)) {
      case 0:
      case 1:
      case 2: return Json(Num::text(numbers[below(std::size(numbers))]));
      case 3: return below(2) ? Json(true) : Json(false);
      case 4: return below(2) ? Json() : Json(std::string(below(20), static_cast<char>('a' + below(26))));
      case 5: return Json(fmt::format("s{}", below(1000)));
      case 6: {
        Array a(below(3000));
        for (Json& e : a) e = make(depth + 1, true);
        return Json(std::move(a));
      }
      case 7: {
        Array a(below(6));
        for (Json& e : a) e = make(depth + 1, false);
        return Json(std::move(a));
      }
      default: {
        std::vector<Member> members;
        for (unsigned i = below(6); i > 0; --i)
          members.push_back(Member{fmt::format("k{}", below(50)), make(depth + 1, false)});
        return Json(Object::from_members(std::move(members)));
      }
    }
  };
  for (int round = 0; round < 25; ++round) {
    Array top(1 + below(40));
    for (Json& e : top) e = make(0, false);
    const Json written(std::move(top));
    const auto read = parse(text_of(written));
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_TRUE(same(*read, written)) << "round " << round;
  }
}

TEST(Parse, StringEscapes) {
  struct Case {
    std::string input;
    std::string text;
  };
  const Case cases[] = {
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83D")", "\xEF\xBF\xBD"},
      {R"("\uDE00")", "\xEF\xBF\xBD"},
      {R"("\uD800\u0041")",
       "\xEF\xBF\xBD"
       "A"},
      {R"("\uD800\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
      {R"("\/\"\\\b\f\n\r\t")", "/\"\\\b\f\n\r\t"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {"\"caf\xC3\xA9 \x7F\"", "caf\xC3\xA9 \x7F"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.input);
    ASSERT_TRUE(v) << c.input << ": " << v.error().to_string();
    EXPECT_EQ(*v->as_string(), c.text) << c.input;
  }
}

// Runs of ordinary string bytes and of blanks are scanned several bytes at a time: every byte that ends
// a run must be seen at every position in such a step, and every other byte must not end one.
TEST(Parse, RunsEndAtTheRightByteAtEveryPosition) {
  for (std::size_t before = 0; before < 18; ++before) {
    SCOPED_TRACE(before);
    const std::string lead(before, 'a');
    const std::string tail(9, 'z');
    EXPECT_EQ(error_of("\"" + lead + "\x1F" + tail + "\""),
              fmt::format("control character in a string at byte {}", before + 1));
    EXPECT_EQ(error_of("\"" + lead + "\\q" + tail + "\""), fmt::format("bad escape at byte {}", before + 3));
    // Of two bytes that end a run in one step, the first.
    EXPECT_EQ(error_of("\"" + lead + "\x01\"" + tail + "\""),
              fmt::format("control character in a string at byte {}", before + 1));
    EXPECT_EQ(error_of("\"" + lead + "\\\x01" + tail + "\""), fmt::format("bad escape at byte {}", before + 3));
    EXPECT_EQ(error_of("\"" + lead), fmt::format("unterminated string at byte {}", before + 1));
    for (const std::string middle : {"\\\"", "\\\\", "\\/", " ", "!", "\x7F", "\xC3\xA9"}) {
      const auto v = parse("\"" + lead + middle + tail + "\"");
      ASSERT_TRUE(v) << middle;
      EXPECT_EQ(*v->as_string(), lead + (middle[0] == '\\' ? middle.substr(1) : middle) + tail);
    }
    const auto closed = parse("[\"" + lead + "\",\"" + tail + "\"]");
    ASSERT_TRUE(closed);
    EXPECT_EQ(*(*closed->as_array())[0].as_string(), lead);
    // Blanks of every length, spaces mixed with other blanks, before an error.
    for (const std::string& blanks :
         {std::string(before, ' '), std::string(before, ' ') + "\n" + std::string(before, ' '),
          "\t" + std::string(before, ' ') + "\r"}) {
      EXPECT_EQ(error_of("[" + blanks + "1" + blanks + "x]"),
                fmt::format("expected ',' or ']' at byte {}", 2 + 2 * blanks.size()));
    }
  }
}

// Number text is copied into the value in pieces that depend on its length: every inline length.
TEST(Parse, NumberTextOfEveryInlineLength) {
  std::string text = "1";
  for (; text.size() <= 24; text += static_cast<char>('0' + text.size() % 10)) {
    const auto v = parse("[" + text + "]");
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(*(*v->as_array())[0].as_num()->as_text_form(), text);
  }
}

// Digits are scanned several at a time: a number of every length up to three steps ends at the first byte
// that is no digit, whatever that byte is (':' and '/' sit beside the digits, 0xC3 has their low half).
TEST(Parse, NumbersEndAtTheFirstOtherByteAtEveryLength) {
  std::string digits = "7";
  for (; digits.size() <= 25; digits += static_cast<char>('0' + digits.size() * 7 % 10)) {
    SCOPED_TRACE(digits);
    const std::string ends_at = fmt::format("expected ',' or ']' at byte {}", 1 + digits.size());
    const struct {
      std::string after;
      std::string text;  // the number's text, or the error when empty
    } cases[] = {{"]", digits}, {" ]", digits}, {".5]", digits + ".5"}, {"e3]", digits + "e3"},
                 {":]", ""},    {"/]", ""},     {"\xC3\xA9]", ""},      {"a]", ""}};
    for (const auto& c : cases) {
      const auto v = parse("[" + digits + c.after);
      if (c.text.empty()) {
        EXPECT_EQ(error_of("[" + digits + c.after), ends_at) << c.after;
      } else {
        ASSERT_TRUE(v) << c.after;
        EXPECT_EQ(*(*v->as_array())[0].as_num()->as_text_form(), c.text) << c.after;
      }
    }
  }
}

// Containers longer than the parser's blocks of pending values, nested and one after another, so blocks
// are given back and taken again while outer containers still wait on the stack.
TEST(Parse, LongContainersNestedAndInTurn) {
  const auto numbers = [](int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += fmt::format("{}{}", i ? "," : "", i);
    return out + "]";
  };
  const auto v =
      parse(fmt::format(R"({{"a":{},"b":[{},[],{}],"c":"end"}})", numbers(3000), numbers(1500), numbers(2500)));
  ASSERT_TRUE(v) << v.error().to_string();
  const Object& o = *v->as_object();
  const auto expect_numbers = [](const Json& j, std::size_t n) {
    ASSERT_TRUE(j.as_array());
    ASSERT_EQ(j.as_array()->size(), n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ((*j.as_array())[i].as_num()->as_i64(), static_cast<std::int64_t>(i));
  };
  expect_numbers(*o.find("a"), 3000);
  const Array& b = *o.find("b")->as_array();
  ASSERT_EQ(b.size(), 3u);
  expect_numbers(b[0], 1500);
  expect_numbers(b[1], 0);
  expect_numbers(b[2], 2500);
  EXPECT_EQ(*o.find("c"), Json("end"));
}

TEST(Parse, ObjectsKeepTheLastOfRepeatedKeysInKeyOrder) {
  auto v = parse(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v);
  const Object& o = *v->as_object();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o.members()[0].key, "a");
  EXPECT_EQ(o.members()[1].key, "b");
  EXPECT_EQ(o.members()[1].value, Json(Num::integer(3)));
}

// Members are put in key order as their object closes, the last of repeated keys kept: the same members in
// the same order as Object::from_members gives, for objects of every size the parser treats apart, with
// repeated keys, shared prefixes, bytes above 0x7F and the empty key, while an outer object waits.
TEST(Parse, ObjectsOfEverySizeHoldTheMembersFromMembersGives) {
  std::mt19937 random(11);
  for (const std::size_t size : {2u, 5u, 31u, 32u, 33u, 64u, 65u, 70u, 200u, 1500u}) {
    SCOPED_TRACE(size);
    std::vector<Member> members;
    std::string text = "{\"outer\":0,\"inner\":{";
    for (std::size_t i = 0; i < size; ++i) {
      // About one key in four repeats an earlier one.
      const std::size_t n = random() % 4 == 0 && i > 0 ? random() % i : i;
      std::string key = n % 7 == 0 ? "k" : fmt::format("k{}", n * 7919 % 1009);
      if (n % 11 == 0) key += "\xC3\xA9";
      if (n == 3) key.clear();
      text += fmt::format("{}\"{}\":{}", i ? "," : "", key, i);
      members.push_back(Member{std::move(key), Json(Num::text(std::to_string(i)))});
    }
    text += "},\"after\":[1]}";
    const Json expected(Object::from_members(members));
    const auto v = parse(text);
    ASSERT_TRUE(v) << v.error().to_string();
    const Json* inner = v->as_object()->find("inner");
    ASSERT_TRUE(inner && inner->as_object());
    EXPECT_EQ(*inner, expected);
    std::vector<std::string> keys, expected_keys;
    for (const Member& m : inner->as_object()->members()) keys.push_back(m.key);
    for (const Member& m : expected.as_object()->members()) expected_keys.push_back(m.key);
    EXPECT_EQ(keys, expected_keys);
    EXPECT_EQ(v->as_object()->size(), 3u);
  }
}

TEST(Parse, DepthLimit) {
  const std::string ok = std::string(513, '[') + std::string(513, ']');
  EXPECT_TRUE(parse(ok));
  const std::string deep = std::string(514, '[') + std::string(514, ']');
  EXPECT_EQ(error_of(deep), "too deeply nested at byte 513");
  // Hostile depth fails fast without exhausting the stack.
  EXPECT_EQ(error_of(std::string(100000, '[')), "too deeply nested at byte 513");
}

TEST(Num, Readings) {
  EXPECT_EQ(Num::floating(9.2e18).as_i64(), std::nullopt);
  EXPECT_EQ(Num::floating(9.2e18 - 1024).as_i64(), static_cast<std::int64_t>(9.2e18 - 1024));
  EXPECT_EQ(Num::text("9223372036854775807").as_i64(), INT64_MAX);
  EXPECT_EQ(Num::text("9223372036854775808").as_i64(), std::nullopt);
  EXPECT_EQ(Num::text("-9223372036854775808").as_i64(), INT64_MIN);
  EXPECT_EQ(Num::text("1.0").as_i64(), 1);
  EXPECT_EQ(Num::text("1e3").as_i64(), 1000);
  EXPECT_EQ(Num::text("1.5").as_i64(), std::nullopt);
  EXPECT_EQ(Num::floating(std::nan("")).as_i64(), std::nullopt);
  EXPECT_EQ(Num::text("1e400").as_f64(), std::nullopt);
  EXPECT_EQ(Num::text("1e-400").as_f64(), 0.0);
  EXPECT_EQ(Num::text("-1e-400").as_f64(), 0.0);
  EXPECT_EQ(Num::text("abc").as_f64(), std::nullopt);
}

TEST(Num, Equality) {
  EXPECT_NE(Num::text("1e400"), Num::text("1e400"));
  EXPECT_EQ(Num::integer(1), Num::text("1.0"));
  EXPECT_EQ(Num::integer(1), Num::floating(1.0));
  EXPECT_EQ(Num::text("1e0"), Num::text("1"));
  EXPECT_EQ(Num::floating(0.0), Num::floating(-0.0));
  EXPECT_EQ(Num::integer(9007199254740993), Num::integer(9007199254740992));
  EXPECT_NE(Num::floating(std::nan("")), Num::floating(std::nan("")));
  EXPECT_NE(Json(Num::integer(1)), Json("1"));
}

}  // namespace
}  // namespace corvelin
