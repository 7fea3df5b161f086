/*
 * Checks how parameter values, effects and keyframes behave as JSON: which case a text reads as,
 * what is written back and which error comes out. The ParamValue tests go through from_json and
 * to_json, while the effect and keyframe tables use read_then_write, whose result is either the
 * written JSON or a text starting with "error: ". The tables add the JSON text to a failure
 * message, so the row can be found.
 */
#include "core/params/param_value.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"
#include "core/params/effect.h"
#include "core/params/keyframe.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(ParamValue, ReadsTheFirstKindThatFits) {
  struct Case {
    const char* json;
    std::optional<ParamValue> expected;  // none: unsupported
  };
  const Case cases[] = {
      {"true", ParamValue::boolean(true)},
      {"0.5", ParamValue::number(0.5)},
      {"3", ParamValue::number(3)},
      {R"("soft")", ParamValue::string("soft")},
      {R"("true")", ParamValue::string("true")},
      {R"("5")", ParamValue::string("5")},
      {R"({"r":1,"g":0,"b":0})", ParamValue::color({1, 0, 0, 1})},
      {R"({"r":1,"g":0,"b":0,"x":1,"y":2})", ParamValue::color({1, 0, 0, 1})},
      {R"({"x":0.2,"y":0.8})", ParamValue::point({0.2, 0.8})},
      // A colour that fails to read can still be a point.
      {R"({"r":1,"g":0,"b":0,"a":"x","x":1,"y":2})", ParamValue::point({1, 2})},
      {R"({"x":1})", std::nullopt},
      {R"({"x":1,"y":"2"})", std::nullopt},
      {R"({})", std::nullopt},
      {"null", std::nullopt},
      {"[1,2]", std::nullopt},
      {"1e400", std::nullopt},  // no finite double
  };
  for (const Case& c : cases) {
    // The inner value() needs text that parses as JSON, so even the unsupported rows are
    // well-formed; 1e400 parses as a number and is refused later, when no finite double can hold
    // it.
    auto r = from_json<ParamValue>(parse(c.json).value());
    if (c.expected) {
      // ASSERT ends the test on failure, since the next line dereferences the result.
      ASSERT_TRUE(r) << c.json;
      EXPECT_EQ(*r, *c.expected) << c.json;
    } else {
      ASSERT_FALSE(r) << c.json;
      // The errors of the number, colour and point codecs are dropped in favour of this one text,
      // so {"x":1} does not say that "y" is missing.
      EXPECT_EQ(r.error(), DecodeError::create("Unsupported parameter value")) << c.json;
    }
  }
}

// The written form carries no case tag, so this holds because the JSON forms differ: the text "3"
// keeps its quotes and the number 3 has none.
TEST(ParamValue, WrittenValuesReadBackAsTheSameCase) {
  const ParamValue values[] = {
      ParamValue::number(-0.25),         ParamValue::number(3),       ParamValue::boolean(false),
      ParamValue::string("3"),           ParamValue::string("false"), ParamValue::point({0, 0}),
      ParamValue::color({1, 0.5, 0, 1}),
  };
  for (const ParamValue& v : values) {
    auto back = from_json<ParamValue>(parse(to_compact(to_json(v))).value());
    ASSERT_TRUE(back) << to_compact(to_json(v));
    EXPECT_EQ(*back, v) << to_compact(to_json(v));
  }
  EXPECT_EQ(to_compact(to_json(ParamValue::color({1, 0, 0, 1}))), R"({"a":1,"b":0,"g":0,"r":1})");
}

// Equality needs the same case first and then compares the payloads with their own ==. For doubles
// that makes 0.0 equal to -0.0, and NaN unequal even to itself.
TEST(ParamValue, EqualityNeedsTheSameCase) {
  EXPECT_NE(ParamValue::number(1), ParamValue::string("1"));
  EXPECT_NE(ParamValue::number(1), ParamValue::boolean(true));
  EXPECT_EQ(ParamValue::number(0.0), ParamValue::number(-0.0));
  EXPECT_NE(ParamValue::number(std::nan("")), ParamValue::number(std::nan("")));
  EXPECT_NE(ParamValue::point({1, 0}), ParamValue::color({1, 0, 0, 1}));
}

TEST(Effect, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* result;
  };
  // Written keys come out in alphabetical order, so "mode" precedes "r" although it was read
  // second. An empty id is kept as it is; null counts as absent for "enabled" and "params".
  const Case cases[] = {
      {R"({"id":"fx_1","type":"blur","enabled":false,"params":{"r":4,"mode":"soft"}})",
       R"({"enabled":false,"id":"fx_1","params":{"mode":"soft","r":4},"type":"blur"})"},
      {R"({"id":"","type":"blur","enabled":null,"params":null})",
       R"({"enabled":true,"id":"","params":{},"type":"blur"})"},
      {R"({"id":5,"type":"blur"})", "error: id: expected a string"},
      {R"({"id":"fx_1"})", R"(error: type: no value for key "type")"},
      {R"({"id":"fx_1","type":"blur","enabled":"yes"})", "error: enabled: expected a bool"},
      {R"({"id":"fx_1","type":"blur","params":{"a":1,"b":null}})", "error: params.b: Unsupported parameter value"},
      {R"({"id":"fx_1","type":"blur","params":[]})", "error: params: expected an object"},
      {R"("blur")", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<Effect>(c.json), c.result) << c.json;
}

TEST(Effect, MissingOrNullIdGetsAFreshOne) {
  for (const char* json : {R"({"type":"blur"})", R"({"id":null,"type":"blur"})"}) {
    const Effect first = from_json<Effect>(parse(json).value()).value();
    const Effect second = from_json<Effect>(parse(json).value()).value();
    // Searching from position 0 with rfind can match at the start alone, so this is a prefix test;
    // the length of 11 leaves 8 characters after "fx_".
    EXPECT_EQ(first.id.rfind("fx_", 0), 0u) << first.id;
    EXPECT_EQ(first.id.size(), 11u);
    // Reading the same text twice gives two ids, so an effect stored without one has no stable id
    // until it is written back.
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(first.enabled);
    EXPECT_TRUE(first.params.empty());
  }
}

TEST(Keyframe, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* result;
  };
  // A null "value" is refused by the lookup of the required key, while [] reaches the parameter
  // codec and gets its error. The interpolation words are case-sensitive, and null gives easeInOut
  // just as a missing key does.
  const Case cases[] = {
      {R"({"time":0,"value":1})", R"({"interpolation":"easeInOut","time":0,"value":1})"},
      {R"({"time":1.5,"value":true,"interpolation":"hold"})", R"({"interpolation":"hold","time":1.5,"value":true})"},
      {R"({"time":0.25,"value":{"x":1,"y":2},"interpolation":null})",
       R"({"interpolation":"easeInOut","time":0.25,"value":{"x":1,"y":2}})"},
      {R"({"time":0,"value":1,"interpolation":"EaseIn"})",
       "error: interpolation: cannot initialize Interpolation from invalid String value EaseIn"},
      {R"({"time":0,"value":1,"interpolation":2})", "error: interpolation: expected a string"},
      {R"({"time":0,"value":null})", R"(error: value: null for key "value")"},
      {R"({"time":0,"value":[]})", "error: value: Unsupported parameter value"},
      {R"({"value":1})", R"(error: time: no value for key "time")"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<Keyframe>(c.json), c.result) << c.json;
  // Times land on the 48 kHz grid.
  EXPECT_EQ(from_json<Keyframe>(parse(R"({"time":1.5,"value":1})").value())->time, Time{1'058'400'000});
}

}  // namespace
}  // namespace corvelin
