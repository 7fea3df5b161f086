/*
 * Runs the cache against a scripted local HTTP server and scratch folders. The fetch tests go
 * through a real transport with privacy switches of their own, while the naming and trimming tests
 * pass no transport because they never download. Ages are set by rewriting modification times, so
 * no test has to sleep.
 */
#include "assets/preview_cache/preview_cache.h"

#include <sys/stat.h>

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "assets/http/http_transport.h"
#include "core/files/read_whole_file.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin {
namespace {

using net::ScriptedHttpServer;
using testing_support::ScratchFolder;

void set_preview_age(const std::filesystem::path& path, int seconds_ago) {
  std::filesystem::last_write_time(path,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

std::set<std::string> preview_names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The switches follow a file in the scratch folder, so a test can turn search off without changing
// the process's own switches. The folder is declared first and therefore outlives the switches
// that use it.
struct PreviewFixture {
  ScratchFolder folder{"preview-cache"};
  online::Held privacy{[](std::string_view) {}};
  PreviewFixture() { privacy.follow_file(folder / "privacy.json"); }
};

TEST(PreviewCache, FileNamesTakeTheAddressesExtensionOrBin) {
  PreviewCache cache("/cache", nullptr, 1000);
  EXPECT_EQ(cache.file("https://cdn.test/a/photo.JPG").extension(), ".jpg");
  EXPECT_EQ(cache.file("https://cdn.test/a/photo").extension(), ".bin");
  // An ending that isn't accepted as an extension falls back to "bin", just like a missing one.
  EXPECT_EQ(cache.file("https://cdn.test/a/photo.toolong").extension(), ".bin");
  EXPECT_EQ(cache.file("https://cdn.test/a/photo.png").stem().string().size(), 32u);
  EXPECT_NE(cache.file("https://cdn.test/1.png"), cache.file("https://cdn.test/2.png"));
}

TEST(PreviewCache, HostsNameTheServiceInErrors) {
  // Covers a user name with a port, a bracketed IPv6 host, a missing scheme, an empty host, and a
  // query that follows the host with no slash between.
  const std::pair<const char*, const char*> cases[] = {
      {"https://cdn.test/a.png", "cdn.test"}, {"https://user@cdn.test:8443/a", "cdn.test"},
      {"http://[::1]:80/x", "::1"},           {"no-scheme/a.png", "preview"},
      {"https:///a.png", "preview"},          {"https://h.test?q=1", "h.test"},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(PreviewCache::host_of(address), host) << address;
}

TEST(PreviewCache, FetchesOnceAndASecondFetchOnlyMarksTheFileUsed) {
  PreviewFixture f;
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, "picture bytes"); });
  PreviewCache cache(f.folder / "previews", URLSessionTransport::create(), 1'000'000, &f.privacy);
  auto first = cache.fetch(server.url("/p/cat.png"));
  ASSERT_TRUE(first);
  EXPECT_EQ(read_whole_file(*first).value(), "picture bytes");
  // Ageing the file by an hour makes the refreshed time clearly later, whatever the file system's
  // time resolution.
  set_preview_age(*first, 3600);
  auto before = std::filesystem::last_write_time(*first);

  // Used again while the switch is off: served from disk, nothing asked or sent.
  ASSERT_TRUE(f.privacy.set(online::Online::asset_search, false));
  auto second = cache.fetch(server.url("/p/cat.png"));
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_GT(std::filesystem::last_write_time(*second), before);
  // Still one request after two fetches: the second never reached the server.
  EXPECT_EQ(server.requests().size(), 1u);

  // This address isn't cached, so the fetch gets as far as the switch and is refused there. Having
  // no scheme, it is reported under the name "preview".
  auto refused = cache.fetch("no-host-here.png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            AssetError::unavailable("preview", "Online search is off in Privacy settings. Your library still works."));
}

TEST(PreviewCache, FailedDownloadsLeaveNoFile) {
  PreviewFixture f;
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(404, "gone"); });
  PreviewCache cache(f.folder / "previews", URLSessionTransport::create(), 1'000'000, &f.privacy);
  auto answer = cache.fetch(server.url("/missing.png"));
  ASSERT_FALSE(answer);
  // The server's port is not part of the host in the error.
  EXPECT_EQ(answer.error(), AssetError::http("127.0.0.1", 404, "preview download failed"));
  // The fetch itself created the folder, which must exist for the listing; empty means that the
  // 404 body was removed from staging too.
  EXPECT_TRUE(preview_names_in(f.folder / "previews").empty());
}

TEST(PreviewCache, TrimDeletesTheLeastRecentlyUsedAndNeverTheNewOne) {
  struct Case {
    std::vector<std::pair<std::string, std::size_t>> older;  // oldest first
    std::size_t new_size;
    std::set<std::string> left;
  };
  // The limit is 1000 throughout. Row one starts at 1800 and must lose both old files (1200, then
  // 600); row two totals 900 and loses none; row three goes from 1100 to 800 after one deletion.
  // In row four the new file alone exceeds the limit and still stays. In row five the 5000 bytes
  // of the partial file don't count, so 1200 falls to 600 with one deletion.
  const Case cases[] = {
      {{{"a.png", 600}, {"b.png", 600}}, 600, {"new.png"}},
      {{{"a.png", 300}, {"b.png", 300}}, 300, {"a.png", "b.png", "new.png"}},
      {{{"a.png", 300}, {"b.png", 300}}, 500, {"b.png", "new.png"}},
      {{{"a.png", 100}}, 2000, {"new.png"}},
      {{{"a.png", 600}, {".x.png.ID.partial", 5000}}, 600, {".x.png.ID.partial", "new.png"}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder("preview-trim");
    PreviewCache cache(folder.path(), nullptr, 1000);
    int age = 1000;
    for (const auto& [name, size] : c.older) {
      // The temporary stream closes at the end of this statement, before the age is set; a later
      // flush would overwrite that time.
      std::ofstream(folder / name) << std::string(size, 'x');
      // Ages count down from 1000 seconds, so files listed earlier are older.
      set_preview_age(folder / name, age--);
    }
    std::ofstream(folder / "new.png") << std::string(c.new_size, 'n');
    cache.trim_keeping(folder / "new.png");
    EXPECT_EQ(preview_names_in(folder.path()), c.left) << c.new_size;
  }
}

}  // namespace
}  // namespace corvelin
