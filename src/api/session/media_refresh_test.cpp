/*
 * Checks the refresh rules without a session, using hand-built scans and projects. Commands are
 * flattened into one line of text, so a table row can state its whole expected outcome, and
 * retrying_stale is driven by lambdas that fail on purpose. Most of the table starts from the same
 * ten-second med_a with one clip playing it.
 */
#include "api/session/media_refresh.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::project_session {
namespace {

using namespace test_timeline;

// The role is fixed, so two items made here differ only in the arguments given, and a patch
// between them should name nothing else.
MediaItem take(std::string id, std::string path, double seconds, MediaKind kind = MediaKind::video) {
  MediaItem item = MediaItem::with_id(std::move(id), std::move(path), kind, MediaRole::screen);
  item.duration = sec(seconds);
  return item;
}

// What the commands do, as "add med_b; update med_a duration; held a.mov".
std::string summary(const RefreshCommands& built) {
  std::string out;
  const auto add = [&](std::string part) { out += (out.empty() ? "" : "; ") + part; };
  for (const EditCommand& command : built.commands) {
    if (const auto* a = std::get_if<AddMediaArgs>(&command.value)) add("add " + a->item.id);
    if (const auto* u = std::get_if<UpdateMediaArgs>(&command.value)) {
      std::string keys;
      // Listing the patch's keys makes an unexpected extra field fail the comparison, not only a
      // missing one.
      for (const auto& member : *u->patch.as_object()) keys += " " + member.key;
      add("update " + u->mediaID + keys);
    }
  }
  // Held paths come after all commands, whatever their place in the scan.
  for (const std::string& path : built.held_back) add("held " + path);
  return out.empty() ? "nothing" : out;
}

TEST(MediaRefresh, BuildsCommandsAndHoldsBackShortenedFiles) {
  const auto folder = project_folder::ProjectFolder::create("/proj");
  Project before = Project::create("P");
  before.media = {take("med_a", "a.mov", 10)};
  // Kept without tracks for the row where no clip limits the new length.
  const Project plain = before;
  Project playing = before;
  playing.videoTracks = {video("v1", "Screen", RippleMode::cut, {media_clip("c1", 0, 8, "med_a")})};
  // Changes its own copy, so one row's clip settings don't leak into the next.
  const auto with_clip = [&](std::function<void(Clip&)> change) {
    Project p = playing;
    change(p.videoTracks[0].clips[0]);
    return p;
  };

  struct Case {
    const char* name;
    std::vector<MediaItem> scanned;
    Project current;
    const char* expected;
  };
  // The clip needs 8 s of media. A 5 s file is held back, while at 7.99 s the missing 0.01 s is
  // less than a frame and passes. A source start of 2 s moves the clip's reach to 10 s and double
  // speed moves it to 16 s, so 9 s is too short for both. Looping, edge-holding and frozen clips
  // accept 5 s, as do images. The row with med_x resolves to the path med_a already has, so
  // nothing is added.
  const std::vector<Case> cases = {
      {"unchanged", {take("med_a", "a.mov", 10)}, playing, "nothing"},
      {"new file", {take("med_a", "a.mov", 10), take("med_b", "b.mov", 3)}, playing, "add med_b"},
      {"known path under another id", {take("med_x", "/proj/a.mov", 10)}, playing, "nothing"},
      {"longer file patches only its length", {take("med_a", "a.mov", 12)}, playing, "update med_a duration"},
      {"shorter than a clip", {take("med_a", "a.mov", 5)}, playing, "held a.mov"},
      {"shorter by less than a frame", {take("med_a", "a.mov", 7.99)}, playing, "update med_a duration"},
      {"shorter with source start",
       {take("med_a", "a.mov", 9)},
       with_clip([](Clip& c) { c.sourceStart = sec(2); }),
       "held a.mov"},
      {"looping clip", {take("med_a", "a.mov", 5)}, with_clip([](Clip& c) { c.loop = true; }), "update med_a duration"},
      {"edge-holding clip",
       {take("med_a", "a.mov", 5)},
       with_clip([](Clip& c) { c.holdEdges = true; }),
       "update med_a duration"},
      {"freeze frame",
       {take("med_a", "a.mov", 5)},
       with_clip([](Clip& c) { c.freezeFrame = true; }),
       "update med_a duration"},
      {"faster clip reaches further",
       {take("med_a", "a.mov", 9)},
       with_clip([](Clip& c) { c.speed = 2; }),
       "held a.mov"},
      {"image", {take("med_a", "a.mov", 5, MediaKind::image)}, playing, "update med_a duration kind"},
      {"no clips", {take("med_a", "a.mov", 5)}, plain, "update med_a duration"},
      {"removed since the scan", {take("med_a", "a.mov", 12)}, Project::create("P"), "nothing"},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining rows run after a failure, and the name tells which row it was.
    EXPECT_EQ(summary(refresh_commands_holding_back(c.scanned, before, c.current, folder)), c.expected) << c.name;
  }
}

TEST(MediaRefresh, ZeroFrameRateGivesNoSlack) {
  const auto folder = project_folder::ProjectFolder::create("/proj");
  Project before = Project::create("P");
  before.media = {take("med_a", "a.mov", 10)};
  Project current = before;
  current.settings.frameRate = FrameRate{0, 1};
  current.videoTracks = {video("v1", "Screen", RippleMode::cut, {media_clip("c1", 0, 8, "med_a")})};
  // The same 7.99 s passes in the table above; here a frame has no length, so being 0.01 s short
  // is enough to hold the file back.
  const std::vector<MediaItem> scanned = {take("med_a", "a.mov", 7.99)};
  EXPECT_EQ(summary(refresh_commands_holding_back(scanned, before, current, folder)), "held a.mov");
}

TEST(MediaRefresh, RetriesOnlyStaleCommits) {
  int calls = 0;
  const auto stale_then_ok = retrying_stale([&]() -> Result<int, EditError> {
    // Calls one and two are stale and the third succeeds, so a value of 3 shows that the loop went
    // on and then stopped.
    if (++calls < 3) return unexpected(EditError::changed(1, 2));
    return calls;
  });
  EXPECT_EQ(stale_then_ok.value_or(0), 3);

  calls = 0;
  const auto always_stale = retrying_stale([&]() -> Result<int, EditError> {
    ++calls;
    return unexpected(EditError::changed(1, 2));
  });
  EXPECT_FALSE(always_stale.has_value());
  // The limit counts every attempt, the first included, and the last stale error is what comes
  // back.
  EXPECT_EQ(calls, refresh_attempts);

  calls = 0;
  const auto refused = retrying_stale([&]() -> Result<int, EditError> {
    ++calls;
    // An error other than Changed would not be cured by a newer project, so one call must be the
    // end of it.
    return unexpected(EditError::invalid("no"));
  });
  EXPECT_FALSE(refused.has_value());
  EXPECT_EQ(calls, 1);
}

TEST(MediaRefresh, HeldBackLine) {
  // The text carries its own newline because the caller writes it with fputs, which adds none.
  EXPECT_EQ(held_back_line("a.mov"),
            "corvelin-api: a.mov is now shorter than clips on it reach; its new length waits until they're trimmed\n");
}

}  // namespace
}  // namespace corvelin::project_session
