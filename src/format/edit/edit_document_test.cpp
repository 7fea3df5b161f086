/*
 * Pins how the earlier editor's document is read from JSON text, repaired, and loaded from a
 * package folder. The EditDocument tests feed text through read_document or error_of, which share
 * a fixed id maker so results can be compared as whole values. The EditClip tests separate what
 * reading repairs from what `clamped` repairs later against a segment's length. The store tests
 * run on real files in a temporary package and show which failures fall back to the default
 * document and when a seed scene is used.
 */
#include "format/edit/edit_document.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

constexpr double kDocumentNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDocumentInf = std::numeric_limits<double>::infinity();
const Uuid kFresh = *Uuid::parse("00000000-0000-4000-8000-0000000000BB");
// Hands out the same id on each call, so a record read without an id can be compared with a known
// value.
const UuidMaker kFreshId = [] { return kFresh; };
const Uuid kClipId = *Uuid::parse("11111111-2222-4333-8444-555555555555");

// The text must be well-formed JSON, because the parse result is dereferenced unchecked. Only
// errors from reading the document come back in the result.
Result<EditDocument, DecodeError> read_document(std::string_view text) {
  return EditDocument::from_json(*corvelin::parse(text), kFreshId);
}

// A text that reads successfully gives "no error", so a case that was meant to fail shows up as a
// plain string mismatch instead of asking a good result for its error.
std::string error_of(std::string_view text) {
  auto r = read_document(text);
  return r ? "no error" : r.error().to_string();
}

TEST(EditDocument, EmptyObjectIsTheDefaultDocument) {
  const EditDocument d = read_document("{}").value();
  EXPECT_EQ(d, EditDocument::defaults());
  EXPECT_EQ(d.version, 2);
  EXPECT_EQ(d.camera.center_x, 0.863125);
  EXPECT_EQ(d.camera.center_y, 0.8500000000000001);
  EXPECT_EQ(d.camera.shape, LayoutShape::rounded);
  EXPECT_EQ(d.screen, EditScreenLayer{});
  EXPECT_EQ(d.style, EditStyle::defaults());
  EXPECT_FALSE(d.clips || d.zooms || d.layouts || d.default_layout || d.captions || d.audio || d.take_order);
  // A null under these keys counts the same as the key being absent.
  EXPECT_EQ(read_document(R"({"version":null,"camera":null,"clips":null,"aspect":null})").value(), d);
}

// The key must hold an integer, yet its value is dropped: 7 and -1 both read as version 2, while a
// string or 2.5 fails.
TEST(EditDocument, VersionIsCheckedButAlwaysTwo) {
  EXPECT_EQ(read_document(R"({"version":7})").value().version, 2);
  EXPECT_EQ(read_document(R"({"version":-1})").value().version, 2);
  // `rfind(prefix, 0)` can match only at position 0, so this tests that the message starts with
  // the key path and leaves the wording after it open.
  EXPECT_EQ(error_of(R"({"version":"2"})").rfind("version: ", 0), 0u);
  EXPECT_EQ(error_of(R"({"version":2.5})").rfind("version: ", 0), 0u);
}

// Keys that are not plain integers are dropped without an error, including one too large for 64
// bits, which must not wrap round. Key 3 stays false although "+3" carries true.
TEST(EditDocument, SegmentEnabledKeysReadAsIntegersWithSilentSkips) {
  const EditDocument d = read_document(R"({"segmentEnabled":{"3":false,"+3":true,"x":true,"-1":true,"":true,
                                   " 4":true,"99999999999999999999":true,"1e2":true}})")
                             .value();
  EXPECT_EQ(d.segment_enabled, (std::map<std::int64_t, bool>{{-1, true}, {3, false}}));
  // The value's type is checked even under a key that would be skipped: "x" with a bool vanishes,
  // "x" with 1 fails.
  EXPECT_EQ(error_of(R"({"segmentEnabled":{"x":1}})"), "segmentEnabled.x: expected a bool");
  EXPECT_EQ(error_of(R"({"segmentEnabled":[]})"), "segmentEnabled: expected an object");
}

TEST(EditDocument, PipIsConvertedOnlyWithoutCamera) {
  // Alone, an empty placement is the default corner placement on a 16 by 9 canvas.
  EXPECT_EQ(read_document(R"({"pip":{}})").value().camera, EditCameraLayer::legacy(EditPiPPlacement{}, 16, 9));
  // The expected layer is built by the same conversion, so this checks that corner, height and
  // margin reach it along with the 16 by 9 canvas. The inequality below shows the placement had an
  // effect and did not just leave the default camera.
  const EditDocument top_left =
      read_document(R"({"pip":{"corner":"topLeft","relativeHeight":0.3,"margin":0.05}})").value();
  EXPECT_EQ(top_left.camera, EditCameraLayer::legacy({EditPiPCorner::topLeft, 0.3, 0.05}, 16, 9));
  EXPECT_NE(top_left.camera, EditCameraLayer{});

  // With a camera layer the placement is not even read.
  const EditDocument both = read_document(R"({"camera":{"centerX":0.1},"pip":{"corner":"middle"}})").value();
  // "middle" is an invalid corner, as the next check shows, so a successful read here proves that
  // the placement was passed over.
  EXPECT_EQ(both.camera.center_x, 0.1);
  EXPECT_EQ(error_of(R"({"pip":{"corner":"middle"}})"),
            "pip.corner: cannot initialize EditPiPCorner from invalid String value middle");
  EXPECT_EQ(error_of(R"({"pip":{"margin":"1"}})").rfind("pip.margin: ", 0), 0u);
}

// An unknown word, a word in the wrong case ("Fill") or a value of the wrong type gives `original`
// and `fit` instead of an error, unlike the strict layout records.
TEST(EditDocument, AspectAndReframeAreLenient) {
  struct Case {
    const char* json;
    EditAspect aspect;
    EditReframe reframe;
  };
  const Case cases[] = {
      {R"({"aspect":"portrait9x16","reframe":"fill"})", EditAspect::portrait9x16, EditReframe::fill},
      {R"({"aspect":"square1x1"})", EditAspect::square1x1, EditReframe::fit},
      {R"({"aspect":"wide","reframe":"Fill"})", EditAspect::original, EditReframe::fit},
      {R"({"aspect":4,"reframe":true})", EditAspect::original, EditReframe::fit},
  };
  for (const Case& c : cases) {
    const EditDocument d = read_document(c.json).value();
    EXPECT_EQ(d.aspect, c.aspect) << c.json;
    EXPECT_EQ(d.reframe, c.reframe) << c.json;
  }
}

TEST(EditDocument, ListsKeepAbsentApartFromEmptyAndFailWithElementPaths) {
  // An absent optional does not equal an empty vector, so this fails if "[]" is read as no list at
  // all.
  EXPECT_EQ(read_document(R"({"clips":[]})").value().clips, std::vector<EditClip>{});
  EXPECT_EQ(read_document(R"({"takeOrder":[3,1]})").value().take_order, (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(error_of(R"({"clips":{}})"), "clips: expected an array");
  // The first clip is valid, so the path must name index 1, the element that failed. An error at
  // the root, as for "[]" below, carries no path.
  EXPECT_EQ(error_of(R"({"clips":[{},{"id":"nope"}]})"),
            "clips.[1].id: Attempted to decode UUID from invalid UUID string.");
  EXPECT_EQ(error_of(R"({"zooms":[1]})"), "zooms.[0]: expected an object");
  EXPECT_EQ(error_of(R"({"takeOrder":[1.5]})").rfind("takeOrder.[0]: ", 0), 0u);
  EXPECT_EQ(error_of(R"({"screen":3})"), "screen: expected an object");
  EXPECT_EQ(error_of("[]"), "expected an object");

  // Ids missing from clips, zooms and layout regions come from the id maker.
  const EditDocument d = read_document(R"({"zooms":[{}],"layouts":[{}],"clips":[{}]})").value();
  EXPECT_EQ(d.clips->at(0).id, kFresh);
  EXPECT_EQ(d.zooms->at(0).id, kFresh);
  EXPECT_EQ(d.layouts->at(0).id, kFresh);
}

TEST(EditDocument, DefaultLayoutArrangementIsSanitised) {
  const auto r = read_document(R"({"defaultLayout":{"presetID":"split-r","arrangement":{"overlay":{"source":"camera",
                        "layer":{"centerX":7,"relativeHeight":0.01}}}}})");
  ASSERT_TRUE(r) << r.error().to_string();
  const EditDocument& d = *r;
  ASSERT_TRUE(d.default_layout);
  EXPECT_EQ(d.default_layout->preset_id, EditLayoutPresetID::splitR);
  // Sanitising a second time must change nothing, which shows that the arrangement was already
  // repaired while the document was read. The centre of 7 comes out as 1, the edge of the canvas.
  EXPECT_EQ(d.default_layout->arrangement, d.default_layout->arrangement.sanitized());
  EXPECT_EQ(d.default_layout->arrangement.overlay->layer.center_x, 1);
}

TEST(EditClip, ReadingRepairsTimesAndKeepsOddSpeeds) {
  // Reading lifts the negative start from -2 to 0 but keeps the speed of 0. Fitting to a 3 second
  // segment then cuts the end from 5 to 3 and turns the speed into 1.
  const EditClip c = EditClip::from_json(*corvelin::parse(R"({"start":-2,"end":5,"speed":0})"), kFreshId).value();
  EXPECT_EQ(c, (EditClip{kFresh, 0, 0, 0, 5, 0}));
  const auto clamped = c.clamped(3);
  EXPECT_EQ(clamped, (EditClip{kFresh, 0, 0, 0, 3, 1}));

  const EditClip full = EditClip::from_json(*corvelin::parse(R"({"id":"11111111-2222-4333-8444-555555555555",
      "segmentIndex":4,"recordingIndex":2,"start":1.5,"end":0.5,"speed":-3})"))
                            .value();
  // A start after the end and a negative speed both survive reading; putting the ends in order is
  // left to `clamped`.
  EXPECT_EQ(full, (EditClip{kClipId, 4, 2, 1.5, 0.5, -3}));

  const EditClip negative_zero = EditClip::from_json(*corvelin::parse(R"({"start":-0.0})"), kFreshId).value();
  // -0.0 and 0.0 compare equal, so only the sign bit can show that the lower limit on start left a
  // negative zero as it was.
  EXPECT_TRUE(std::signbit(negative_zero.start));

  // Without an id every read makes a new one.
  EXPECT_NE(from_json<EditClip>(*corvelin::parse("{}")).value().id,
            from_json<EditClip>(*corvelin::parse("{}")).value().id);
}

// Each row gives a clip, a segment duration and the expected fit, or nothing when no usable range
// is left. Ends are put in order and cut to the segment, then a range shorter than 0.15 grows:
// 2..2.05 becomes 2..2.15, while 9.95..10 has no room after it and starts at 9.85. An empty range
// such as 4..4 is rejected, not lengthened. Speeds above 8 become 8, and zero or non-finite ones
// become 1.
TEST(EditClip, ClampedFitsIntoTheSegment) {
  struct Case {
    double start, end, speed, duration;
    std::optional<std::array<double, 3>> fitted;  // start, end, speed
  };
  using F = std::array<double, 3>;
  const Case cases[] = {
      {-2, 5, 0, 3, F{0, 3, 1}},
      {1, 2, 2.5, 10, F{1, 2, 2.5}},
      {1, 2, 12, 10, F{1, 2, 8}},
      {1, 2, kDocumentInf, 10, F{1, 2, 1}},
      {1, 2, kDocumentNaN, 10, F{1, 2, 1}},
      {9.95, 10, 1, 10, F{9.85, 10, 1}},  // lengthened backwards from the end
      {0, 0.05, 1, 0.1, F{0, 0.1, 1}},    // a short segment gives all of itself
      {2, 2.05, 1, 10, F{2, 2.15, 1}},
      {0, 0.15, 1, 10, F{0, 0.15, 1}},  // exactly the minimum is left alone
      {5, 2, 1, 10, F{2, 5, 1}},
      {4, 4, 1, 10, std::nullopt},
      {12, 15, 1, 10, std::nullopt},  // both ends past the segment
      {kDocumentNaN, 5, 1, 10, std::nullopt},
      {0, 5, 1, 0, std::nullopt},
      {0, 5, 1, -1, std::nullopt},
      {0, 5, 1, kDocumentNaN, std::nullopt},
  };
  for (const Case& c : cases) {
    const EditClip clip{kClipId, 3, 1, c.start, c.end, c.speed};
    const auto r = clip.clamped(c.duration);
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " x" << c.speed << " in " << c.duration);
    ASSERT_EQ(r.has_value(), c.fitted.has_value());
    // Both sides are empty here, since the assertion above ends the test when they differ.
    if (!r) continue;
    EXPECT_EQ(r->id, kClipId);
    EXPECT_EQ(r->segment_index, 3);
    EXPECT_EQ(r->recording_index, 1);
    // Lengthening a range adds or subtracts fractions, so the ends are compared with a tolerance
    // for rounding; the speed is expected exactly.
    EXPECT_DOUBLE_EQ(r->start, (*c.fitted)[0]);
    EXPECT_DOUBLE_EQ(r->end, (*c.fitted)[1]);
    EXPECT_EQ(r->speed, (*c.fitted)[2]);
  }
}

// Malformed text and well-formed text of the wrong shape both come back as a failed result.
TEST(EditDocumentCodec, DecodeReturnsParseAndReadErrors) {
  EXPECT_EQ(EditDocumentCodec::decode(R"({"aspect":"portrait4x5"})").value().aspect, EditAspect::portrait4x5);
  EXPECT_FALSE(EditDocumentCodec::decode("{"));
  EXPECT_EQ(EditDocumentCodec::decode(R"({"clips":3})").error().to_string(), "clips: expected an array");
}

// Gives each test its own package folder, named after the process and the test so that runs side
// by side do not share files.
class EditDocumentStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-edit-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything an earlier run with the same process id left behind, so a test that expects
    // no file starts without one.
    fs::remove_all(dir_);
    package_ = dir_ / "Demo.scrivala";
    fs::create_directories(package_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
  // are on disk before the next load.
  void put(std::string_view bytes) const { std::ofstream(package_ / "edit.json", std::ios::binary) << bytes; }

  // A scene whose numbers are out of range or not finite, with flags and a shape set apart from
  // them, so a test can see that repairs touch the numbers and keep the rest.
  static EditScene seed() {
    EditScene s;
    s.style.padding = 5;  // sanitising brings it back to 0.2
    s.camera = EditCameraLayer{.is_visible = false,
                               .shape = LayoutShape::circle,
                               .center_x = 1.4,
                               .center_y = -0.2,
                               .relative_height = 0.01,
                               .is_mirrored = true};
    s.screen = EditScreenLayer{.center_x = -3, .center_y = kDocumentNaN, .scale = 3};
    return s;
  }

  fs::path dir_;
  fs::path package_;
};

TEST_F(EditDocumentStoreTest, LoadFallsBackToTheDefaultDocument) {
  EXPECT_EQ(EditDocumentStore::load(package_), EditDocument::defaults());  // no file
  put("not json");
  EXPECT_EQ(EditDocumentStore::load(package_), EditDocument::defaults());
  put(R"({"clips":"all"})");
  EXPECT_EQ(EditDocumentStore::load(package_), EditDocument::defaults());
  put(R"({"aspect":"square1x1","clips":[]})");
  // The folder "x" does not exist, so opening this path as written would fail; it works only if
  // ".." is folded away first. The square aspect shows that the file was read and not replaced by
  // defaults.
  const EditDocument d = EditDocumentStore::load(dir_ / "x" / ".." / "Demo.scrivala");
  EXPECT_EQ(d.aspect, EditAspect::square1x1);
  EXPECT_EQ(d.clips, std::vector<EditClip>{});
}

TEST_F(EditDocumentStoreTest, OversizeFileIsNeverReadAndCountsAsUndecodable) {
  // Sparse files stand in for huge ones; a file past the cap is refused before it is parsed.
  put(R"({"aspect":"square1x1"})");
  {
    // Trailing spaces are valid JSON whitespace, so a padded file under the cap must still load.
    std::ofstream out(package_ / "edit.json", std::ios::binary | std::ios::app);
    out << std::string(1024, ' ');
  }
  EXPECT_EQ(EditDocumentStore::load(package_).aspect, EditAspect::square1x1);
  fs::resize_file(package_ / "edit.json", EditDocumentStore::file_size_cap + 1);
  EXPECT_EQ(EditDocumentStore::load(package_), EditDocument::defaults());
  // The 64-bit operand keeps the product, 8,589,934,592, from overflowing a 32-bit int.
  fs::resize_file(package_ / "edit.json", std::uintmax_t{8} * 1024 * 1024 * 1024);
  EXPECT_EQ(EditDocumentStore::load(package_), EditDocument::defaults());
}

TEST_F(EditDocumentStoreTest, SeedSceneFramesANewDocumentOnly) {
  // The package has no edit file yet, which is the one state in which the seed is used.
  const EditDocument seeded = EditDocumentStore::load_seed_scene(package_, seed());
  EXPECT_EQ(seeded.style, seed().style.sanitized());
  EXPECT_EQ(seeded.style.padding, 0.2);
  // The centre 1.4, -0.2 is pulled to 1, 0 and the height 0.01 is raised to 0.08, while
  // visibility, shape and mirroring pass through.
  EXPECT_EQ(seeded.camera, (EditCameraLayer{.is_visible = false,
                                            .shape = LayoutShape::circle,
                                            .center_x = 1,
                                            .center_y = 0,
                                            .relative_height = 0.08,
                                            .is_mirrored = true}));
  EXPECT_EQ(seeded.screen, (EditScreenLayer{.center_x = -1, .center_y = 0.5, .scale = 2}));
  EXPECT_EQ(seeded.clips, std::nullopt);

  // Non-finite numbers go back to their defaults, not to the nearest limit: an infinite centre_y
  // gives 0.85 and not 1, and a scale of minus infinity gives 1.
  EditScene odd = seed();
  odd.camera.center_x = kDocumentNaN;
  odd.camera.center_y = kDocumentInf;
  odd.camera.relative_height = kDocumentNaN;
  odd.screen.scale = -kDocumentInf;
  const EditDocument repaired = EditDocumentStore::load_seed_scene(package_, odd);
  EXPECT_EQ(repaired.camera.center_x, 0.863125);
  EXPECT_EQ(repaired.camera.center_y, 0.8500000000000001);
  EXPECT_EQ(repaired.camera.relative_height, 0.24);
  EXPECT_EQ(repaired.screen.scale, 1.0);

  EXPECT_EQ(EditDocumentStore::load_seed_scene(package_, std::nullopt), EditDocument::defaults());

  // A file that exists shuts the seed out even when it cannot be read, so a damaged document opens
  // with plain defaults.
  put("damaged");
  EXPECT_EQ(EditDocumentStore::load_seed_scene(package_, seed()), EditDocument::defaults());
  put(R"({"reframe":"fill"})");
  EXPECT_EQ(EditDocumentStore::load_seed_scene(package_, seed()), EditDocumentStore::load(package_));
  // Shows that the file's own value came through, since the comparison above would also hold if
  // both loads had fallen back to defaults.
  EXPECT_EQ(EditDocumentStore::load_seed_scene(package_, seed()).reframe, EditReframe::fill);
}

}  // namespace
}  // namespace corvelin::format
