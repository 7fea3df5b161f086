#include "media/io/probe/take_pairing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/project_folder.h"
#include "core/json/parse.h"
#include "core/testing/checkout.h"
#include "media/io/testing/still_test_support.h"

namespace corvelin::av {
namespace {

using platform::testing::ScratchFolder;

constexpr std::int64_t kFlicks = Time::per_second;

MediaItem video(const std::string& path, MediaKind kind = MediaKind::video) {
  return MediaItem::with_id("med_" + path, path, kind, MediaRole::other);
}

MediaProbe dated(double seconds) {
  MediaProbe probe;
  probe.created = Date{seconds};
  return probe;
}

struct Pairing {
  ScratchFolder folder{"take-pairing"};
  std::vector<MediaItem> items = {video("recordings/Take 1-camera.mov"), video("recordings/Take 1-screen.mov")};
  std::vector<MediaProbe> probed;

  void sidecar(const std::string& text) {
    std::filesystem::create_directories(folder / "recordings");
    platform::testing::write_file(folder / "recordings" / "Take 1.take.json", {text.begin(), text.end()});
  }
  std::vector<std::string> pair() {
    return take_pairing::pair(items, probed, project_folder::ProjectFolder::create(folder.path()));
  }
  std::vector<std::int64_t> offsets() const {
    std::vector<std::int64_t> out;
    for (const MediaItem& item : items) out.push_back(item.takeOffset ? item.takeOffset->flicks : -1);
    return out;
  }
};

TEST(TakePairing, TakeNames) {
  struct Case {
    const char* path;
    std::optional<TakeName> name;
  };
  const std::vector<Case> cases = {
      {"recordings/Take 1-camera.mov", TakeName{"recordings", "Take 1", "camera"}},
      {"Take 1-Screen.MOV", TakeName{"", "Take 1", "screen"}},
      {"/a/b/x-CAMERA.mp4", TakeName{"/a/b", "x", "camera"}},
      {"a/-camera.mov", std::nullopt},
      {"take-cameras.mov", std::nullopt},
      {"take-camera-screen.mov", TakeName{"", "take-camera", "screen"}},
      {"take.mov", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(take_pairing::take_name_for_path(c.path), c.name) << c.path;
}

TEST(TakePairing, OffsetsFromTheSidecar) {
  struct Case {
    const char* name;
    std::string sidecar;
    std::vector<std::int64_t> offsets;  // camera, screen
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"by role",
       R"({"version":1,"files":[{"role":"camera","startHostTime":100.25},{"role":"screen","startHostTime":100.0}]})",
       {kFlicks / 4, 0},
       {}},
      {"by file name, letter case ignored",
       R"({"version":7,"files":[{"role":"a","file":"TAKE 1-SCREEN.mov","startHostTime":4.5},
          {"role":"b","file":"Take 1-Camera.MOV","startHostTime":5}],"extra":true})",
       {kFlicks / 2, 0},
       {}},
      {"no entry matches",
       R"({"version":1,"files":[{"role":"mic","file":null,"startHostTime":1}]})",
       {0, 0},
       {"Take recordings/Take 1: Take 1.take.json doesn't list these files, so they start together."}},
      {"an offset too large",
       R"({"version":1,"files":[{"role":"camera","startHostTime":31},{"role":"screen","startHostTime":0}]})",
       {0, 0},
       {"Take recordings/Take 1: Take 1-camera.mov would start 31.00 s into the take, which can't be right, so it "
        "starts with the take."}},
      // Without "version" (or with any entry mistyped) the creation dates count, without a word of the sidecar.
      {"not a sidecar",
       R"({"files":[{"role":"camera","startHostTime":100.25},{"role":"screen","startHostTime":100.0}]})",
       {0, 3 * kFlicks},
       {}},
      {"a mistyped entry",
       R"({"version":1,"files":[{"role":"camera","startHostTime":100.25},{"role":"screen","startHostTime":"1"}]})",
       {0, 3 * kFlicks},
       {}},
      {"not JSON", "\xff\xfe{", {0, 3 * kFlicks}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairing pairing;
    pairing.sidecar(c.sidecar);
    pairing.probed = {dated(1000), dated(1003)};
    EXPECT_EQ(pairing.pair(), c.notes);
    EXPECT_EQ(pairing.offsets(), c.offsets);
    ASSERT_TRUE(pairing.items[0].takeID);
    EXPECT_TRUE(pairing.items[0].takeID->starts_with("take_"));
    EXPECT_EQ(pairing.items[0].takeID, pairing.items[1].takeID);
  }
}

TEST(TakePairing, OffsetsFromCreationDates) {
  struct Case {
    const char* name;
    std::vector<MediaProbe> probed;
    std::vector<std::int64_t> offsets;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"whole seconds a second apart", {dated(43'200), dated(43'201)}, {0, 0}, {}},
      {"fractions", {dated(43'200.4), dated(43'200)}, {kFlicks * 2 / 5, 0}, {}},
      {"whole seconds five apart", {dated(43'200), dated(43'205)}, {0, 5 * kFlicks}, {}},
      {"one missing",
       {dated(43'200)},
       {0, 0},
       {"Take recordings/Take 1: no creation dates, so its files start together."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairing pairing;
    pairing.probed = c.probed;
    EXPECT_EQ(pairing.pair(), c.notes);
    EXPECT_EQ(pairing.offsets(), c.offsets);
  }
}

TEST(TakePairing, Clamp) {
  struct Case {
    double offset;
    std::optional<Time> duration;
    double result;
    bool note;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {2.5, std::nullopt, 2.5, false},
      {30, std::nullopt, 30, false},
      {30.5, std::nullopt, 0, true},
      {-0.5, std::nullopt, 0, true},
      {nan, std::nullopt, 0, true},
      {2, Time::from_seconds(2), 0, true},
      {1.5, Time::from_seconds(2), 1.5, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    EXPECT_EQ(take_pairing::clamp(c.duration, "a/T-camera.mov", "a/T", notes, c.offset, 30), c.result) << c.offset;
    EXPECT_EQ(notes.size(), c.note ? 1u : 0u) << c.offset;
  }
  std::vector<std::string> notes;
  take_pairing::clamp(std::nullopt, "a/T-camera.mov", "a/T", notes, -0.5, 30);
  EXPECT_EQ(notes, (std::vector<std::string>{"Take a/T: T-camera.mov would start -0.50 s into the take, which can't be "
                                             "right, so it starts with the take."}));
}

TEST(TakePairing, GroupsAndTakeIds) {
  Pairing pairing;
  pairing.items = {
      video("a/Take 3-camera.mov"),
      video("b/Take 3-camera.mov"),  // two folders: two lone files
      video("c/Take 4-Camera.mov"),
      video("c/take 4-screen.mov"),  // one group
      video("c/Take 5-camera.wav", MediaKind::audio),
      video("c/Take 5-screen.png", MediaKind::image),  // never paired
      video("d/Take 6-camera.mov"),
      video("d/Take 6-screen.mov"),
  };
  pairing.items[0].takeID = "take_old", pairing.items[0].takeOffset = Time{5};
  pairing.items[4].takeID = "take_sound";
  pairing.items[6].takeID = "take_first", pairing.items[7].takeID = "take_second";
  pairing.probed = {dated(0), dated(0), dated(0), dated(0), dated(0), dated(0), dated(0), dated(0)};
  EXPECT_TRUE(pairing.pair().empty());
  EXPECT_FALSE(pairing.items[0].takeID);
  EXPECT_FALSE(pairing.items[0].takeOffset);
  EXPECT_FALSE(pairing.items[1].takeID);
  ASSERT_TRUE(pairing.items[2].takeID);
  EXPECT_EQ(pairing.items[2].takeID, pairing.items[3].takeID);
  EXPECT_EQ(pairing.items[4].takeID, "take_sound");
  EXPECT_FALSE(pairing.items[5].takeID);
  EXPECT_EQ(pairing.items[6].takeID, "take_first");
  EXPECT_EQ(pairing.items[7].takeID, "take_first");
}

TEST(TakePairing, CreationDatesFromTheFiles) {
  // Without probes the dates come from the movies themselves; these two fixtures have none.
  Pairing pairing;
  std::filesystem::create_directories(pairing.folder / "recordings");
  for (const char* name : {"Take 1-camera.mov", "Take 1-screen.mov"})
    std::filesystem::copy_file(checkout::testdata().string() + "/media/frame_index_h264.mp4",
                               pairing.folder / "recordings" / name);
  EXPECT_EQ(pairing.pair(),
            (std::vector<std::string>{"Take recordings/Take 1: no creation dates, so its files start together."}));
}

TEST(TakeSidecarFile, FromJson) {
  const auto read = [](const char* text) { return TakeSidecarFile::from_json(*parse_bytes(text)); };
  EXPECT_EQ(*read(R"({"role":"camera","startHostTime":1,"other":[]})"), (TakeSidecarFile{"camera", std::nullopt, 1}));
  EXPECT_EQ(*read(R"({"role":"camera","file":"a.mov","startHostTime":1})"), (TakeSidecarFile{"camera", "a.mov", 1}));
  EXPECT_FALSE(read(R"({"role":"camera"})"));
  EXPECT_FALSE(read(R"({"role":3,"startHostTime":1})"));
  EXPECT_FALSE(read(R"({"role":"camera","file":3,"startHostTime":1})"));
  EXPECT_FALSE(read("[]"));
}

}  // namespace
}  // namespace corvelin::av
