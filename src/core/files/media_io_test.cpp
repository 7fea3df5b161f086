/*
 * Exercises the document text form and the CacheJSON round trip with a small result type that has
 * its own codec. The text tests work on JSON values in memory, while the fixture tests write real
 * files into a scratch folder and read them back. Between them they cover nested non-finite
 * numbers, key order, replacement of an older file, damaged input and a failed write.
 */
#include "core/files/media_io.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// A small result type: a word and its levels, as an analysis result would carry.
struct Levels {
  std::string word;
  std::vector<double> values;
  friend bool operator==(const Levels&, const Levels&) = default;
};

}  // namespace

// A template can't be specialized from inside an unnamed namespace nested in its own, so that
// namespace is closed before this and reopened after it.
template <>
struct JsonCodec<Levels> {
  // Stops at the first field that fails and passes its error on; CacheJSON::read turns that error
  // into none.
  static Result<Levels, DecodeError> read(const Json& j) {
    auto o = Obj::of(j);
    if (!o) return unexpected(std::move(o).error());
    auto word = o->req<std::string>("word");
    if (!word) return unexpected(std::move(word).error());
    auto values = o->req<std::vector<double>>("values");
    if (!values) return unexpected(std::move(values).error());
    return Levels{*word, *values};
  }
  // Sets "word" before "values", the reverse of sorted order, which lets the round-trip test see
  // that the text is sorted.
  static Json write(const Levels& v) {
    Object o;
    o.set("word", v.word);
    o.set("values", to_json(v.values));
    return o;
  }
};

namespace {

using media_io::CacheJSON;

class MediaIo : public ::testing::Test {
 protected:
  MediaIo() : home_("media-io"), dir_(home_.root() / "documents") { fs::create_directories(dir_); }
  fs::path put(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  // Must stay declared before dir_: members are initialized in declaration order, and dir_ is
  // built from home_.root().
  ScratchHome home_;
  fs::path dir_;
};

TEST(MediaIoText, NonFiniteNumbersBecomeStringsAtAnyDepth) {
  const double inf = std::numeric_limits<double>::infinity();
  Object inner;
  inner.set("loud", -inf);
  inner.set("peak", std::nan(""));
  inner.set("fine", 1.5);
  Object outer;
  // One infinity sits directly in the array and the inner object one array deeper, so the
  // replacement has to pass through array, array and object to reach "loud" and "peak".
  outer.set("z", Array{Json(inf), Json(Array{Json(inner)})});
  outer.set("a", std::int64_t{3});
  const Json replaced = media_io::non_conforming_as_strings(outer);

  Object want_inner;
  want_inner.set("loud", "-inf");
  want_inner.set("peak", "nan");
  want_inner.set("fine", 1.5);
  Object want;
  want.set("z", Array{Json("inf"), Json(Array{Json(want_inner)})});
  want.set("a", std::int64_t{3});
  EXPECT_EQ(replaced, Json(want));
}

TEST(MediaIoText, PrettySortedEscapesSlashesAndKeepsKeyOrder) {
  Object o;
  o.set("b", "a/b");
  o.set("a", std::int64_t{1});
  // The keys were set as b, then a, and are expected sorted. The C++ literal "a\\/b" stands for
  // the text a\/b.
  EXPECT_EQ(media_io::pretty_sorted(o), "{\n  \"a\" : 1,\n  \"b\" : \"a\\/b\"\n}");
  // Unlike a document, the plain form leaves non-finite numbers alone.
  EXPECT_EQ(media_io::pretty_sorted(Json(Array{Json(std::nan(""))})).find("\"nan\""), std::string::npos);
}

TEST_F(MediaIo, DocumentRoundTripsWithEscapedSlashesAndSilence) {
  const Levels levels{"a/b", {-std::numeric_limits<double>::infinity(), 0.25}};
  const std::string text = CacheJSON<Levels>::encode(levels);
  EXPECT_NE(text.find("\"a\\/b\""), std::string::npos);
  EXPECT_NE(text.find("\"-inf\""), std::string::npos);
  // Sorted keys put "values" ahead of "word", although the codec sets them the other way round.
  EXPECT_LT(text.find("\"values\""), text.find("\"word\""));

  // The old content is longer than the new document, so overwriting in place without truncating
  // would leave a tail behind and fail the comparison below.
  const fs::path path = put("levels.json", "an older, much longer document that the new one must replace entirely");
  ASSERT_TRUE(CacheJSON<Levels>::write(Levels{"a/b", {0.5}}, path));
  EXPECT_EQ(*read_whole_file(path), CacheJSON<Levels>::encode(Levels{"a/b", {0.5}}));
  EXPECT_EQ(CacheJSON<Levels>::read(path), (Levels{"a/b", {0.5}}));
  // Written through a temporary file that is gone afterwards: nothing but the document in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(MediaIo, DamagedDocumentsReadAsNone) {
  // A valid document to start from, so that the cut and the extended variants fail for their
  // damage alone.
  const std::string good = CacheJSON<Levels>::encode(Levels{"w", {1.0}});
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"null", "null"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"text after the value", good + " {}"},
      {"missing field", "{\"word\" : \"w\"}"},
      {"wrong shape", "[1, 2]"},
      {"not UTF-8", "{\"word\" : \"\xff\", \"values\" : []}"},
  };
  // The cases share one file name; opening the stream truncates the file, so nothing of the
  // previous case remains.
  for (const auto& c : cases) EXPECT_EQ(CacheJSON<Levels>::read(put("doc.json", c.bytes)), std::nullopt) << c.name;
  EXPECT_EQ(CacheJSON<Levels>::read(dir_ / "missing.json"), std::nullopt);
  // A path that exists but is a folder must also read as none.
  EXPECT_EQ(CacheJSON<Levels>::read(dir_), std::nullopt);
}

TEST_F(MediaIo, WriteReportsTheSystemError) {
  const auto written = CacheJSON<Levels>::write(Levels{}, dir_ / "no-such-folder" / "doc.json");
  ASSERT_FALSE(written);
  // Both sides are error_code values, so the category has to match as well as the number.
  EXPECT_EQ(written.error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace corvelin
