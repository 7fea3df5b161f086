/*
 * Checks the scalar codecs at the edges of their ranges, along with the text form of decode errors
 * and member lookup through Obj. Most cases parse JSON text and so exercise numbers held as text;
 * cases that build a Json directly reach the integer and double forms, which take other branches
 * in the readers.
 */
#include "core/json/json_codec.h"

#include <gtest/gtest.h>

#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// The parse result is dereferenced unchecked, so the text passed in must be valid JSON.
Json codec_parsed(std::string_view text) { return *parse(text); }

// A successful read yields a marker instead of an error, so a value accepted by mistake shows up
// as a plain string mismatch.
template <class T>
std::string read_error(std::string_view text) {
  auto r = from_json<T>(codec_parsed(text));
  return r ? std::string("(read)") : r.error().to_string();
}

TEST(ScalarReaders, Integers) {
  EXPECT_EQ(*from_json<std::int32_t>(codec_parsed("-2147483648")), INT32_MIN);
  EXPECT_EQ(*from_json<std::int32_t>(codec_parsed("2147483647")), INT32_MAX);
  EXPECT_EQ(read_error<std::int32_t>("2147483648"), "number does not fit in an integer");
  EXPECT_EQ(*from_json<std::uint32_t>(codec_parsed("4294967295")), UINT32_MAX);
  EXPECT_EQ(read_error<std::uint32_t>("-1"), "number does not fit in an integer");
  EXPECT_EQ(*from_json<std::int64_t>(codec_parsed("1.0")), 1);
  EXPECT_EQ(*from_json<std::int64_t>(codec_parsed("1e3")), 1000);
  EXPECT_EQ(read_error<std::int64_t>("1.5"), "number does not fit in an integer");
  // This is 2^63, one past the signed maximum: the digits do not fit, and the double they round to
  // lies above the 9.2e18 limit.
  EXPECT_EQ(read_error<std::int64_t>("9223372036854775808"), "number does not fit in an integer");
  EXPECT_EQ(read_error<std::int64_t>("true"), "expected an integer");
  EXPECT_EQ(read_error<std::int64_t>("\"5\""), "expected an integer");
  EXPECT_EQ(read_error<JsonSize>("-1"), "number does not fit in an integer");
  EXPECT_EQ(from_json<JsonSize>(codec_parsed("1e3"))->value, 1000u);
}

// Unlike the integer readers above, this one refuses 1e3 and 1.0 as text, because exponents and
// fractions are not exact digits.
TEST(ScalarReaders, UnsignedSixtyFourBitsAreExact) {
  EXPECT_EQ(*from_json<std::uint64_t>(codec_parsed("18446744073709551615")), UINT64_MAX);
  EXPECT_EQ(read_error<std::uint64_t>("18446744073709551616"), "expected a UInt64");
  EXPECT_EQ(read_error<std::uint64_t>("1e3"), "expected a UInt64");
  EXPECT_EQ(read_error<std::uint64_t>("1.0"), "expected a UInt64");
  EXPECT_EQ(read_error<std::uint64_t>("-1"), "expected a UInt64");
  EXPECT_EQ(read_error<std::uint64_t>("\"1\""), "expected an integer");
  // A double made by code has no text, so it is read through as_i64 and passes because it is whole
  // and not negative.
  EXPECT_EQ(*from_json<std::uint64_t>(Json(Num::floating(3.0))), 3u);
  EXPECT_EQ(to_compact(to_json(UINT64_MAX)), "18446744073709551615");
  // The maximum must survive writing, printing, parsing and reading; a detour through a double
  // would round it to 2^64.
  EXPECT_EQ(*from_json<std::uint64_t>(codec_parsed(to_compact(to_json(UINT64_MAX)))), UINT64_MAX);
}

TEST(ScalarReaders, DoublesTextsAndBools) {
  EXPECT_EQ(*from_json<double>(Json(Num::integer(3))), 3.0);
  EXPECT_EQ(read_error<double>("1e400"), "number out of range");
  // Underflow is accepted as zero, whereas the overflow above is an error.
  EXPECT_EQ(*from_json<double>(codec_parsed("1e-400")), 0.0);
  EXPECT_EQ(read_error<double>("\"1\""), "expected a number");
  // NaN differs from itself, so isnan is needed in place of an equality check.
  EXPECT_TRUE(std::isnan(*from_json<double>(Json(std::nan("")))));
  EXPECT_EQ(read_error<bool>("1"), "expected a bool");
  EXPECT_EQ(read_error<std::string>("null"), "expected a string");
  EXPECT_EQ(*from_json<Json>(codec_parsed("[1]")), codec_parsed("[1]"));
}

TEST(DecodeErrorDisplay, PathsAndMessages) {
  EXPECT_EQ(DecodeError::create("m").to_string(), "m");
  // Each call to at puts its step in front of the path, so steps are added from the innermost
  // outwards: [0] first, then a, gives a.[0].
  const DecodeError e = DecodeError::create("expected a bool").at("[0]").at("a");
  EXPECT_EQ(e.to_string(), "a.[0]: expected a bool");
  EXPECT_EQ(DecodeError::create("x").at("b").at("a").path, (std::vector<std::string>{"a", "b"}));
  // A dot inside a key is printed as it is, so this single step looks the same as two steps k and
  // y.
  EXPECT_EQ(DecodeError::create("x").at("k.y").to_string(), "k.y: x");
  EXPECT_EQ(fmt::format("{}", e), "a.[0]: expected a bool");
}

TEST(ObjView, OfRawContains) {
  EXPECT_EQ(Obj::of(codec_parsed("[]")).error().message, "expected an object");
  const Json j = codec_parsed(R"({"n":null})");
  Obj o = *Obj::of(j);
  // A member holding null still counts as present: raw returns a pointer to the null value, not a
  // null pointer. Keys are matched with case, so N is absent.
  EXPECT_TRUE(o.contains("n"));
  ASSERT_NE(o.raw("n"), nullptr);
  EXPECT_TRUE(o.raw("n")->is_null());
  EXPECT_FALSE(o.contains("N"));
}

}  // namespace
}  // namespace corvelin
