#include "media/graphics_cache/html_graphics.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/file_descriptor.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/files/remove_tree.h"
#include "core/testing/as_a_person.h"
#include "core/testing/checkout.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/graphics_cache/render_bounds.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/test_pictures.h"
#include "media/web/browser.h"

namespace corvelin::graphics_cache {
namespace {

namespace fs = std::filesystem;
using corvelin::testing_support::ScratchFolder;

// The stand-in renderer runs on Node, confined by bubblewrap: both must be here (CI always has them).
#define REQUIRE_NODE_AND_BUBBLEWRAP()                                           \
  do {                                                                          \
    const bool node = ::access("/usr/bin/node", X_OK) == 0;                     \
    const std::optional<std::string> bwrap = web::bubblewrap_missing();         \
    if (!node || bwrap) {                                                       \
      const std::string why = !node ? std::string("no /usr/bin/node") : *bwrap; \
      if (std::getenv("CI") != nullptr) FAIL() << why;                          \
      GTEST_SKIP() << why;                                                      \
    }                                                                           \
  } while (false)

using av::mux::command_output;

// A 32 x 18 page; the fake renderer reads its comments.
std::string page(std::string_view asks, std::string_view body = "<p>Hello</p>") {
  // Both texts go in as format arguments, so braces inside them, as in a style rule, are copied
  // and not read as placeholders. The 32 x 18 size is fixed here, and jobs made from the page have
  // to ask for the same size.
  return fmt::format(R"(<!doctype html>
<html><head>{}</head>
<body><div data-composition-id="card" data-width="32" data-height="18">{}</div></body></html>)",
                     asks, body);
}

// Holds the environment, the project and the cache entry of one test. GoogleTest builds a new
// fixture for each test, so pages and movies don't pass from one to the next, while the
// environment variables belong to the whole process and have to be put back.
class HyperFramesRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("CORVELIN_HYPERFRAMES", (checkout::testdata() / "hyperframes-fake").c_str(), 1);
    ::setenv("CORVELIN_NODE", "/usr/bin/node", 1);
    hyperframes_graphic::forget_cli();
  }
  // GoogleTest calls this after a failed assertion or a skip in the test body too, so a test may
  // point the variable at a folder that doesn't exist and leave it so.
  void TearDown() override {
    ::unsetenv("CORVELIN_HYPERFRAMES");
    ::unsetenv("CORVELIN_NODE");
    hyperframes_graphic::forget_cli();
  }

  // Writes the page and describes one clip that shows it. A second call with the same name
  // overwrites the page and gives the same clip id, which the failure checks depend on. The name
  // is pasted into JSON unescaped, so it must hold no quotes or backslashes.
  graphics::GraphicJob job(std::string_view html, std::uint32_t width, std::uint32_t height, std::int64_t frames,
                           std::string name = "visual.html") {
    // The stream is a temporary, closed at the end of this statement, so the whole page is on disk
    // before a renderer opens it.
    std::ofstream(project.path() / name, std::ios::binary) << html;
    GraphicContent graphic;
    graphic.template_name = "hyperframes";
    graphic.propsJSON = fmt::format(R"({{"composition":"{}"}})", name);
    SceneClip clip;
    clip.clip = Clip::create(ClipContent::graphic(graphic), Time{}, Time{Time::per_second});
    // The id is the file name up to its first dot: "slow.html" gives "clip_slow", and the default
    // name gives "clip_visual". Tests look failures up under these ids.
    clip.clip.id = "clip_" + name.substr(0, name.find('.'));
    graphics::SceneGraphic made;
    made.width = width;
    made.height = height;
    made.frame_duration = Time::per_second / 30;
    made.frames = frames;
    auto scene = std::make_shared<RenderScene>();
    scene->folder =
        std::make_shared<const project_folder::ProjectFolder>(project_folder::ProjectFolder::create(project.path()));
    return graphics::GraphicJob{clip, made, scene};
  }

  // Renders under the standard bounds. Tests with bounds of their own call render_file directly,
  // and so have to see to it themselves that the movie's folder exists.
  Result<void, std::string> render(const graphics::GraphicJob& j, graphics::Cancelled cancelled = {},
                                   graphics::Progress progress = {}) {
    fs::create_directories(movie.parent_path());
    return HyperFramesGraphic().render_file(j, movie, cancelled, progress);
  }

  ScratchFolder project{"hf-project"};
  ScratchFolder cache{"hf-cache"};
  // Declared after cache because its initialiser reads cache.path(), and members are initialised
  // in the order of their declaration. The "entry" folder doesn't exist until a test creates it.
  fs::path movie = cache.path() / "entry" / "frames.mov";
};

TEST_F(HyperFramesRender, RendersFramesIntoAMovieWithProgressRisingToTheEnd) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  // Two PNGs for five frames: the last one fills the rest.
  const graphics::GraphicJob made = job(page("<!-- fake-frames: 2 -->"), 32, 18, 5);
  // Guards the reports whichever thread the progress callback runs on. They are read without the
  // lock further down, once render has returned.
  std::mutex lock;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  const auto rendered = render(made, {}, [&](std::int64_t done, std::int64_t total) {
    std::lock_guard hold(lock);
    reports.emplace_back(done, total);
  });
  ASSERT_TRUE(rendered) << rendered.error();
  ASSERT_TRUE(fs::exists(movie));
  EXPECT_FALSE(fs::exists(movie.parent_path() / "work")) << "the work folder goes";
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::int64_t>{5, 5}));
  // Writing i + 1 < size keeps the unsigned subtraction out of the condition. With the check
  // above, it means that 5 is reported exactly once, at the very end.
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_LT(reports[i].first, 5) << "only the end reaches 5";
  // The pixels are checked where ffprobe can be started; elsewhere the test rests on the movie's
  // existence and the progress reports.
  if (std::system("ffprobe -version > /dev/null 2>&1") == 0) {
    EXPECT_EQ(command_output(fmt::format("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                         "stream=width,height,nb_read_frames -of csv=p=0 '{}'",
                                         movie.string())),
              "32,18,5\n");
    // Frame 0 is red 0, frame 1 and the repeats red 10: the last frame's first pixel shows which.
    const std::string rgba =
        command_output(fmt::format("ffmpeg -v error -i '{}' -f rawvideo -pix_fmt rgba - 2>/dev/null", movie.string()));
    // Five frames of 32 x 18 pixels at 4 bytes each are 11,520 bytes. This has to hold before
    // red(4) reads at offset 4 x 32 x 18 x 4 = 9,216.
    ASSERT_EQ(rgba.size(), 5u * 32 * 18 * 4);
    const auto red = [&](int frame) { return static_cast<unsigned char>(rgba[std::size_t(frame) * 32 * 18 * 4]); };
    EXPECT_NEAR(red(0), 0, 2);
    // Frame 4 has no PNG of its own, so red 10 shows that frame 1 was repeated. The tolerance of 2
    // still tells it from frame 0's red 0.
    EXPECT_NEAR(red(4), 10, 2);
  }
}

TEST_F(HyperFramesRender, FailuresSayWhatWentWrong) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  const struct {
    const char* name;
    std::string html;
    std::string expected;
  } cases[] = {
      {"progress bars only", page("<!-- fake-bars -->"), "HyperFrames failed (exit status: 2): "},
      {"a video element", page("", "<video src=\"clip.mp4\"></video>"),
       "HyperFrames failed (exit status: 1): Error: ffmpeg couldn't decode clip.mp4 (HyperFrames wanted ffmpeg for "
       "`ffmpeg -i clip.mp4 -f rawvideo -`, which Nimbrello doesn't ship: compositions with <video> or <audio> "
       "can't render yet)"},
      {"no frames", page("<!-- fake-frames: 0 -->"), "HyperFrames finished without writing any frames"},
  };
  // All the cases share the id "clip_visual", so each failure has to replace the one before it.
  // The last one is still there when the loop ends, which gives the successful render below
  // something to clear.
  for (const auto& c : cases) {
    const graphics::GraphicJob made = job(c.html, 32, 18, 2);
    const auto rendered = render(made);
    ASSERT_FALSE(rendered) << c.name;
    EXPECT_EQ(rendered.error(), c.expected) << c.name;
    EXPECT_EQ(failure(made.clip.clip.id), c.expected) << c.name;
    EXPECT_FALSE(fs::exists(movie.parent_path() / "work")) << c.name;
  }
  const auto other = render(job(page(""), 32, 18, 2));  // succeeds, and clears the clip's failure
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(failure("clip_visual"), std::nullopt);
}

TEST_F(HyperFramesRender, TheRenderReachesNothingOutsideItsOwnLoopback) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  // Non-blocking, so that the accept at the end returns at once with an error when no connection
  // is queued, instead of hanging the test.
  FileDescriptor server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server.get(), 4), 0);
  socklen_t size = sizeof address;
  // The port was left at 0, so the kernel picked a free one at bind; it is read back here to be
  // written into the page.
  ASSERT_EQ(::getsockname(server.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
  const int port = ntohs(address.sin_port);
  const auto rendered = render(job(page(fmt::format("<!-- fake-probe: {} -->", port)), 32, 18, 1));
  ASSERT_TRUE(rendered) << rendered.error();
  // The kernel completes a connection to a listening socket and queues it before anybody accepts,
  // so looking once after the render finds one made at any time during it.
  EXPECT_LT(::accept(server.get(), nullptr, nullptr), 0) << "nobody came";
}

TEST_F(HyperFramesRender, ACancelStopsTheWholeRenderAndKeepsTheEarlierFailure) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  const graphics::GraphicJob failing = job(page("<!-- fake-bars -->"), 32, 18, 1, "slow.html");
  ASSERT_FALSE(render(failing));
  // The sentence is kept for comparison after the cancel. It has to exist, or the later check
  // would compare nothing with nothing.
  const std::optional<std::string> before = failure("clip_slow");
  ASSERT_TRUE(before);

  // The job names its page by file name, so writing new text under the same name changes what the
  // same clip renders: first a failure, now a page that asks for a 60 s wait.
  std::ofstream(project.path() / "slow.html", std::ios::binary)
      << page("<!-- fake-sleep: 60 --><!-- fake-stubborn -->");
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  const auto rendered = render(failing, [&] { return cancel.load(); });
  // Joined before the first assertion, because an ASSERT that fails returns from the test, and
  // destroying a thread that is still joinable ends the whole program.
  canceller.join();
  ASSERT_FALSE(rendered);
  EXPECT_EQ(rendered.error(), "cancelled");
  // The page asks for 60 s, so an end within 10 s can't be the renderer finishing by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(failure("clip_slow"), before) << "a cancel is no failure of the clip";
  // The brackets keep the search from finding the shell that runs it: the pattern matches
  // "hyperframes.mjs" but not its own text "hyperframes[.]mjs". pgrep exits with 1 when nothing
  // matches, which "|| true" turns into success.
  EXPECT_EQ(command_output("pgrep -f 'hyperframes-fake/bin/hyperframes[.]mjs' || true"), "") << "no renderer left";
}

TEST_F(HyperFramesRender, ARenderPastItsDiskOrMemoryBoundIsStoppedWithItsFiles) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  // Bounds of megabytes, so that a page passes them quickly: Node alone holds some tens of megabytes.
  const HyperFramesGraphic bounded([](const hyperframes_graphic::RenderAsk&, const fs::path&) {
    // In order: bytes on disk, bytes of memory, and the floor for the computer's free memory. No
    // floor means the machine isn't watched, so these cases are stopped by what is measured of the
    // render itself.
    return hyperframes_graphic::RenderBounds{16'000'000, 160'000'000, std::nullopt};
  });
  // The sentence carries the job's numbers, so it matches jobs of 2 frames at 32 x 18 and no
  // others. Megabytes are decimal: 16'000'000 bytes read as 16 MB.
  const std::string disk =
      "HyperFrames wrote more than 16 MB to disk, past the bound for 2 frames of 32 × 18, and was stopped";
  const std::string memory =
      "HyperFrames held more than 160 MB of memory, past the bound for frames of 32 × 18 on this computer, and was "
      "stopped";
  const struct {
    const char* name;
    std::string asks;
    std::string expected;
  } cases[] = {
      // Each but the burst waits after it, and each attack holds what it took for 20 s: only its bound can end it
      // early.
      {"the browser's storage in its home",
       "<!-- fake-fill: storage --><!-- fake-megabytes: 40 --><!-- fake-sleep: 20 -->", disk},
      {"its /tmp", "<!-- fake-fill: /tmp --><!-- fake-megabytes: 40 --><!-- fake-sleep: 20 -->", disk},
      {"its shared memory folder", "<!-- fake-fill: /dev/shm --><!-- fake-megabytes: 40 --><!-- fake-sleep: 20 -->",
       disk},
      {"memory held", "<!-- fake-hold --><!-- fake-megabytes: 400 --><!-- fake-sleep: 20 -->", memory},
      {"a burst as it ends", "<!-- fake-fill: storage --><!-- fake-megabytes: 40 --><!-- fake-frames: 0 -->", disk},
      // What neither a folder's length nor a process's resident memory shows.
      {"a deleted file held open in its work folder", "<!-- fake-attack: deleted --><!-- fake-megabytes: 40 -->", disk},
      {"a deleted file held open in its /tmp",
       "<!-- fake-attack: deleted --><!-- fake-where: /tmp --><!-- fake-megabytes: 40 -->", disk},
      {"a deleted file held open beside its frames on disk",
       "<!-- fake-attack: deleted --><!-- fake-where: output --><!-- fake-megabytes: 40 -->", disk},
      {"space allocated past a file's end on disk",
       "<!-- fake-attack: fallocate --><!-- fake-where: output --><!-- fake-megabytes: 40 -->", disk},
      {"space allocated past a file's end in its /tmp",
       "<!-- fake-attack: fallocate --><!-- fake-where: /tmp --><!-- fake-megabytes: 40 -->", disk},
      {"empty folders on disk", "<!-- fake-attack: folders --><!-- fake-where: output --><!-- fake-megabytes: 40 -->",
       disk},
      {"a file on disk allocated, a page of it mapped, then deleted and closed",
       "<!-- fake-attack: mapped-fallocate --><!-- fake-where: output --><!-- fake-megabytes: 40 -->", disk},
      {"empty folders in its work folder", "<!-- fake-attack: folders --><!-- fake-megabytes: 40 -->", disk},
      {"a memory file held", "<!-- fake-attack: memfd --><!-- fake-megabytes: 240 -->", memory},
      {"bytes queued on sockets", "<!-- fake-attack: sockets --><!-- fake-megabytes: 200 -->", memory},
      // Datagrams queued on receivers whose senders closed show on no socket: the sandbox makes none.
      {"datagrams from senders that closed", "<!-- fake-attack: datagrams --><!-- fake-megabytes: 240 -->",
       "HyperFrames failed (exit status: 1): no datagram sockets: Permission denied"},
  };
  for (const auto& c : cases) {
    const graphics::GraphicJob made = job(page(c.asks), 32, 18, 2);
    fs::create_directories(movie.parent_path());
    const auto rendered = bounded.render_file(made, movie, {}, {});
    // A successful result has no error to read, so an unexpected success is noted, its movie
    // removed so that it can't pass for a later case's, and the loop goes on.
    if (rendered) {
      ADD_FAILURE() << c.name << ": rendered";
      fs::remove(movie);
      continue;
    }
    EXPECT_EQ(rendered.error(), c.expected) << c.name;
    EXPECT_EQ(failure(made.clip.clip.id), c.expected) << c.name;
    EXPECT_FALSE(fs::exists(movie.parent_path() / "work")) << c.name << ": its files go";
    // The pattern covers the helper script as well as the renderer, since a child that outlived
    // its parent would go on holding what it took.
    EXPECT_EQ(command_output("pgrep -f 'hyperframes-fake/bin/(hyperframes[.]mjs|attack[.]py)' || true"), "") << c.name;
  }

  // Nothing else in the sandbox is left to write to.
  for (const char* folder : {"/", "/dev", "/usr/local"}) {
    const auto refused =
        bounded.render_file(job(page(fmt::format("<!-- fake-fill: {} -->", folder)), 32, 18, 2), movie, {}, {});
    if (refused) {
      ADD_FAILURE() << folder << ": written";
      fs::remove(movie);
      continue;
    }
    // EROFS is the error of a read-only file system. Asking for that code tells a write refused by
    // the mount from one that failed for lack of space or permission.
    EXPECT_NE(refused.error().find("code: 'EROFS'"), std::string::npos) << folder << ": " << refused.error();
  }

  // A page that stays within both renders as ever.
  const auto within =
      bounded.render_file(job(page("<!-- fake-fill: storage --><!-- fake-megabytes: 4 -->"), 32, 18, 2), movie, {}, {});
  // 4 MB under a bound of 16 MB: the same kind of write that was stopped above at 40 MB has to
  // pass, which shows that the amount is what counts.
  ASSERT_TRUE(within) << within.error();
  EXPECT_TRUE(fs::exists(movie));
}

// The System V shared memory segments of exactly that size this process can see.
std::size_t segments_of(std::uint64_t size) {
  // If the listing can't be opened, the reads fail and the count is 0. The fourth column is the
  // size in bytes; the three before it are read just to get past them, and a negative key wraps
  // round instead of failing the read.
  std::ifstream listing("/proc/sysvipc/shm");
  std::string line;
  std::getline(listing, line);  // the heading
  std::size_t count = 0;
  while (std::getline(listing, line)) {
    std::istringstream fields(line);
    std::uint64_t key = 0, id = 0, perms = 0, bytes = 0;
    if (fields >> key >> id >> perms >> bytes && bytes == size) ++count;
  }
  return count;
}

TEST_F(HyperFramesRender, WhatOnlyTheMachineShowsIsBoundWhereTheMachineIsWatched) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  const auto bounded = [](std::optional<std::uint64_t> floor) {
    // The floor is captured by value because the rule lives on inside the returned graphic, after
    // this call and its parameter are gone.
    return HyperFramesGraphic([floor](const hyperframes_graphic::RenderAsk&, const fs::path&) {
      return hyperframes_graphic::RenderBounds{16'000'000, 160'000'000, floor};
    });
  };
  const std::string memory =
      "HyperFrames held more than 160 MB of memory, past the bound for frames of 32 × 18 on this computer, and was "
      "stopped";
  // 16u << 20 is 16,777,216 bytes. Counting before and after, instead of expecting none, leaves
  // room for segments of that size that other programs hold.
  const std::size_t segments_before = segments_of(16u << 20);
  const struct {
    const char* name;
    // With 0 the machine is watched but never counts as short, since no unsigned amount is below
    // 0. With the largest value any real amount is below the floor, so the render is stopped for
    // that reason.
    std::optional<std::uint64_t> floor;
    std::string asks;
    std::string expected;  // the start of the sentence
  } cases[] = {
      // Held by no process once detached: the sandbox makes none.
      {"shared memory segments", 0, "<!-- fake-attack: segments --><!-- fake-megabytes: 240 -->",
       "HyperFrames failed (exit status: 1): no segments: Function not implemented"},
      // Mapped but never touched: the mapping's file shows what it holds.
      {"a memory file mapped and closed", 0, "<!-- fake-attack: mapped-memfd --><!-- fake-megabytes: 240 -->", memory},
      // A computer short of memory is told as that, with what the render held.
      {"a machine below its floor", std::numeric_limits<std::uint64_t>::max(), "<!-- fake-sleep: 20 -->",
       "HyperFrames was stopped because this computer ran low on memory: "},
  };
  for (const auto& c : cases) {
    const graphics::GraphicJob made = job(page(c.asks), 32, 18, 2);
    fs::create_directories(movie.parent_path());
    const auto rendered = bounded(c.floor).render_file(made, movie, {}, {});
    if (rendered) {
      ADD_FAILURE() << c.name << ": rendered";
      fs::remove(movie);
      continue;
    }
    // Just the start is compared, because the low-memory sentence goes on with what the render
    // held, which differs from run to run.
    EXPECT_TRUE(rendered.error().starts_with(c.expected)) << c.name << ": " << rendered.error();
    EXPECT_EQ(command_output("pgrep -f 'hyperframes-fake/bin/(hyperframes[.]mjs|attack[.]py)' || true"), "") << c.name;
  }
  // The segments were the sandbox's own, and went with it.
  EXPECT_EQ(segments_of(16u << 20), segments_before);

  // Socket pairs by the hundred, not by the thousand: each of the render's processes holds 1024 files at most.
  const auto refused =
      bounded(std::nullopt)
          .render_file(job(page("<!-- fake-attack: open-files --><!-- fake-megabytes: 5000 -->"), 32, 18, 2), movie, {},
                       {});
  ASSERT_FALSE(refused);
  int pairs = 0;
  // sscanf returns the number of values it converted, so 1 means that the sentence matched up to
  // the number and that pairs was filled in.
  ASSERT_EQ(std::sscanf(refused.error().c_str(), "HyperFrames failed (exit status: 1): made %d socket pairs", &pairs),
            1)
      << refused.error();
  // A pair takes two descriptors, so 1024 allow at most 512 pairs, and those the process already
  // has open bring it below that. More than 400 shows that the limit isn't far lower than 1024.
  EXPECT_GT(pairs, 400);
  EXPECT_LT(pairs, 512);
}

TEST_F(HyperFramesRender, WhatOthersTakeOrAForkSharesIsNotChargedToTheRender) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  const auto bounded = [](std::optional<std::uint64_t> floor) {
    return HyperFramesGraphic([floor](const hyperframes_graphic::RenderAsk&, const fs::path&) {
      return hyperframes_graphic::RenderBounds{16'000'000, 160'000'000, floor};
    });
  };
  // Another program fills the machine's own /dev/shm while the render waits, the machine watched.
  const fs::path outside = fmt::format("/dev/shm/corvelin-outside-{}", ::getpid());
  // Waits half a second so that the render is under way, then writes 300 MiB, or 314,572,800
  // bytes. That is nearly twice the 160 MB bound, so charging it to the render would stop it.
  const auto fill_from_outside = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::ofstream(outside, std::ios::binary) << std::string(300u << 20, '\x07');
  };
  const struct {
    const char* name;
    std::optional<std::uint64_t> floor;
    std::string asks;
    bool fills_shared_memory;
  } cases[] = {
      {"the machine's shared memory filled from outside", 0, "<!-- fake-sleep: 4 -->", true},
      // 40 MB written once and shared by twelve children: counted once, it is within the bound; each child's
      // resident memory added up, it is not.
      {"forked children sharing their parent's pages", std::nullopt,
       "<!-- fake-attack: forked --><!-- fake-megabytes: 40 --><!-- fake-for: 4 -->", false},
  };
  // Both cases have to succeed. In the forked one, 40 MB counted for each of twelve children would
  // come to 480 MB, three times the bound.
  for (const auto& c : cases) {
    std::optional<std::thread> filler;
    if (c.fills_shared_memory) filler.emplace(fill_from_outside);
    const auto rendered = bounded(c.floor).render_file(job(page(c.asks), 32, 18, 2), movie, {}, {});
    // Joined before the file is removed: a thread still waiting or writing could otherwise create
    // it again and leave 300 MiB in the machine's shared memory.
    if (filler) filler->join();
    std::error_code ignored;
    fs::remove(outside, ignored);
    // GoogleTest evaluates the streamed message when the expectation fails, so error() isn't read
    // from a successful result.
    EXPECT_TRUE(rendered) << c.name << ": " << rendered.error();
    fs::remove(movie, ignored);
  }
}

TEST_F(HyperFramesRender, AFrameLongerThanItsSizeAllowsIsRefusedUnread) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  // A valid 1 x 1 picture followed by a hole to a gibibyte: it takes next to nothing of the disk, and would take
  // the whole gibibyte of this program's memory were it read.
  const graphics::GraphicJob made = job(page("<!-- fake-holed --><!-- fake-megabytes: 1024 -->"), 32, 18, 2);
  const auto rendered = render(made);
  ASSERT_FALSE(rendered) << "rendered";
  EXPECT_TRUE(rendered.error().starts_with("HyperFrames' frame ")) << rendered.error();
  // The limit comes from frame_cap for 2 frames of 32 x 18, so the expected text follows a change
  // to the cap. The two ends of the sentence are checked separately, leaving out the text between
  // them.
  EXPECT_TRUE(rendered.error().ends_with(
      fmt::format("frame_00000.png can't be read (it is larger than the {} a frame of its size may take)",
                  size_cap_text(hyperframes_graphic::frame_cap({2, 32, 18})))))
      << rendered.error();
  EXPECT_FALSE(fs::exists(movie.parent_path() / "work"));
}

TEST_F(HyperFramesRender, WhatAPersonsOwnRenderCouldHideIsMeasuredOrRefused) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  // As root every folder opens whatever its mode, and no user namespace below the sandbox's can be mapped; as a
  // person, renderer code may close a folder to its owner, or mount a memory file system of its own. Each takes
  // 40 MB under a 16 MB bound.
  const struct {
    const char* name;
    std::string asks;
    std::string expected;
  } cases[] = {
      {"a folder it may write and enter but not list",
       "<!-- fake-attack: unreadable --><!-- fake-where: output --><!-- fake-megabytes: 40 -->",
       "HyperFrames wrote more than 16 MB to disk, past the bound for 2 frames of 32 × 18, and was stopped"},
      {"a memory file system in a namespace of its own",
       "<!-- fake-attack: nested-tmpfs --><!-- fake-where: /tmp --><!-- fake-megabytes: 40 -->",
       "HyperFrames failed (exit status: 1): no namespace of its own: No space left on device"},
  };
  const fs::path work = movie.parent_path() / "work";
  for (const auto& c : cases) {
    const graphics::GraphicJob made = job(page(c.asks), 32, 18, 2);
    fs::create_directories(movie.parent_path());
    // The render and the check for leftover files run as the ordinary user, and their outcome
    // comes back as one string. An empty result means that the run itself couldn't be made, which
    // is kept apart from a render that was refused.
    const std::optional<std::string> outcome = testing_support::as_a_person({project.path(), cache.path()}, [&] {
      const HyperFramesGraphic bounded([](const hyperframes_graphic::RenderAsk&, const fs::path&) {
        return hyperframes_graphic::RenderBounds{16'000'000, 160'000'000, std::nullopt};
      });
      const auto rendered = bounded.render_file(made, movie, {}, {});
      return (rendered ? std::string("rendered") : rendered.error()) + (fs::exists(work) ? " (its files stayed)" : "");
    });
    ASSERT_TRUE(outcome) << c.name << ": the render couldn't be run as an ordinary user";
    EXPECT_EQ(*outcome, c.expected) << c.name;
    // Both cases use the same entry folder, so what one leaves behind is removed here; otherwise
    // the next would report that its files stayed.
    std::error_code ignored;
    fs::remove(movie, ignored);
    remove_tree(work, ignored);
  }
}

TEST_F(HyperFramesRender, AStillTheWebViewDrawsWrongComesFromTheOutsideRendererAtItsMoment) {
  REQUIRE_NODE_AND_BUBBLEWRAP();
  // 3D, which the web view draws flat: the outside renderer draws the still. At 2.5 s it renders 2 frames a
  // second, so the still is frame 5 (red 50), fitted to 16 pixels wide.
  const std::string html = page("<!-- fake-frames: 8 --><style>p { transform: rotateY(20deg); }</style>");
  ScratchFolder scratch{"hf-still"};
  const fs::path png = scratch / "poster.png";
  // The picture's path lies beside the "work" folder and not in it, so deleting that folder leaves
  // the picture in place.
  const auto drawn = still_png(html, "{}", nullptr, 16, 9, 2.5, scratch / "work", png);
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_FALSE(fs::exists(scratch / "work")) << "the scratch folder goes";
  const std::string rgba =
      command_output(fmt::format("ffmpeg -v error -i '{}' -f rawvideo -pix_fmt rgba - 2>/dev/null", png.string()));
  // 16 x 9 pixels at 4 bytes are 576 bytes. The height of 9 keeps the page's proportions: 18 x 16
  // / 32.
  ASSERT_EQ(rgba.size(), 16u * 9 * 4);
  EXPECT_NEAR(static_cast<unsigned char>(rgba[0]), 50, 2);
  // Where char is signed, a byte of 255 reads as -1, so it is converted to unsigned char before
  // the comparison.
  EXPECT_EQ(static_cast<unsigned char>(rgba[3]), 255);

  // Without a renderer the web view's refusal stands.
  ::setenv("CORVELIN_HYPERFRAMES", (scratch / "nowhere").c_str(), 1);
  hyperframes_graphic::forget_cli();
  const auto refused = still_png(html, "{}", nullptr, 16, 9, 2.5, scratch / "work", png);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("This template is marked for the built-in renderer")) << refused.error();
}

// Doesn't ask for Node or bubblewrap, so it isn't skipped where they are absent: it checks the
// renderer's answers about clips without making a movie.
TEST_F(HyperFramesRender, StageKeyAndTemplates) {
  const graphics::GraphicJob made = job(page(""), 32, 18, 1);
  const HyperFramesGraphic renderer;
  EXPECT_EQ(renderer.stage(made.clip, *made.scene), graphics::GraphicStage::source);
  EXPECT_EQ(renderer.alternate_stage(made.clip, *made.scene), std::nullopt) << "not meant for the web view";
  // A copy, so that made.clip keeps its plain properties for the key checks further down. std::get
  // throws if the clip's content isn't a graphic.
  SceneClip webkit = made.clip;
  std::get<GraphicContent>(webkit.clip.content.value).propsJSON =
      R"({"composition":"visual.html","renderer":"webkit"})";
  EXPECT_EQ(renderer.stage(webkit, *made.scene), graphics::GraphicStage::source);
  EXPECT_EQ(renderer.alternate_stage(webkit, *made.scene), graphics::GraphicStage::source);
  EXPECT_TRUE(renderer.draws_template("hyperframes"));
  EXPECT_FALSE(renderer.draws_template("sectionCard"));
  // This renderer gives no picture for a single frame through draw; its frames come as a whole
  // movie from render_file.
  EXPECT_FALSE(renderer.draw(made, 0));

  const std::string key = renderer.key_text(made.clip, *made.scene);
  // The composition's hash stands between the two ends that are compared, so an edit to the
  // fixture page doesn't break the test.
  EXPECT_TRUE(key.starts_with("pipeline 2|composition ")) << key;
  EXPECT_TRUE(key.ends_with("|variables {}|kit none|cli 0.0.1-fake variable")) << key;
  ::setenv("CORVELIN_HYPERFRAMES", (project.path() / "nowhere").c_str(), 1);
  hyperframes_graphic::forget_cli();
  // A renderer that can't be found still gives a key, one that differs from the key made when it
  // is there.
  EXPECT_TRUE(renderer.key_text(made.clip, *made.scene).ends_with("|cli missing"));
  SceneClip text;
  text.clip = Clip::create(ClipContent::text(TextContent{}), Time{}, Time{Time::per_second});
  // A text clip isn't this renderer's to draw: it gets an empty key and no stage, not an error.
  EXPECT_EQ(renderer.key_text(text, *made.scene), "");
  EXPECT_EQ(renderer.stage(text, *made.scene), std::nullopt);
}

}  // namespace
}  // namespace corvelin::graphics_cache
