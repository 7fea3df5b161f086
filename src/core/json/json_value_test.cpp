/*
 * Checks JSONValue mostly by sending JSON text through parse and from_json and reading it back
 * through to_json and the compact writer, so many expectations are plain texts with sorted keys.
 * Cases about one number form build a Json from a Num directly. The later cases cover equality,
 * the typed route in and out (from and decode), fields read through Obj, and the editing of a
 * JSONObject. The cases share small helpers and no mutable state, so they can run in any order.
 */
#include "core/json/json_value.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/containers.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// A conversion that fails is recorded and a null value returned, so the calling test still runs on
// to its own comparison.
JSONValue value_of(std::string_view text) {
  auto j = parse(text);
  EXPECT_TRUE(j) << text;
  auto v = JSONValue::from_json(*j);
  EXPECT_TRUE(v) << text;
  return v ? *v : JSONValue();
}

std::string text_of(const JSONValue& v) { return to_compact(v.to_json()); }

// The fallback -12345.0 is not an expected value in any comparison here, so a failed conversion or
// a wrong kind also fails the caller's EXPECT_EQ.
double number_of(const Json& j) {
  auto v = JSONValue::from_json(j);
  EXPECT_TRUE(v);
  EXPECT_TRUE(v && v->is_number());
  return v && v->is_number() ? *v->as_number() : -12345.0;
}

const DecodeError kUnsupported{{}, "Unsupported JSON value"};

TEST(JSONValueFromJson, NumberForms) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Integer form: nearest double, ties to even beyond 2^53.
  EXPECT_EQ(number_of(Json(Num::integer((std::int64_t{1} << 53) + 1))), 9007199254740992.0);
  EXPECT_EQ(number_of(Json(Num::integer(-7))), -7.0);
  // Double form passes unchecked.
  EXPECT_EQ(number_of(Json(Num::floating(kInf))), kInf);
  EXPECT_EQ(number_of(Json(Num::floating(-kInf))), -kInf);
  EXPECT_TRUE(std::isnan(number_of(Json(Num::floating(std::nan(""))))));
  // Text form: correctly rounded; underflow is zero, keeping the sign.
  EXPECT_EQ(number_of(Json(Num::text("123456789012345678901"))), 123456789012345678901.0);
  EXPECT_EQ(number_of(Json(Num::text("1.50"))), 1.5);
  EXPECT_EQ(number_of(Json(Num::text("15e-1"))), 1.5);
  EXPECT_EQ(number_of(Json(Num::text("1e-400"))), 0.0);
  // signbit is needed because 0.0 == -0.0: the EXPECT_EQ above passes with either sign.
  EXPECT_FALSE(std::signbit(number_of(Json(Num::text("1e-400")))));
  EXPECT_TRUE(std::signbit(number_of(Json(Num::text("-1e-400")))));
  EXPECT_TRUE(std::signbit(number_of(Json(Num::text("-0")))));
}

TEST(JSONValueFromJson, RefusesNumberTextsThatAreNoFiniteNumber) {
  // Wherever the number sits, the error has an empty path: no index or key is added on the way out. A
  // key too long for the string's own buffer is freed on the way out as well (the sanitizers check).
  for (const char* text : {"1e400", "-1e400", "[1, 1e400]", "{\"a\": {\"b\": 1e400}}", "[{\"x\": [-1e999]}]",
                           "{\"a key longer than the short-string buffer\": 1e400}"}) {
    // Parsing succeeds even for 1e400, since Json can keep a number as text; the refusal comes
    // from from_json.
    auto j = parse(text);
    ASSERT_TRUE(j) << text;
    auto v = JSONValue::from_json(*j);
    ASSERT_FALSE(v) << text;
    EXPECT_EQ(v.error(), kUnsupported) << text;
  }
  // Built from Num directly because "abc" and the empty text are not JSON. "nan" and "inf" must be
  // refused although std::from_chars, for one, reads both as doubles.
  for (const char* bad : {"abc", "nan", "inf", ""}) {
    auto v = JSONValue::from_json(Json(Num::text(bad)));
    ASSERT_FALSE(v) << bad;
    EXPECT_EQ(v.error(), kUnsupported) << bad;
  }
}

TEST(JSONValueFromJson, KeepsKindsAndKeyOrder) {
  JSONValue v = value_of(R"({"b": [true, null, "x"], "a": {"\u00e9": 1, "z": 2}, "A": false})");
  // Keys sort by byte: 'A' (0x41) before 'a' (0x61) before 'b', and 'z' (0x7A) before "é", whose
  // UTF-8 form starts with 0xC3.
  EXPECT_EQ(text_of(v), R"({"A":false,"a":{"z":2,"é":1},"b":[true,null,"x"]})");
  const JSONObject& o = *v.as_object();
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o.members()[0].key, "A");
  ASSERT_NE(o.find("b"), nullptr);
  EXPECT_EQ(o.find("b")->as_array()->size(), 3u);
  EXPECT_EQ(o.find("c"), nullptr);
}

TEST(JSONValueToJson, NumbersAlwaysInDoubleForm) {
  JSONValue v = value_of(R"([3, 3.0, 30e-1, 12345678901234567890, -0])");
  const Json out = v.to_json();
  for (const Json& element : *out.as_array()) EXPECT_TRUE(element.as_num()->is_double());
  // The three spellings of 3 become one text, and -0 keeps its sign. The fourth number is above
  // 2^53, so it is written with an exponent.
  EXPECT_EQ(text_of(v), "[3,3,3,1.2345678901234567e+19,-0]");
  // Back again: an equal value.
  EXPECT_EQ(JSONValue::from_json(v.to_json()).value(), v);
}

TEST(JSONValueEquality, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"3", "3.0", true},
      {"0", "-0", true},
      {"1.5", "15e-1", true},
      {"1", "\"1\"", false},
      {"null", "false", false},
      {"0", "false", false},
      {"\"a\"", "\"a\"", true},
      {"\"a\"", "\"A\"", false},
      {"[]", "{}", false},
      {"[1, 2]", "[2, 1]", false},
      {"[1, 2]", "[1, 2, 3]", false},
      {R"({"a": 1, "b": [2]})", R"({"b": [2.0], "a": 1})", true},
      {R"({"a": 1})", R"({"a": 1, "b": null})", false},
      {R"({"a": 1})", R"({"b": 1})", false},
      {R"({"a": {"b": 1}})", R"({"a": {"b": 2}})", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_of(c.a) == value_of(c.b), c.equal) << c.a << " vs " << c.b;
    // The swapped comparison checks that equality is symmetric, which matters for rows where one
    // side has an extra element or member.
    EXPECT_EQ(value_of(c.b) == value_of(c.a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(JSONValueEquality, NaNEqualsNothingAtAnyDepth) {
  const JSONValue nan = JSONValue::from(std::nan(""));
  EXPECT_FALSE(nan == nan);
  JSONObject o;
  o.set("a", JSONValue(JSONArray{nan}));
  const JSONValue nested(o);
  // Both operands are the same object, so an equality that returned early on equal addresses would
  // fail here.
  EXPECT_FALSE(nested == nested);
  EXPECT_TRUE(JSONValue(0.0) == JSONValue(-0.0));
}

TEST(JSONValueFrom, EncodesThroughTheWriter) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // A double argument selects the non-template overload of from, which stores the value as it
  // stands without going through a JsonCodec.
  EXPECT_TRUE(std::isnan(*JSONValue::from(std::nan("")).as_number()));
  EXPECT_EQ(*JSONValue::from(-kInf).as_number(), -kInf);
  EXPECT_EQ(JSONValue::from(std::int64_t{3}), JSONValue(3.0));
  // An unsigned value above the signed range is written as digit text, which reads as a finite double.
  EXPECT_EQ(JSONValue::from(std::numeric_limits<std::uint64_t>::max()), JSONValue(18446744073709551616.0));
  const std::map<std::string, std::vector<std::int64_t>> m{{"b", {1, 2}}, {"a", {}}};
  EXPECT_EQ(text_of(JSONValue::from(m)), R"({"a":[],"b":[1,2]})");
}

TEST(JSONValueFrom, AStoredOverflowingNumberKeepsItsInfinity) {
  // A stored Json may hold number text our writers never make; converting it must not stop the process.
  EXPECT_EQ(*JSONValue::from(Json(Num::text("1e400"))).as_number(), std::numeric_limits<double>::infinity());
  const Json nested = *parse(R"({"a":[-1e400, 2]})");
  EXPECT_EQ(*JSONValue::from(nested).as_object()->find("a")->as_array()->at(0).as_number(),
            -std::numeric_limits<double>::infinity());
}

TEST(JSONValueDecode, ReadsWithTheTargetsReader) {
  // The value goes back to Json with each number in double form, so the integer reader meets 1.0
  // and 2.0 and must accept whole doubles.
  auto ok = value_of(R"({"x": [1, 2.0]})").decode<std::map<std::string, std::vector<std::int64_t>>>();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->at("x"), (std::vector<std::int64_t>{1, 2}));

  auto bad = value_of(R"({"x": [1, 2.5]})").decode<std::map<std::string, std::vector<std::int64_t>>>();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "x.[1]: number does not fit in an integer");
}

TEST(JSONValueField, RequiredFieldTakesNullOthersDoNot) {
  const Json doc = parse(R"({"patch": null, "name": null, "deep": {"a": [1e400]}})").value();
  Obj o(*doc.as_object());

  // A JSONValue field accepts null because kRequiredAcceptsNull is specialized to true for it; the
  // std::string field "name" below has null refused.
  auto patch = o.req<JSONValue>("patch");
  ASSERT_TRUE(patch);
  EXPECT_TRUE(patch->is_null());

  EXPECT_EQ(o.req<JSONValue>("missing").error().to_string(), "missing: no value for key \"missing\"");
  EXPECT_EQ(o.req<std::string>("name").error().to_string(), "name: null for key \"name\"");
  // An optional field reads null as absent, even for JSONValue, so opt cannot tell a patch of null
  // from no patch.
  EXPECT_EQ(o.opt<JSONValue>("patch").value(), std::nullopt);
  // A failure deep inside is located by the field's key alone.
  EXPECT_EQ(o.req<JSONValue>("deep").error().to_string(), "deep: Unsupported JSON value");
}

TEST(JSONObject, SetEraseAndBuildFromMembers) {
  JSONObject o = JSONObject::from_members({{"b", 1.0}, {"a", 2.0}, {"b", 3.0}});
  EXPECT_EQ(text_of(JSONValue(o)), R"({"a":2,"b":3})");
  // The literal relies on JSONValue's const char* constructor: without it the pointer would
  // convert to bool and the member would be stored as true.
  o.set("ab", "x");
  o.set("a", true);
  EXPECT_TRUE(o.erase("b"));
  EXPECT_FALSE(o.erase("b"));
  EXPECT_EQ(text_of(JSONValue(o)), R"({"a":true,"ab":"x"})");
}

}  // namespace
}  // namespace corvelin
