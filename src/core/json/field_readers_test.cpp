/*
 * Checks how JSON fields, lists, maps and enumeration words are read and written, mostly by exact
 * error text. Shade and Point2 are small sample types with codecs like those of real ones. Reading
 * goes from parsed() through Obj or from_json, and each level that passes an error on puts its own
 * key or index in front of the path. Writing goes through ObjOut or to_json, and to_compact gives
 * the text to compare.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/containers.h"
#include "core/json/enum_words.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {

// Declared outside the unnamed namespace along with its table, since a specialization of a
// corvelin template can't be placed in there.
enum class Shade { light, dark, ratio16x9 };
template <>
struct EnumWords<Shade> {
  static constexpr std::string_view type_name = "Shade";
  // Words are matched exactly, so "Dark" doesn't read as dark. "16:9" shows that a word needn't be
  // a valid C++ name.
  static constexpr std::array words = {EnumWord<Shade>{Shade::light, "light"}, EnumWord<Shade>{Shade::dark, "dark"},
                                       EnumWord<Shade>{Shade::ratio16x9, "16:9"}};
};

struct Point2 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point2&, const Point2&) = default;
};
template <>
struct JsonCodec<Point2> {
  // Each TRY returns at the first failure: a value that isn't an object fails before any field is
  // read, and x is reported before y.
  static Result<Point2, DecodeError> read(const Json& j) {
    Obj o = TRY(Obj::of(j));
    Point2 p;
    p.x = TRY(o.req<double>("x"));
    p.y = TRY(o.req<double>("y"));
    return p;
  }
  static Json write(const Point2& p) { return Json::from(ObjOut().put("x", p.x).put("y", p.y)); }
};

namespace {

// Dereferences the result unchecked, so the text must be valid JSON.
Json parsed(std::string_view text) { return *parse(text); }

std::string error_text(const DecodeError& e) { return e.to_string(); }

// The readers differ in what they do with a missing key or null: req fails, opt gives nullopt and
// get_or the default. A value of the wrong kind is an error for all three, and only lenient turns
// it into nullopt.
TEST(FieldReaders, MissingNullWrongKindAndGood) {
  const Json j = parsed(R"({"n":null,"s":"x","i":5,"bad":"5"})");
  Obj o = *Obj::of(j);

  EXPECT_EQ(error_text(o.req<std::string>("m").error()), "m: no value for key \"m\"");
  EXPECT_EQ(error_text(o.req<std::string>("n").error()), "n: null for key \"n\"");
  EXPECT_EQ(error_text(o.req<std::int64_t>("bad").error()), "bad: expected an integer");
  EXPECT_EQ(*o.req<std::string>("s"), "x");

  // The star unwraps the result, which succeeded; the optional inside it is what is empty.
  EXPECT_EQ(*o.opt<std::string>("m"), std::nullopt);
  EXPECT_EQ(*o.opt<std::string>("n"), std::nullopt);
  EXPECT_EQ(error_text(o.opt<std::int64_t>("bad").error()), "bad: expected an integer");
  EXPECT_EQ(*o.opt<std::int64_t>("i"), 5);

  EXPECT_EQ(*o.get_or<std::int64_t>("m", 7), 7);
  EXPECT_EQ(*o.get_or<std::int64_t>("n", 7), 7);
  EXPECT_EQ(*o.get_or<std::int64_t>("i", 7), 5);
  EXPECT_EQ(error_text(o.get_or<std::int64_t>("bad", 7).error()), "bad: expected an integer");

  EXPECT_EQ(o.lenient<std::int64_t>("bad"), std::nullopt);
  EXPECT_EQ(o.lenient<std::int64_t>("n"), std::nullopt);
  EXPECT_EQ(o.lenient<std::int64_t>("i"), 5);
}

TEST(FieldReaders, DefaultMakerRunsOnlyWhenUsed) {
  const Json j = parsed(R"({"a":"given","bad":1})");
  Obj o = *Obj::of(j);
  int calls = 0;
  auto maker = [&] {
    ++calls;
    return std::string("made");
  };
  EXPECT_EQ(*o.get_or<std::string>("a", maker), "given");
  // The key is there with the wrong kind, so the read fails and the default isn't made.
  EXPECT_FALSE(o.get_or<std::string>("bad", maker));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(*o.get_or<std::string>("missing", maker), "made");
  EXPECT_EQ(calls, 1);
}

TEST(FieldReaders, NestedPaths) {
  // The first two points are good and the third has a bad y. The path grows from the inside out:
  // y, then [2], then a.
  const Json j = parsed(R"({"a":[{"x":1,"y":2},{"x":1,"y":2},{"x":1,"y":true}]})");
  Obj o = *Obj::of(j);
  EXPECT_EQ(error_text(o.req<std::vector<Point2>>("a").error()), "a.[2].y: expected a number");
  // A list field fails whole under lenient: no partial list.
  EXPECT_EQ(o.lenient<std::vector<Point2>>("a"), std::nullopt);
}

TEST(ListReader, Failures) {
  struct Case {
    std::string json;
    std::string error;
  };
  // null is not taken for an empty list. The third row has two bad elements and reports the first,
  // [1].
  const Case cases[] = {
      {"null", "expected an array"},
      {"{}", "expected an array"},
      {R"([1.5, "x", true])", "[1]: expected a number"},
      {R"([0,0,0,0,0,0,0,0,0,0,0,"x"])", "[11]: expected a number"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(from_json<std::vector<double>>(parsed(c.json)).error()), c.error);
  // Each list adds its own index, the outer one in front.
  EXPECT_EQ(error_text(from_json<std::vector<std::vector<std::int64_t>>>(parsed(R"([[1],[2,"x"]])")).error()),
            "[1].[1]: expected an integer");
  EXPECT_EQ(error_text(from_json<std::vector<Point2>>(parsed(R"([{"x":1,"y":1},7])")).error()),
            "[1]: expected an object");
  EXPECT_EQ(error_text(from_json<std::vector<Point2>>(parsed(R"([{"y":1}])")).error()),
            "[0].x: no value for key \"x\"");
  EXPECT_TRUE(from_json<std::vector<double>>(parsed("[]"))->empty());
  // Elements read as Json may be of any kind, null included.
  EXPECT_EQ(from_json<std::vector<Json>>(parsed(R"([null,{"a":1},[2]])"))->size(), 3u);
}

TEST(MapReader, FailuresInKeyOrder) {
  EXPECT_EQ(error_text(from_json<std::map<std::string, double>>(parsed("[]")).error()), "expected an object");
  EXPECT_EQ(error_text(from_json<std::map<std::string, double>>(parsed(R"({"b":1,"a":"x"})")).error()),
            "a: expected a number");
  // Both members are bad. The error names a although b comes first in the text, because members
  // are read in key order.
  EXPECT_EQ(error_text(from_json<std::map<std::string, double>>(parsed(R"({"b":"y","a":"x"})")).error()),
            "a: expected a number");
  using DoubleMap = std::map<std::string, double>;
  // An empty key is still a step, so the path has one entry and isn't empty.
  EXPECT_EQ(from_json<DoubleMap>(parsed(R"({"":true})")).error().path, std::vector<std::string>{""});
  EXPECT_EQ(
      error_text(
          from_json<std::map<std::string, std::map<std::string, std::string>>>(parsed(R"({"a":{"b":5}})")).error()),
      "a.b: expected a string");
  // The last of two equal keys counts, so the "x" before it is never read as a number.
  auto m = *from_json<std::map<std::string, double>>(parsed(R"({"a":"x","a":2})"));
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m["a"], 2.0);
  // Keys are ordered by their bytes: Z (0x5A), a (0x61), then 0xC3.
  auto keys = *from_json<std::map<std::string, bool>>(parsed("{\"\xC3\xA9\":true,\"alpha\":true,\"Zed\":false}"));
  std::vector<std::string> order;
  for (auto& [k, v] : keys) order.push_back(k);
  EXPECT_EQ(order, (std::vector<std::string>{"Zed", "alpha", "\xC3\xA9"}));
}

TEST(ObjectWriter, KeyOrderRepeatsAndOptionals) {
  ObjOut out;
  // Added out of order to show that the object sorts its keys: the empty one first, and "a" before
  // the longer "ab".
  out.put("b", 1).put("a", 2).put("B", 3).put("ab", 4).put("\xC3\xA9", 5).put("", 6);
  EXPECT_EQ(to_compact(Json::from(std::move(out))), "{\"\":6,\"B\":3,\"a\":2,\"ab\":4,\"b\":1,\"\xC3\xA9\":5}");

  ObjOut repeated;
  // The second put replaces the 1, and an empty optional leaves the 2 in place rather than
  // removing it.
  repeated.put("k", 1).put("k", 2).put_opt("k", std::optional<int>());
  EXPECT_EQ(to_compact(Json::from(std::move(repeated))), R"({"k":2})");

  // Only an optional without a value is left out; an empty string, list or map and an explicit
  // null are all written.
  const Json opts = Json::from(ObjOut()
                                   .put_opt("none", std::optional<std::string>())
                                   .put_opt("empty", std::optional<std::string>(""))
                                   .put_opt("list", std::optional<std::vector<int>>(std::vector<int>{}))
                                   .put("map", std::map<std::string, double>{})
                                   .put_json("null", Json()));
  EXPECT_EQ(to_compact(opts), R"({"empty":"","list":[],"map":{},"null":null})");
  EXPECT_EQ(to_compact(Json::from(ObjOut())), "{}");
  // UINT64_MAX doesn't fit a signed 64-bit integer, and a double would lose its last digits, so it
  // must be kept unsigned.
  EXPECT_EQ(to_compact(Json::from(ObjOut().put("u", UINT64_MAX).put("t", std::string_view("v")).put("c", "lit"))),
            R"({"c":"lit","t":"v","u":18446744073709551615})");
}

TEST(ContainerWriters, ListsAndMaps) {
  EXPECT_EQ(to_compact(to_json(std::vector<std::vector<std::int64_t>>{{}})), "[[]]");
  EXPECT_EQ(to_compact(to_json(std::vector<Point2>{{1, 2}, {1, 2}})), R"([{"x":1,"y":2},{"x":1,"y":2}])");
  const std::map<std::string, std::vector<bool>> flags{{"b", {true, false}}, {"B", {}}, {"a", {false}}};
  EXPECT_EQ(to_compact(to_json(flags)), R"({"B":[],"a":[false],"b":[true,false]})");
  // JSON text has no way to write NaN, so this looks at the stored number instead of the output.
  const std::map<std::string, double> with_nan{{"n", std::nan("")}};
  const Json j = to_json(with_nan);
  ASSERT_TRUE(j.as_object()->find("n"));
  EXPECT_TRUE(std::isnan(*j.as_object()->find("n")->as_num()->as_double_form()));
}

TEST(EnumWordsCodec, ReadsWritesAndFails) {
  EXPECT_EQ(*from_json<Shade>(Json("16:9")), Shade::ratio16x9);
  EXPECT_EQ(to_compact(to_json(Shade::dark)), "\"dark\"");
  EXPECT_EQ(error_text(from_json<Shade>(Json("Dark")).error()),
            "cannot initialize Shade from invalid String value Dark");
  EXPECT_EQ(error_text(from_json<Shade>(Json(1)).error()), "expected a string");
  EXPECT_EQ(from_word<Shade>("light"), Shade::light);
  EXPECT_EQ(from_word<Shade>("nope"), std::nullopt);
  // The same error as from the codec alone, now with the field's key in front.
  const Json j = parsed(R"({"s":"x"})");
  EXPECT_EQ(error_text(Obj::of(j)->req<Shade>("s").error()), "s: cannot initialize Shade from invalid String value x");
}

}  // namespace
}  // namespace corvelin
