/*
 * Exercises the cache's promise that a final name stands for a complete render, using small text
 * files in place of sound. Bodies that succeed, fail, write nothing, lose a race or die midway are
 * run against scratch folders, and the folder listing afterwards shows what was left. The listings
 * also cover lock files, so an unexpected leftover of any kind fails a test.
 */
#include "media/sound/renders/render_cache.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "core/hash/sha256.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin::render::render_cache {
namespace {

using testing_support::entries;
using testing_support::ScratchFolder;

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next call looks at it.
void put(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

Result<void, RenderError> write_text(const std::filesystem::path& path, const std::string& text) {
  put(path, text);
  return {};
}

// The expected name is rebuilt from the digest here, because a change in naming would orphan every
// render already cached.
TEST(RenderCache, NamesFilesByTheKeysDigest) {
  const std::filesystem::path file = file_for("/caches/pitch", "v1|/a.wav|0.0|0");
  EXPECT_EQ(file, std::filesystem::path("/caches/pitch") / (sha256_hex("v1|/a.wav|0.0|0").substr(0, 32) + ".caf"));
}

TEST(RenderCache, RenamesOnlyACompleteRenderAndFindsItAgain) {
  ScratchFolder scratch("render-cache");
  // Neither folder level exists yet, so this also checks that missing parents are created before
  // the body runs.
  const std::filesystem::path folder = scratch / "nested/voice-chain";
  int bodies = 0;
  const Body body = [&](const std::filesystem::path& temporary) {
    ++bodies;
    EXPECT_EQ(temporary.parent_path(), folder);
    // While the body writes, nothing is under the final name.
    EXPECT_FALSE(std::filesystem::exists(file_for(folder, "key")));
    return write_text(temporary, "render");
  };
  auto made = find_or_write(folder, "key", body);
  ASSERT_TRUE(made) << made.error().text();
  EXPECT_EQ(*made, file_for(folder, "key"));
  // The render is the sole entry: the temporary was renamed, not copied, and no lock stays behind.
  EXPECT_EQ(entries(folder), std::vector<std::string>{made->filename()});
  auto again = find_or_write(folder, "key", body);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *made);
  // The second call was answered from the file on disk without running its body.
  EXPECT_EQ(bodies, 1);
}

TEST(RenderCache, AFailedRenderLeavesNothingBehind) {
  ScratchFolder scratch("render-cache-fail");
  // The body writes part of its file before it fails, so there is something to clean up.
  auto failed = find_or_write(scratch.path(), "key", [](const std::filesystem::path& temporary) {
    std::ofstream(temporary) << "half";
    return Result<void, RenderError>(unexpected(RenderError::other("Couldn't read a.wav.")));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "Couldn't read a.wav.");
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{});

  // A render that is gone before it could be flushed to disk never gets the final name.
  auto vanished =
      find_or_write(scratch.path(), "key", [](const std::filesystem::path&) { return Result<void, RenderError>{}; });
  // The body reported success without creating its file, so the failure comes from the commit and
  // carries the system's text.
  ASSERT_FALSE(vanished);
  EXPECT_EQ(vanished.error().text(), std::make_error_code(std::errc::no_such_file_or_directory).message());
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{});

  // A folder that cannot be made reports the system's text.
  put(scratch / "file", "x");
  // A regular file stands where a parent folder is needed, so creating the folder fails and the
  // body is never reached.
  auto blocked =
      find_or_write(scratch / "file" / "sub", "key", [](const auto&) { return Result<void, RenderError>{}; });
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().text(), std::make_error_code(std::errc::not_a_directory).message());
}

TEST(RenderCache, ARenderThatAppearedMeanwhileWins) {
  ScratchFolder scratch("render-cache-race");
  const std::filesystem::path target = file_for(scratch.path(), "key");
  // The body itself puts a file under the final name, playing another renderer that finished
  // first. The check before the body has already passed by then, so the one after it has to
  // notice.
  auto made = write(target, [&](const std::filesystem::path& temporary) {
    put(target, "first");
    return write_text(temporary, "second");
  });
  ASSERT_TRUE(made);
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  // The earlier file is kept because a caller may already be using it under that name.
  EXPECT_EQ(kept, "first");
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{target.filename()});
}

// A render killed half-way leaves its temporary; the next render into the folder sweeps it.
TEST(RenderCache, AKilledRenderLeavesNothingAfterTheNextStart) {
  ScratchFolder scratch("render-cache-killed");
  // The death test runs this block in a child process, so the kill ends the child alone and gives
  // no destructor a chance to remove the temporary. The scratch folder belongs to the parent and
  // survives.
  EXPECT_EXIT(
      {
        (void)find_or_write(scratch.path(), "key", [](const std::filesystem::path& temporary) {
          put(temporary, "half a render");
          std::raise(SIGKILL);
          return Result<void, RenderError>{};
        });
      },
      ::testing::KilledBySignal(SIGKILL), "");
  ASSERT_EQ(entries(scratch.path()).size(), 2u) << "the killed render's temporary and its lock";
  // A different key is used on purpose: the sweep covers the leftovers of other renders in the
  // folder, not just those of the same file.
  auto made = find_or_write(scratch.path(), "other key",
                            [](const std::filesystem::path& temporary) { return write_text(temporary, "render"); });
  ASSERT_TRUE(made);
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{made->filename()});
}

TEST(RenderCache, TwoThreadsRenderingOneKeyEndWithOneFile) {
  ScratchFolder scratch("render-cache-threads");
  // Each thread writes its own element, so the results need no lock; a failed render leaves an
  // empty path, which the comparisons below would catch.
  std::vector<std::filesystem::path> got(2);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 2; ++i)
    threads.emplace_back([&, i] {
      auto made = find_or_write(scratch.path(), "shared key", [](const std::filesystem::path& temporary) {
        return write_text(temporary, std::string(100'000, 'x'));
      });
      if (made) got[i] = *made;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(got[0], file_for(scratch.path(), "shared key"));
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{got[0].filename()});
  // The full size shows that neither thread's writing cut short or mixed into the other's.
  EXPECT_EQ(std::filesystem::file_size(got[0]), 100'000u);
}

}  // namespace
}  // namespace corvelin::render::render_cache
